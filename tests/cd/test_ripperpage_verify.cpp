// Verified rips on the ripper page: the AccurateRip result of each track
// from a local stand-in of the service (accurate, mismatch, not in the
// database, offline), test and copy, and the log saved beside the files
// with every figure of the rip.
#include "app/elidedlabel.h"
#include "cd/accuraterip.h"
#include "cd/ripchecksums.h"
#include "support/accurateripfiles.h"
#include "support/ripperpagefixture.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Drives the CD ripper page through whole rips of a generated disc image and checks what it
// reports about each track: the AccurateRip verdict in the Verified column, test-and-copy
// checksums, the summary line and the log saved beside the files. Each test builds its own
// RipperPageFixture, chooses WAV output, ticks rows by index and starts the rip with Button1Click,
// which returns only once the rip and its check are over. For the AccurateRip tests, a local
// StandInServer serves the published sums from a temporary folder, or is closed, made to hang or
// made to answer without end. Cancelling is done from StatusPanelChanged handlers that queue a
// button click once a given status text appears.
void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

// A file that cannot be opened reads as an empty array, so a missing file fails the comparison
// that follows rather than stopping the test here.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// MusicBrainz lookups are off so that only the AccurateRip server is contacted, and the short
// Timeout keeps the offline and endless cases within the 8000 ms the first test allows.
QByteArray Settings(const QString &server)
{
    return "[MusicBrainz]\r\nLook Up=0\r\n[AccurateRip]\r\nServer=" + server.toUtf8() + "\r\nTimeout=2\r\n";
}

// Reads the Verified column of the given zero-based row, so row 0 is Track1.
QString Verified(const RipperPageFixture &f, int row) { return f.row(row)->text(TCDRipperPage::ColVerified); }

} // namespace

TEST(RipperPageVerify, EachTrackShowsWhatAccurateRipSaysOfIt)
{
    // Serves answers from the published folder, Offline closes the server before the rip, and
    // Endless keeps sending data without a size.
    enum class Service { Serves, Offline, Endless };
    struct Case {
        const char *name;
        Service service;
        bool published;
        const char *track1;
        const char *track2;
        const char *summary;
        // Stays nullptr in the cases whose log should name no reason for a skipped check.
        const char *notChecked; // the log's reason
    } cases[] = {
        // Track 1 submitted under v1, track 2 under v2.
        {"accurate", Service::Serves, true, "Accurate (confidence 3)", "Accurate (confidence 3)",
         "Summary: 2 of 2 tracks ripped; AccurateRip: 2 accurate", nullptr},
        {"not in database", Service::Serves, false, "Not in database", "Not in database",
         "Summary: 2 of 2 tracks ripped; AccurateRip: 2 not in database", nullptr},
        {"offline", Service::Offline, false, "Not checked", "Not checked",
         "Summary: 2 of 2 tracks ripped; AccurateRip: 2 not checked", "AccurateRip cannot be reached"},
        // An answer without end is given up at the largest file the disc
        // can have: the tracks are ripped all the same.
        {"answer without end", Service::Endless, false, "Not checked", "Not checked",
         "Summary: 2 of 2 tracks ripped; AccurateRip: 2 not checked",
         "AccurateRip sent an answer too large (over 31 KB); it was abandoned."},
    };
    // Each case gets a fresh folder, server and fixture, so no published sums or settings carry
    // over from one case to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        StandInServer server;
        server.serveFolder(root.path());
        RipperPageFixture f({{75}, {90}}, Settings(server.address()));
        if (c.published) {
            // Track 1 is published with the first sum of its pair and track 2 with the second, at
            // confidence 3. This is why only track 1's expected log line ends in ", v1".
            ASSERT_TRUE(PublishDiscImage(root.path(), f.image,
                                         {ImageTrackSums(f.image, 1).first, ImageTrackSums(f.image, 2).second}, 3));
        }
        if (c.service == Service::Offline)
            server.close();
        if (c.service == Service::Endless)
            server.answerEndlessly(StandInServer::Endless::Unsized);
        f.chooseWave();
        f.tick({0, 1});
        QElapsedTimer clock;
        clock.start();
        f.page->Button1Click();
        // The whole rip, check included, must end within 8 s even when the server is gone or never
        // stops sending.
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_EQ(f.status(0), QStringLiteral("Done"));
        EXPECT_EQ(Verified(f, 0), QString::fromLatin1(c.track1));
        EXPECT_EQ(Verified(f, 1), QString::fromLatin1(c.track2));
        const QStringList log = f.page->RunLog();
        EXPECT_TRUE(log.contains(QStringLiteral("    AccurateRip: ") + QString::fromLatin1(c.track1)
                                 + (c.published ? QStringLiteral(", v1") : QString())))
            << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.summary))) << log.join(u'\n').toStdString();
        if (c.notChecked) {
            // The reason must appear on exactly one line: it is logged once for the disc and not
            // once per track.
            EXPECT_EQ(log.filter(QStringLiteral("AccurateRip: not checked: ") + QString::fromLatin1(c.notChecked)).size(),
                      1)
                << log.join(u'\n').toStdString();
        }
        if (c.service == Service::Endless) {
            // The server must also see the page drop the endless answer, not just the page give up
            // on it.
            EXPECT_TRUE(waitFor([&] { return server.abandoned; }, 5000));
        }
    }
}

