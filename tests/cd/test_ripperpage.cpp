/*
 * Drives the CD ripper page end to end through RipperPageFixture, which builds a disc image from
 * track lengths, answers message boxes from a queue and records them, and exposes the page's rows.
 * Tests tick rows, pick the output format, press the rip button or the menu slot, then compare the
 * written files with the image's track bytes and check the status column, the status panels,
 * RunProblems and the leftovers in the data folder. Device notices rebuild or empty the list, a
 * command line can tick and rip tracks, and the FLAC choice is checked on a page rebuilt from
 * kestrix.ini. The last tests cover the main window's components and the track-list parser.
 */
#include "settings/apppaths.h"
#include "support/ripperpagefixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An unopenable file reads as an empty array, so a missing file differs from any expected content.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the folder first, since the page may not have written there yet; the three bytes "old"
// mark a file the rip must leave alone.
void WriteOld(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
}


} // namespace

TEST(RipperPage, ListsTracksAndRebuildsOnOutputChoice)
{
    RipperPageFixture f({{75}, {80}, {90}});
    ASSERT_EQ(f.page->listbox1->topLevelItemCount(), 3);
    // MP3 (Checkbox1) is the starting choice, so every destination ends in .mp3 and no row is
    // ticked.
    EXPECT_TRUE(f.page->Checkbox1->isChecked());
    EXPECT_FALSE(f.page->Checkbox2->isChecked());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.row(i)->text(0), QStringLiteral("Track%1").arg(i + 1));
        EXPECT_EQ(f.row(i)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Track%1.mp3").arg(i + 1)));
        EXPECT_EQ(f.row(i)->text(TCDRipperPage::ColType), QStringLiteral("Audio"));
        EXPECT_EQ(f.status(i), QStringLiteral("Not done"));
        EXPECT_FALSE(f.ticked(i));
    }
    f.page->SelectAll2->trigger();
    EXPECT_TRUE(f.ticked(0) && f.ticked(1) && f.ticked(2));
    f.page->DeselectAll2->trigger();
    EXPECT_FALSE(f.ticked(0) || f.ticked(1) || f.ticked(2));
    f.tick({1});
    f.chooseWave();
    EXPECT_FALSE(f.page->Checkbox1->isChecked());
    EXPECT_EQ(f.row(1)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Track2.wav")));
    // Choosing wave rebuilds the list, which drops the tick set just before.
    EXPECT_FALSE(f.ticked(1));
    // With wave chosen but WAV writing switched off on the rip component, the list rebuilt on
    // arrival names .pcm files.
    f.rip->SetWriteWAV(false);
    f.page->WMDeviceChange(TCDRipperPage::DBT_DEVICEARRIVAL);
    EXPECT_EQ(f.row(0)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Track1.pcm")));

    f.page->SeSkinPopupMenu2Popup();
    EXPECT_TRUE(f.page->SelectAll2->isEnabled());
    f.page->WMDeviceChange(TCDRipperPage::DBT_DEVICEREMOVECOMPLETE);
    f.page->SeSkinPopupMenu2Popup();
    // The popup enables the select actions only while the list has rows, and the removal notice
    // emptied it.
    EXPECT_FALSE(f.page->SelectAll2->isEnabled());
    EXPECT_FALSE(f.page->DeselectAll2->isEnabled());
}

TEST(RipperPage, RipsTickedTracksAndMarksThemDone)
{
    RipperPageFixture f({{75}, {100}, {90}});
    // Nothing ticked: the page says what to do, and nothing else happens.
    f.questions.answerMessageBox(IDOK);
    f.page->SpeedButton7->click();
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_TRUE(f.questions.messageBoxes.at(0).text.startsWith(QStringLiteral("No track is ticked.")));
    EXPECT_EQ(f.status(0), QStringLiteral("Not done"));
    EXPECT_TRUE(f.panel0.isEmpty());
    f.questions.messageBoxes.clear();

    f.chooseWave();
    f.tick({1});
    f.page->SpeedButton7->click();
    // WavData takes the audio part of the file, which must equal the image's track 2 bytes
    // exactly.
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track2.wav")))) == f.image.trackBytes(2));
    EXPECT_EQ(f.status(1), QStringLiteral("Done"));
    EXPECT_FALSE(f.ticked(1));
    EXPECT_EQ(f.status(0), QStringLiteral("Not done"));
    // Once the run ends the panels and the progress bar are reset; the panels recorded during the
    // run show what they said.
    EXPECT_EQ(f.page->ProgressBar2->value(), 0);
    EXPECT_EQ(f.page->PanelText(0), QString());
    EXPECT_EQ(f.page->PanelText(1), QString());
    EXPECT_EQ(f.panel0.first(), QStringLiteral("Ripping Track2"));
    EXPECT_TRUE(f.panel1.contains(QStringLiteral("Current Progress:100%")));
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track1.wav"))));

    // A second rip skips the track that is done; MP3 through the menu's slot.
    f.page->Checkbox1->click();
    // Row 1 is done and unticked, so ticking rows 0 and 2 rips tracks 1 and 3; Button1Click is the
    // same rip reached from the menu.
    f.tick({0, 2});
    f.page->Button1Click();
    for (int t : {1, 3}) {
        const QByteArray mp3 = ReadAll(f.data(QStringLiteral("Track%1.mp3").arg(t)));
        EXPECT_GT(mp3.size(), 1000);
        // Tagged (ID3v2.4 with the track's number), then the frames.
        EXPECT_TRUE(mp3.startsWith(QByteArray("ID3\x04", 4)));
        // mpg123 decodes it without complaint.
        QProcess decoder;
        // mpg123 -q -t decodes without playing; exit code 0 and an empty stderr mean it had
        // nothing to report.
        decoder.start(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-t"),
                                                 f.data(QStringLiteral("Track%1.mp3").arg(t))});
        // Waits up to 60 seconds, so a decoder that never ends fails the test rather than hanging
        // it.
        ASSERT_TRUE(decoder.waitForFinished(60000));
        EXPECT_EQ(decoder.exitCode(), 0);
        EXPECT_TRUE(decoder.readAllStandardError().isEmpty());
    }
    EXPECT_EQ(f.status(0), QStringLiteral("Done"));
    EXPECT_EQ(f.status(2), QStringLiteral("Done"));
}