TEST(RipperPageVerify, AMismatchAndTestAndCopyShowInTheRowsAndTheLog)
{
    QTemporaryDir root;
    StandInServer server;
    server.serveFolder(root.path());
    RipperPageFixture f({{75}, {90}, {80}}, Settings(server.address()));
    // Track 2 has another pressing's sound; track 3 nobody submitted.
    ASSERT_TRUE(PublishDiscImage(root.path(), f.image, {ImageTrackSums(f.image, 1).second, 0x12345678u, 0}, 5));
    // With test and copy on, each track is read twice, and each row's verdict starts with "Copy
    // OK; " before the AccurateRip result.
    f.page->TestCopyBox->setChecked(true);
    f.chooseWave();
    f.tick({0, 1, 2});
    f.page->Button1Click();
    EXPECT_EQ(Verified(f, 0), QStringLiteral("Copy OK; Accurate (confidence 5)"));
    EXPECT_EQ(Verified(f, 1), QStringLiteral("Copy OK; Mismatch"));
    EXPECT_EQ(Verified(f, 2), QStringLiteral("Copy OK; Not in database"));
    // Kept as a setting.
    EXPECT_TRUE(f.program.read(QStringLiteral("kestrix.ini")).contains("Test And Copy=1"));
    const QStringList log = f.page->RunLog();
    // Both reads of track 2 are equal, so the test CRC and the copy CRC must be the same value,
    // computed here from a zero seed over the track's bytes.
    const QString crc = ChecksumText(Crc32Update(0, f.image.trackBytes(2).constData(), f.image.trackBytes(2).size()));
    EXPECT_TRUE(log.contains(QStringLiteral("    Test CRC32: ") + crc)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("    Copy CRC32: ") + crc));
    EXPECT_TRUE(log.contains(QStringLiteral("    AccurateRip: Mismatch")));
    // Track 1 matched, track 2 has a sum that differs, and track 3 has no entry, so each kind is
    // counted once.
    EXPECT_TRUE(log.contains(
        QStringLiteral("Summary: 3 of 3 tracks ripped; AccurateRip: 1 accurate, 1 mismatched, 1 not in database")))
        << log.join(u'\n').toStdString();
}

TEST(RipperPageVerify, TheLogBesideTheFilesHoldsEveryFigureOfTheRip)
{
    // The third track is a data track, and the log lists it as Data. Only the two audio tracks are
    // ticked below.
    RipperPageFixture f({{75}, {60}, {40, true}});
    // setText emits no textEdited, so the signal is raised by hand to make the page take the name
    // as typed. The non-ASCII letter checks that the file name and the UTF-8 log both keep it.
    f.page->AlbumEdit->setText(QStringLiteral("Blüte"));
    Q_EMIT f.page->AlbumEdit->textEdited(f.page->AlbumEdit->text());
    f.page->OffsetEdit->setValue(6);
    // A sector of track 2 that reads differently each time, with test and copy.
    f.page->TestCopyBox->setChecked(true);
    // One sector, 20 sectors into track 2, reads differently each time, so the two reads of that
    // track cannot agree.
    f.lib.SimulateUnstableSectors(f.rip->CDRomNum(), {f.image.trackStarts.at(1) + 20});
    f.chooseWave();
    f.tick({0, 1});
    // The answer is queued before the click because the message box opens while Button1Click is
    // running.
    f.questions.answerMessageBox(IDOK); // the tracks not ripped
    f.page->Button1Click();
    EXPECT_EQ(f.status(0), QStringLiteral("Done"));
    EXPECT_EQ(f.status(1), QStringLiteral("Failed (test and copy differ)"));
    EXPECT_EQ(Verified(f, 1), QStringLiteral("Test and copy differ"));

    const QString file = f.data(QStringLiteral("Blüte.log"));
    ASSERT_EQ(f.page->RunLogFile(), file);
    const QString text = QString::fromUtf8(ReadAll(file));
    const QStringList lines = text.split(u'\n');
    // What the log window shows is what was saved, and the name it went to.
    EXPECT_EQ(f.page->RunLog().mid(0, f.page->RunLog().size() - 1), lines.mid(0, lines.size() - 1));
    EXPECT_EQ(f.page->RunLog().last(), QStringLiteral("Log saved as ") + file);
    // Each wanted text only has to occur within at least one line. The track table counts in
    // sectors of 1/75 s: track 2 starts at 75 (00:01.00), runs 60 sectors (00:00.60) and ends at
    // 134, and track 3 starts at 135 (00:01.60), ends at 174, and the lead-out is at 175.
    for (const QString &want :
         {QStringLiteral("Kestrix "), QStringLiteral("Disc: Blüte"), QStringLiteral("Source: ") + f.image.cue + QStringLiteral(" (disc image)"),
          QStringLiteral("Read offset: +6 samples"), QStringLiteral("Test and copy: on"), QStringLiteral("Paranoia: full checking"),
          QStringLiteral("      2  Audio  00:01.00  00:00.60            75         134"),
          QStringLiteral("      3  Data   00:01.60  00:00.40           135         174"),
          QStringLiteral("  Lead-out at sector 175"), QStringLiteral("AccurateRip disc ID: 002-"),
          QStringLiteral("AccurateRip: not checked (turned off in the settings)"),
          QStringLiteral("Track1: ") + f.data(QStringLiteral("Track1.wav")), QStringLiteral("    Peak level: "),
          QStringLiteral("    Copy OK"), QStringLiteral("Track2: failed: The test and copy reads differ"),
          QStringLiteral("    Failed (test and copy differ)"), QStringLiteral("    AccurateRip v1: "),
          QStringLiteral("Summary: 1 of 2 tracks ripped; AccurateRip: 1 not checked; 1 with differing test and copy; "
                         "1 failed")}) {
        EXPECT_EQ(lines.filter(want).size() >= 1, true) << want.toStdString() << "\n" << text.toStdString();
    }
    // What the log says is what the drive was told.
    TCDRomParams used{};
    ASSERT_EQ(f.lib.CR_GetCDROMParameters(&used), kCrOk);
    // Full paranoia checking reaches the drive as JitterCorrection -1, while paranoia off gives 0
    // in the command-line test.
    EXPECT_EQ(used.JitterCorrection, -1);
    // Track 2's copy is kept under its damaged name, and the log names it.
    EXPECT_TRUE(QFile::exists(DamagedFileName(f.data(QStringLiteral("Track2.wav")))));
    // The failed copy exists only under the name DamagedFileName gives, never under the plain
    // track name.
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track2.wav"))));

    // The next rip's log never replaces this one.
    f.page->DeselectAll2Click();
    f.tick({0});
    // The second rip raises a question that is answered yes. Its log then takes the " (2)" name,
    // and the first log stays byte for byte as it was.
    f.questions.answerMessageBox(IDYES);
    f.page->Button1Click();
    EXPECT_EQ(f.page->RunLogFile(), f.data(QStringLiteral("Blüte (2).log")));
    EXPECT_EQ(QString::fromUtf8(ReadAll(file)), text);
}