TEST(RipperPage, CancelDuringTheSecondOfThreeTracks)
{
    // Track 2 is the long one, so its rip runs over many chunks and the stop lands in the middle
    // of it.
    RipperPageFixture f({{75}, {400}, {75}});
    f.chooseWave();
    WriteOld(f.data(QStringLiteral("Track2.wav")));
    f.questions.answerMessageBox(IDYES);
    f.tick({0, 1, 2});
    bool clicked = false;
    // The first panel-1 update after panel 0 reads "Ripping Track2" queues one click on the stop
    // button; clicked keeps later updates from queuing more.
    QObject::connect(f.page.get(), &TCDRipperPage::StatusPanelChanged, f.page.get(), [&](int panel, const QString &) {
        // The click is posted: it reaches the page only because the rip
        // lets events through between chunks.
        if (panel == 1 && !clicked && f.page->PanelText(0) == QStringLiteral("Ripping Track2")) {
            clicked = true;
            // singleShot with 0 posts the click instead of calling it inside the signal, as a
            // user's click would arrive.
            QTimer::singleShot(0, f.page->SpeedButton8, &QToolButton::click);
        }
    });
    f.page->SpeedButton7->click();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(f.status(0), QStringLiteral("Done"));
    // The interrupted track shows Stop, the never-started one keeps Not done, and both stay ticked
    // for a later run.
    EXPECT_EQ(f.status(1), QStringLiteral("Stop"));
    EXPECT_EQ(f.status(2), QStringLiteral("Not done"));
    EXPECT_TRUE(f.ticked(1));
    EXPECT_TRUE(f.ticked(2));
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track3.wav"))));
    // "Yes" to replacing Track2.wav did not lose it: the cancelled rip left it as it was.
    EXPECT_EQ(ReadAll(f.data(QStringLiteral("Track2.wav"))), QByteArray("old"));
    // No partly written file is left behind in the data folder.
    EXPECT_EQ(RipLeftovers(AppPaths::dataDir()), QStringList());
    EXPECT_EQ(f.page->RunProblems(), (QStringList{QStringLiteral("Track2: the rip was cancelled during the track"),
                                                  QStringLiteral("Track3: the rip was cancelled before the track")}));
    EXPECT_TRUE(f.page->RipCancelled());
    // The page is usable again: the next rip starts afresh.
    f.questions.answerMessageBox(IDYES);
    f.page->SpeedButton7->click();
    EXPECT_EQ(f.status(1), QStringLiteral("Done"));
    EXPECT_EQ(f.status(2), QStringLiteral("Done"));
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track2.wav")))) == f.image.trackBytes(2));
    // RunProblems holds only the last run's problems, so the cancel no longer shows.
    EXPECT_TRUE(f.page->RunProblems().isEmpty());
}