TEST(RipperPageVerify, TheCommandLineSetsParanoiaTestAndCopyAndTheReadOffset)
{
    RipperPageFixture f({{75}, {75}});
    // Options take their value as the next argument; "off", "on" and a signed number are the
    // accepted forms used here.
    const TCdCommandLine cl = ParseCdCommandLine({QStringLiteral("--rip"), QStringLiteral("all"), QStringLiteral("--rip-as"),
                                                  QStringLiteral("wav"), QStringLiteral("--paranoia"), QStringLiteral("off"),
                                                  QStringLiteral("--test-and-copy"),
                                                  QStringLiteral("on"), QStringLiteral("--read-offset"),
                                                  QStringLiteral("-3"), QStringLiteral("--close-when-done")});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    const TCommandLineRip rip = f.page->RunCommandLine(cl, f.lib);
    EXPECT_TRUE(rip.started);
    EXPECT_TRUE(rip.problems.isEmpty()) << rip.problems.join(u'\n').toStdString();
    // Test and copy is on from the command line, and AccurateRip is not checked under the
    // fixture's default settings.
    EXPECT_EQ(Verified(f, 0), QStringLiteral("Copy OK; Not checked"));
    const QStringList log = f.page->RunLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Read offset: -3 samples"))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Test and copy: on")));
    EXPECT_TRUE(log.contains(QStringLiteral("Paranoia: off (each sector read once)")));
    TCDRomParams used{};
    ASSERT_EQ(f.lib.CR_GetCDROMParameters(&used), kCrOk);
    EXPECT_EQ(used.JitterCorrection, 0);
    // Track 1 starts 3 samples before the disc: silence, then the disc's first sound.
    const QByteArray wav = WavData(ReadAll(f.data(QStringLiteral("Track1.wav"))));
    // An offset of -3 samples shifts the track by 3 × 4 bytes (16-bit stereo) = 12 bytes: 12 zero
    // bytes come first, and the last 12 bytes of the track fall off the end.
    EXPECT_TRUE(wav == QByteArray(12, '\0') + f.image.trackBytes(1).left(f.image.trackBytes(1).size() - 12));
    // Kept for the page and the next rips.
    EXPECT_FALSE(f.page->ParanoiaBox->isChecked());
    EXPECT_TRUE(f.page->TestCopyBox->isChecked());
    EXPECT_EQ(f.page->OffsetEdit->value(), -3);
    const QByteArray ini = f.program.read(QStringLiteral("kestrix.ini"));
    EXPECT_TRUE(ini.contains("Read Offset=-3"));
    EXPECT_TRUE(ini.contains("Paranoia=0"));

    // Splitting on '=' turns "--test-and-copy=yes" into two arguments. "yes" and "full" are
    // refused as values, and a bare "--paranoia" or "--read-offset" lacks the value it needs.
    for (const char *bad : {"--test-and-copy=yes", "--paranoia=full", "--paranoia", "--read-offset"}) {
        QStringList args = QString::fromLatin1(bad).split(u'=');
        EXPECT_FALSE(ParseCdCommandLine(args).error.isEmpty()) << bad;
    }
    // The read offset accepts ±5000 but not 5001 either way, nor a word.
    for (const char *offset : {"5001", "-5001", "six"})
        EXPECT_FALSE(ParseCdCommandLine({QStringLiteral("--read-offset"), QString::fromLatin1(offset)}).error.isEmpty())
            << offset;
    EXPECT_EQ(ParseCdCommandLine({QStringLiteral("--read-offset"), QStringLiteral("5000")}).readOffset, 5000);
}

TEST(RipperPageVerify, CancelGivesUpTheCheckOfASilentServerAndKeepsTheTracks)
{
    StandInServer server;
    server.hang();
    // The hanging server never answers, and with Timeout=60 only the cancel can end the check
    // within the 10 s checked below.
    RipperPageFixture f({{75}}, "[MusicBrainz]\r\nLook Up=0\r\n[AccurateRip]\r\nServer=" + server.address().toUtf8()
                                    + "\r\nTimeout=60\r\n");
    // The click is queued 50 ms after "Checking the rip" appears, so it runs from the event loop
    // while the check is waiting rather than inside the signal handler.
    QObject::connect(f.page.get(), &TCDRipperPage::StatusPanelChanged, f.page.get(), [&](int panel, const QString &text) {
        if (panel == 0 && text.startsWith(QStringLiteral("Checking the rip")))
            QTimer::singleShot(50, f.page->SpeedButton8, &QToolButton::click);
    });
    f.chooseWave();
    f.tick({0});
    QElapsedTimer clock;
    clock.start();
    f.page->Button1Click();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(f.status(0), QStringLiteral("Done"));
    EXPECT_EQ(Verified(f, 0), QStringLiteral("Not checked"));
    EXPECT_TRUE(f.page->RunLog().contains(QStringLiteral("AccurateRip: not checked: the check was cancelled")))
        << f.page->RunLog().join(u'\n').toStdString();
    // Cancelling the check leaves the ripped file in place and the track marked Done.
    EXPECT_TRUE(QFile::exists(f.data(QStringLiteral("Track1.wav"))));
}

// A stopped rip writes its log where its tracks go, even when none got
// there, and removes the folders it made that got no file; a folder that
// was there before stays, empty or not.
TEST(RipperPageVerify, AStoppedRipLogsWhereItsTracksGoAndLeavesNoEmptyFolderItMade)
{
    // Three 400-sector tracks, with cue titles and performers, give the folder name "Quintet -
    // Evening" and one artist per track.
    RipperPageFixture f({{400}, {400}, {400}}, kNoLookups, [](const DiscImage &image) {
        AddCueText(image.cue, {QStringLiteral("PERFORMER \"Quintet\""), QStringLiteral("TITLE \"Evening\"")},
                   {QStringLiteral("TITLE \"One\"\r\n    PERFORMER \"Ann\""),
                    QStringLiteral("TITLE \"Two\"\r\n    PERFORMER \"Bob\""),
                    QStringLiteral("TITLE \"Three\"\r\n    PERFORMER \"Cy\"")});
    });
    f.chooseWave();
    // Holds the number of the track to stop in, with 0 meaning none. It is reset before the click
    // is queued, so each rip is stopped only once.
    int cancelIn = 0;
    QObject::connect(f.page.get(), &TCDRipperPage::StatusPanelChanged, f.page.get(), [&](int panel, const QString &) {
        if (panel == 1 && cancelIn > 0 && f.page->PanelText(0) == QStringLiteral("Ripping Track%1").arg(cancelIn)) {
            cancelIn = 0;
            QTimer::singleShot(0, f.page->SpeedButton8, &QToolButton::click);
        }
    });
    const auto folders = [](const QString &path) { return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    // Unlike folders, this also lists files and hidden entries, so a folder counts as empty only
    // when nothing at all is in it.
    const auto entries = [](const QString &path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    // Stopped in the first track: the album's folder holds the log alone.
    const QStringList before = folders(f.data(QString()));
    f.tick({0, 1});
    cancelIn = 1;
    f.page->SpeedButton7->click();
    ASSERT_TRUE(f.page->RipCancelled());
    const QString album = f.data(QStringLiteral("Quintet - Evening"));
    EXPECT_EQ(f.page->RunLogFile(), album + QStringLiteral("/Evening.log"));
    EXPECT_EQ(entries(album), QStringList{QStringLiteral("Evening.log")});
    EXPECT_EQ(folders(f.data(QString())), before + QStringList{QStringLiteral("Quintet - Evening")});

    // A folder per artist: the log goes to the one that holds them all; the
    // folder of the track stopped goes, the one that was there stays.
    f.page->PatternEdit->setText(QStringLiteral("%album%/%artist%/%track%"));
    Q_EMIT f.page->PatternEdit->textEdited(f.page->PatternEdit->text());
    const QString evening = f.data(QStringLiteral("Evening"));
    // Cy is made before the rip so that it counts as already there and must survive, although it
    // stays empty.
    ASSERT_TRUE(QDir().mkpath(evening + QStringLiteral("/Cy")));
    f.page->DeselectAll2Click();
    f.tick({0, 1, 2});
    cancelIn = 2;
    f.page->SpeedButton7->click();
    ASSERT_TRUE(f.page->RipCancelled());
    EXPECT_EQ(f.status(0), QStringLiteral("Done"));
    EXPECT_EQ(f.page->RunLogFile(), evening + QStringLiteral("/Evening.log"));
    // Track 1 finished into Ann, and Bob, made for the stopped track 2, is removed. Cy, made
    // before the rip, stays, and track 3 was never started.
    EXPECT_EQ(entries(evening), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy"), QStringLiteral("Evening.log")}));
    EXPECT_EQ(entries(evening + QStringLiteral("/Ann")).size(), 1);
    EXPECT_TRUE(entries(evening + QStringLiteral("/Cy")).isEmpty());
}

// The line beside "Settings..." sums up what the dialog holds: the chosen
// format's settings and how the disc is read; the whole line is its tool
// tip where it is cut.
TEST(RipperPageVerify, TheSettingsLineFollowsTheSettings)
{
    RipperPageFixture f({{75}, {75}});
    f.page->SetRipFormat(TRipFormat::Flac);
    f.page->FlacLevelEdit->setValue(8);
    f.page->ParanoiaBox->setChecked(true);
    f.page->TestCopyBox->setChecked(true);
    f.page->OffsetEdit->setValue(6);
    // With FLAC the line starts with the compression level, and each enabled reading option
    // follows, joined by " · ". The offset is signed, as in +6.
    EXPECT_EQ(f.page->SettingsSummary->toolTip(), QStringLiteral("level 8 · paranoia · test & copy · read offset +6"));

    f.page->SetRipFormat(TRipFormat::Wave);
    f.page->ParanoiaBox->setChecked(false);
    f.page->TestCopyBox->setChecked(false);
    f.page->OffsetEdit->setValue(-3);
    // WAV adds no format part, paranoia is named even when off, test and copy is left out when
    // off, and a negative offset shows its minus sign.
    EXPECT_EQ(f.page->SettingsSummary->toolTip(), QStringLiteral("paranoia off · read offset -3"));
}