TEST(RipperPage, AsksBeforeReplacingAnExistingFile)
{
    RipperPageFixture f({{75}, {75}, {75}});
    f.chooseWave();
    QDir().mkpath(AppPaths::dataDir());
    for (const char *name : {"Track1.wav", "Track2.wav"}) {
        QFile old(f.data(QString::fromLatin1(name)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Answers in order: No for Track1.wav, Yes for Track2.wav; Track3.wav does not exist, so there
    // are only two questions.
    f.questions.answerMessageBox(IDNO).answerMessageBox(IDYES);
    f.tick({0, 1, 2});
    f.page->SpeedButton7->click();
    ASSERT_EQ(f.questions.messageBoxes.size(), 2);
    const MessageBoxRequest &q = f.questions.messageBoxes.first();
    EXPECT_EQ(q.caption, QStringLiteral("Query"));
    EXPECT_EQ(q.flags, mb::YESNO | mb::ICONWARNING);
    EXPECT_EQ(q.text, QStringLiteral("The Destination file:\n\r") + f.data(QStringLiteral("Track1.wav"))
                          + QStringLiteral(" has existed.\n\rDo you want to cover it?"));
    EXPECT_EQ(ReadAll(f.data(QStringLiteral("Track1.wav"))), QByteArray("old"));
    // Declining leaves the old file and the row Not done, while the later tracks still rip.
    EXPECT_EQ(f.status(0), QStringLiteral("Not done"));
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track2.wav")))) == f.image.trackBytes(2));
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track3.wav")))) == f.image.trackBytes(3));

    // Ripped again and kept this time: the row still shows how its rip went.
    const QString verified = f.row(1)->text(TCDRipperPage::ColVerified);
    EXPECT_EQ(verified, QStringLiteral("Not checked"));
    // No this time: the done row is ripped again, the replace question is declined, and the row
    // keeps Done and its earlier Verified text.
    f.questions.answerMessageBox(IDNO);
    f.page->DeselectAll2Click();
    f.tick({1});
    f.page->SpeedButton7->click();
    ASSERT_EQ(f.questions.messageBoxes.size(), 3);
    EXPECT_EQ(f.row(1)->text(TCDRipperPage::ColVerified), verified);
    EXPECT_EQ(f.status(1), QStringLiteral("Done"));
}

TEST(RipperPage, AFailedTrackIsMarkedAndTheRunGoesOn)
{
    RipperPageFixture f({{75}, {40, true}, {75}});
    f.chooseWave();
    // Track 2 is data: listed, and explained when ticked.
    f.questions.answerMessageBox(IDOK);
    // Ticking the data track with track 3 gives one OK message about the data track, and track 3
    // is still ripped.
    f.tick({1, 2});
    f.page->SpeedButton7->click();
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_TRUE(f.questions.messageBoxes.at(0).text.contains(QStringLiteral("data track")));
    EXPECT_EQ(f.status(1), QStringLiteral("Not done"));
    EXPECT_EQ(f.status(2), QStringLiteral("Done"));

    // A destination that cannot be replaced fails its track; the next
    // ticked track is still ripped, and the failure is shown once at the end.
    QDir().mkpath(f.data(QStringLiteral("Track1.wav")));
    // Yes for Track1.wav, Yes for the Track3.wav left by the first run, OK for the error list:
    // four messages with the earlier one.
    f.questions.answerMessageBox(IDYES).answerMessageBox(IDYES).answerMessageBox(IDOK);
    f.page->DeselectAll2->trigger();
    f.tick({0, 2});
    f.page->SpeedButton7->click();
    ASSERT_EQ(f.questions.messageBoxes.size(), 4);
    const QString why = QStringLiteral("Cannot create file ") + f.data(QStringLiteral("Track1.wav"));
    const MessageBoxRequest &error = f.questions.messageBoxes.at(3);
    EXPECT_EQ(error.text, QStringLiteral("These tracks could not be ripped:\n\nTrack1: ") + why);
    EXPECT_EQ(error.flags & mb::ICON_MASK, mb::ICONERROR);
    EXPECT_EQ(f.status(0), QStringLiteral("Failed"));
    // The reason is kept as the status cell's tooltip, and the failed row stays ticked so it can
    // be tried again.
    EXPECT_EQ(f.row(0)->toolTip(TCDRipperPage::ColStatus), why);
    EXPECT_TRUE(f.ticked(0));
    EXPECT_EQ(f.status(2), QStringLiteral("Done"));
    EXPECT_FALSE(f.ticked(2));
    EXPECT_EQ(f.page->RunProblems(), QStringList{QStringLiteral("Track1: ") + why});
    EXPECT_EQ(f.page->PanelText(0), QString());
    EXPECT_EQ(f.page->ProgressBar2->value(), 0);
    // After the run the first panel, the progress bar and the running flag are all back at rest.
    EXPECT_FALSE(f.page->RipRunning());
}

TEST(RipperPage, ACutImageFailsTheTrackAndKeepsTheOldFile)
{
    // The same cut is checked for WAV and for MP3, each on a new fixture.
    for (bool mp3 : {false, true}) {
        RipperPageFixture f({{75}, {200}, {75}});
        if (!mp3)
            f.chooseWave();
        const QString ext = mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav");
        WriteOld(f.data(QStringLiteral("Track2") + ext));
        // The disc goes bad after its table of contents was read: the image
        // loses the second half of track 2 and all of track 3.
        ASSERT_TRUE(QFile::resize(f.image.bin, 175LL * 2352));
        // Yes allows replacing Track2's old file, OK closes the error list at the end.
        f.questions.answerMessageBox(IDYES).answerMessageBox(IDOK);
        f.tick({0, 1, 2});
        f.page->SpeedButton7->click();
        EXPECT_EQ(f.status(0), QStringLiteral("Done")) << mp3;
        EXPECT_GT(ReadAll(f.data(QStringLiteral("Track1") + ext)).size(), 1000) << mp3;
        for (int row : {1, 2}) {
            EXPECT_EQ(f.status(row), QStringLiteral("Failed")) << mp3 << row;
            EXPECT_TRUE(f.ticked(row)) << mp3 << row;
        }
        // Although replacing it was allowed, the failed track 2 left the old file as it was.
        EXPECT_EQ(ReadAll(f.data(QStringLiteral("Track2") + ext)), QByteArray("old")) << mp3;
        EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track3") + ext))) << mp3;
        EXPECT_EQ(RipLeftovers(AppPaths::dataDir()), QStringList()) << mp3;
        ASSERT_EQ(f.questions.messageBoxes.size(), 2);
        EXPECT_EQ(f.questions.messageBoxes.at(1).text,
                  QStringLiteral("These tracks could not be ripped:\n\n"
                                 "Track2: The image ends at 00:01 of the track's 00:02, so it was not saved.\n"
                                 "Track3: The image ends at 00:00 of the track's 00:01, so it was not saved."));
    }
}

TEST(RipperPage, ADiscGoneBeforeTheRipFailsEveryTrack)
{
    RipperPageFixture f({{75}, {75}});
    f.chooseWave();
    // Removing the image's data after the list was built leaves every track unreadable.
    QFile::remove(f.image.bin);
    f.questions.answerMessageBox(IDOK);
    f.tick({0, 1});
    f.page->SpeedButton7->click();
    const QString why = QStringLiteral("The track could not be read. Check that a disc is in the drive.");
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_EQ(f.questions.messageBoxes.at(0).text, QStringLiteral("These tracks could not be ripped:\n\nTrack1: ") + why
                                                      + QStringLiteral("\nTrack2: ") + why);
    EXPECT_EQ(f.status(0), QStringLiteral("Failed"));
    EXPECT_EQ(f.status(1), QStringLiteral("Failed"));
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track1.wav"))));
    EXPECT_EQ(RipLeftovers(AppPaths::dataDir()), QStringList());
}

TEST(RipperPage, DiscNoticesRebuildOrEmptyTheList)
{
    RipperPageFixture f({{75}, {80}, {90}});
    f.tick({0});
    f.page->WMDeviceChange(TCDRipperPage::DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(f.page->listbox1->topLevelItemCount(), 0);
    // Another disc in the drive.
    const DiscImage second = DiscImage::write(f.images.path(), QStringLiteral("disc"), {{60}, {150, false, 10}});
    // A notice code the page does not handle changes nothing; only the arrival notice rebuilds the
    // list from the new image.
    f.page->WMDeviceChange(0x1234);
    EXPECT_EQ(f.page->listbox1->topLevelItemCount(), 0);
    f.page->WMDeviceChange(TCDRipperPage::DBT_DEVICEARRIVAL);
    ASSERT_EQ(f.page->listbox1->topLevelItemCount(), 2);
    // Ticks do not survive the rebuild.
    EXPECT_FALSE(f.ticked(0));
    f.chooseWave();
    f.tick({1});
    f.page->SpeedButton7->click();
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track2.wav")))) == second.trackBytes(2));
}

TEST(RipperPage, CommandLineTicksTracksAndRips)
{
    RipperPageFixture f({{75}, {75}, {75}});
    bool finished = false;
    // Set when the run ends and checked right after StartRipFromCommandLine returns, so the whole
    // rip happens inside that call.
    QObject::connect(f.page.get(), &TCDRipperPage::RipRunFinished, f.page.get(), [&] { finished = true; });
    const TCdCommandLine cl = ParseCdCommandLine(
        {QStringLiteral("--cd-image"), f.image.cue, QStringLiteral("--rip"), QStringLiteral("1,3"),
         QStringLiteral("--rip-as"), QStringLiteral("wav"), QStringLiteral("--close-when-done")});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    EXPECT_EQ(cl.cdImage, f.image.cue);
    EXPECT_TRUE(cl.closeWhenDone);
    EXPECT_TRUE(f.page->StartRipFromCommandLine(cl));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track1.wav")))) == f.image.trackBytes(1));
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track2.wav"))));
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track3.wav")))) == f.image.trackBytes(3));
    EXPECT_TRUE(f.page->RunProblems().isEmpty());

    // A track the disc does not have: reported, nothing ripped.
    f.questions.answerMessageBox(IDOK);
    // Without --cd-image the open disc is used; 2-4 names a track 4 this three-track disc lacks,
    // so nothing starts and one message says so.
    EXPECT_FALSE(f.page->StartRipFromCommandLine(ParseCdCommandLine({QStringLiteral("--rip"), QStringLiteral("2-4")})));
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_TRUE(f.questions.messageBoxes.at(0).text.contains(QStringLiteral("no track 4")));
}

TEST(RipperPage, ACommandLineRipThatClosesWhenDoneReturnsWhatWasNotRipped)
{
    RipperPageFixture f({{75}, {200}, {75}});
    // Builds a --close-when-done command line, adding --cd-image only when an image is given.
    auto commandLine = [](const QString &image, const QString &tracks) {
        QStringList arguments{QStringLiteral("--rip"), tracks, QStringLiteral("--rip-as"), QStringLiteral("wav"),
                              QStringLiteral("--close-when-done")};
        if (!image.isEmpty())
            arguments << QStringLiteral("--cd-image") << image;
        return ParseCdCommandLine(arguments);
    };
    // The disc in the drive goes bad after its table of contents was read.
    // No message box: nobody is left to read it once the program has ended.
    ASSERT_TRUE(QFile::resize(f.image.bin, 175LL * 2352));
    // RunCommandLine returns its problems instead of showing them; with no image argument it rips
    // the disc already open.
    TCommandLineRip rip = f.page->RunCommandLine(commandLine(QString(), QStringLiteral("all")), f.lib);
    EXPECT_TRUE(rip.started);
    EXPECT_EQ(
        rip.problems,
        (QStringList{QStringLiteral("Track2: The image ends at 00:01 of the track's 00:02, so it was not saved."),
                     QStringLiteral("Track3: The image ends at 00:00 of the track's 00:01, so it was not saved.")}));
    EXPECT_TRUE(WavData(ReadAll(f.data(QStringLiteral("Track1.wav")))) == f.image.trackBytes(1));
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track2.wav"))));

    // A track past the end is refused before anything is ripped, and the message gives the disc's
    // track count.
    rip = f.page->RunCommandLine(commandLine(QString(), QStringLiteral("5")), f.lib);
    EXPECT_FALSE(rip.started);
    EXPECT_EQ(rip.problems, QStringList{QStringLiteral("The disc has 3 tracks; there is no track 5.")});

    // An image that cannot be opened: no other disc is ripped in its place.
    const QString missing = f.images.filePath(QStringLiteral("missing.cue"));
    // An image that cannot be opened is not replaced by the open disc: nothing starts, and the one
    // problem names the path.
    rip = f.page->RunCommandLine(commandLine(missing, QStringLiteral("all")), f.lib);
    EXPECT_FALSE(rip.started);
    ASSERT_EQ(rip.problems.size(), 1);
    EXPECT_TRUE(rip.problems.at(0).contains(missing)) << rip.problems.at(0).toStdString();
    // None of the three runs showed a message box.
    EXPECT_TRUE(f.questions.messageBoxes.isEmpty());
}

// FLAC is the third choice: the list names .flac files, the rip writes a
// FLAC file holding the track's exact sound and names, the log says the
// level, and the choice and the level are kept for the next start.
TEST(RipperPage, RipsAsFlacAndKeepsTheChoiceAndItsLevel)
{
    // The CUE text gives album and track titles, which become the file names and the FLAC
    // comments.
    RipperPageFixture f({{75}, {90}}, kNoLookups, [](const DiscImage &image) {
        AddCueText(image.cue, {QStringLiteral("TITLE \"Album\"")},
                   {QStringLiteral("TITLE \"First\""), QStringLiteral("TITLE \"Second\"")});
    });
    f.page->Checkbox3->click();
    EXPECT_FALSE(f.page->Checkbox1->isChecked() || f.page->Checkbox2->isChecked());
    EXPECT_EQ(f.page->RipFormat(), TRipFormat::Flac);
    EXPECT_TRUE(f.row(1)->text(TCDRipperPage::ColDestination).endsWith(QStringLiteral("Second.flac")))
        << f.row(1)->text(TCDRipperPage::ColDestination).toStdString();
    // 5 is the starting level; 8 is set before the rip, so the log and the ini must show 8.
    EXPECT_EQ(f.page->FlacLevelEdit->value(), 5);
    f.page->FlacLevelEdit->setValue(8);
    f.tick({1});
    f.page->SpeedButton7->click();
    EXPECT_EQ(f.status(1), QStringLiteral("Done"));
    const QString flac = f.row(1)->text(TCDRipperPage::ColDestination);
    ASSERT_TRUE(QFile::exists(flac));
    QProcess decoder;
    // flac writes raw signed little-endian samples to stdout, which must equal the image's track
    // bytes, so nothing of the sound was lost.
    decoder.start(QStringLiteral("flac"), {QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("-c"),
                                           QStringLiteral("--force-raw-format"), QStringLiteral("--endian=little"),
                                           QStringLiteral("--sign=signed"), flac});
    ASSERT_TRUE(decoder.waitForFinished(60000));
    EXPECT_TRUE(decoder.readAllStandardOutput() == f.image.trackBytes(2));
    QProcess tags;
    tags.start(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), flac});
    ASSERT_TRUE(tags.waitForFinished(60000));
    const QString comments = QString::fromUtf8(tags.readAllStandardOutput());
    // Each comment is matched with its newline, so a longer value such as TRACKNUMBER=20 would not
    // pass.
    for (const char *comment : {"TITLE=Second", "ALBUM=Album", "TRACKNUMBER=2", "TRACKTOTAL=2"})
        EXPECT_TRUE(comments.contains(QString::fromUtf8(comment) + u'\n')) << comments.toStdString();
    EXPECT_TRUE(f.page->RunLog().contains(QStringLiteral("Output: FLAC, compression level 8")))
        << f.page->RunLog().join(u'\n').toStdString();
    EXPECT_TRUE(f.page->RunLog().contains(QStringLiteral("Track2: ") + flac));
    const QByteArray ini = f.program.read(QStringLiteral("kestrix.ini"));
    EXPECT_TRUE(ini.contains("Rip As=flac") && ini.contains("FLAC Level=8")) << ini.toStdString();

    // The next start opens with FLAC at level 8; a file from before the
    // choice was kept, or with a word this version does not know, with MP3.
    f.page.reset();
    f.page = std::make_unique<TCDRipperPage>(f.rip.get());
    EXPECT_TRUE(f.page->Checkbox3->isChecked());
    EXPECT_EQ(f.page->FlacLevelEdit->value(), 8);
    // Each case builds a page on its own rewritten ini: no Rip As line and an unknown word both
    // fall back to MP3 at level 5.
    for (const QByteArray &choice : {QByteArray(), QByteArray("Rip As=ogg\r\n")}) {
        f.page.reset();
        f.program.write(QStringLiteral("kestrix.ini"), QByteArray(kNoLookups) + "[CD Ripper]\r\n" + choice);
        f.page = std::make_unique<TCDRipperPage>(f.rip.get());
        EXPECT_EQ(f.page->RipFormat(), TRipFormat::Mp3) << choice.toStdString();
        EXPECT_EQ(f.page->FlacLevelEdit->value(), 5);
    }

    // --rip-as flac chooses it for a command-line rip.
    ASSERT_TRUE(f.page->OpenDiscImage(f.lib, f.image.cue));
    const TCdCommandLine cl = ParseCdCommandLine({QStringLiteral("--rip"), QStringLiteral("1"), QStringLiteral("--rip-as"),
                                                  QStringLiteral("FLAC"), QStringLiteral("--close-when-done")});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    const TCommandLineRip rip = f.page->RunCommandLine(cl, f.lib);
    EXPECT_TRUE(rip.started && rip.problems.isEmpty()) << rip.problems.join(u'\n').toStdString();
    // --rip-as FLAC, in capitals, also switches the page's choice to FLAC.
    EXPECT_TRUE(f.page->Checkbox3->isChecked());
    EXPECT_TRUE(f.row(0)->text(TCDRipperPage::ColDestination).endsWith(QStringLiteral("First.flac")));
    EXPECT_TRUE(QFile::exists(f.row(0)->text(TCDRipperPage::ColDestination)));
}

TEST(RipperPage, MainWindowComponentsCarryTheFormData)
{
    QObject owner;
    // The rip component is owned by the given object and uses the LAME coder; it starts writing
    // WAV with no encoding, jitter correction or FLAC, at 128 kbit/s with .mp3 as the extension.
    const TCDComponents c = CreateCDComponents(&owner);
    ASSERT_TRUE(c.CDRIP1 && c.LameCoder1);
    EXPECT_EQ(c.CDRIP1->Coder(), c.LameCoder1);
    EXPECT_EQ(c.CDRIP1->parent(), &owner);
    EXPECT_TRUE(c.CDRIP1->WriteWAV());
    EXPECT_FALSE(c.CDRIP1->Encode());
    EXPECT_FALSE(c.CDRIP1->JitterCorrect());
    EXPECT_NE(c.CDRIP1->FlacEncoder(), nullptr);
    EXPECT_FALSE(c.CDRIP1->WriteFLAC());
    EXPECT_EQ(c.LameCoder1->DefaultExt(), QStringLiteral(".mp3"));
    EXPECT_EQ(c.LameCoder1->Bitrate(), 128u);
}

TEST(RipArguments, TrackLists)
{
    struct Case { const char *text; bool ok; bool all; QList<int> tracks; };
    const Case cases[] = {
        {"all", true, true, {}},
        {"ALL", true, true, {}},
        {"1", true, false, {1}},
        {"1,3-5", true, false, {1, 3, 4, 5}},
        {" 5 , 2-3,3 ", true, false, {2, 3, 5}},
        {"", false, false, {}},
        {"0", false, false, {}},
        {"3-1", false, false, {}},
        {"1,,2", false, false, {}},
        {"a", false, false, {}},
        {"-2", false, false, {}},
        {"100", false, false, {}},
    };
    // Accepted lists come back sorted and without duplicates, as " 5 , 2-3,3 " giving 2, 3, 5;
    // every refused one leaves an error text.
    for (const Case &c : cases) {
        TRipTrackSelection s;
        QString error;
        EXPECT_EQ(ParseRipTrackList(QString::fromLatin1(c.text), &s, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s.all, c.all) << c.text;
            EXPECT_EQ(s.tracks, c.tracks) << c.text;
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.text;
        }
    }
    // --rip needs a list, --rip-as refuses ogg, and --overwrite refuses always.
    EXPECT_FALSE(ParseCdCommandLine({QStringLiteral("--rip")}).error.isEmpty());
    EXPECT_FALSE(ParseCdCommandLine({QStringLiteral("--rip-as"), QStringLiteral("ogg")}).error.isEmpty());
    EXPECT_FALSE(ParseCdCommandLine({QStringLiteral("--overwrite"), QStringLiteral("always")}).error.isEmpty());
    // --batch sets closeWhenDone, and the overwrite word is kept in lower case.
    const TCdCommandLine batch = ParseCdCommandLine({QStringLiteral("--batch"), QStringLiteral("--overwrite"), QStringLiteral("YES")});
    EXPECT_TRUE(batch.closeWhenDone);
    EXPECT_EQ(batch.overwrite, QStringLiteral("yes"));
    // A lone file argument is not a rip and is no error.
    const TCdCommandLine plain = ParseCdCommandLine({QStringLiteral("file.wav")});
    EXPECT_FALSE(plain.rip);
    EXPECT_TRUE(plain.error.isEmpty());
}
