// The ripper page's disc: names from CD-Text and from MusicBrainz (a local
// stand-in server), edited in place, file names from the naming pattern,
// tags in the rips, the drive list with disc images, and what a rip locks.
#include "platform/tagfiles.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "support/ripperpagefixture.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file can't be opened, so a missing rip makes the comparison
// after it fail instead of stopping the test.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed read is reported as a test failure along with the reader's error text, but the function
// still returns, and its default tags then fail the field comparisons.
TTrackTags Tags(const QString &path)
{
    TTrackTags tags;
    QString error;
    EXPECT_TRUE(ReadTags(path, &tags, &error)) << error.toStdString();
    return tags;
}

// Types into a field as a user does, then leaves it.
void Type(QLineEdit *edit, const QString &text)
{
    // Selecting first makes the typed text replace the field's contents rather than add to them.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // keyClicks keeps focus in the field, so the end of editing is signalled by hand; the tests
    // call this before checking what the page stored.
    Q_EMIT edit->editingFinished();
}

QString Ini(const QString &section, const QString &key)
{
    // The "<missing>" default tells an absent key apart from one stored empty.
    return IniFile(AppPaths::programIniFile()).readString(section, key, QStringLiteral("<missing>"));
}

void DiscText(const DiscImage &image)
{
    // The disc lines give genre, year, album performer and album title; the three track entries
    // cover tracks 1 to 3 only. The second entry carries a line break and an indented PERFORMER,
    // so track 2 gets its own artist, while tracks 1 and 3 fall back to the album performer, as
    // the test below expects.
    AddCueText(image.cue,
               {QStringLiteral("REM GENRE Rock"), QStringLiteral("REM DATE 1971"),
                QStringLiteral("PERFORMER \"The Band\""), QStringLiteral("TITLE \"First: Album?\"")},
               {QStringLiteral("TITLE \"Intro\""),
                QStringLiteral("TITLE \"Back/Forth: <Live>\"\r\n    PERFORMER \"Guest\""),
                QStringLiteral("TITLE \"-Third\"")});
}

} // namespace

TEST(RipperPageNames, CdTextNamesTheTracksTheirFilesAndTheirTags)
{
    // Three one-second audio tracks (75 sectors each, the CD rate) and a 40-sector data track;
    // DiscText writes the CD-Text into the cue sheet before the page reads it.
    RipperPageFixture f({{75}, {75}, {75}, {40, true}}, kNoLookups, DiscText);
    TCDRipperPage &page = *f.page;
    EXPECT_EQ(page.AlbumEdit->text(), QStringLiteral("First: Album?"));
    EXPECT_EQ(page.AlbumArtistEdit->text(), QStringLiteral("The Band"));
    EXPECT_EQ(page.YearEdit->text(), QStringLiteral("1971"));
    EXPECT_EQ(page.GenreEdit->text(), QStringLiteral("Rock"));
    EXPECT_TRUE(f.panel0.contains(QStringLiteral("Track names from CD-Text.")));
    const char *titles[] = {"Intro", "Back/Forth: <Live>", "-Third", ""};
    const char *artists[] = {"The Band", "Guest", "The Band", ""};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(f.row(r)->text(TCDRipperPage::ColTitle), QString::fromLatin1(titles[r])) << r;
        EXPECT_EQ(f.row(r)->text(TCDRipperPage::ColArtist), QString::fromLatin1(artists[r])) << r;
        // Durations come from sector counts: 75 sectors show as 00:01, while the 40-sector data
        // track, under a second, shows 00:00.
        EXPECT_EQ(f.row(r)->text(TCDRipperPage::ColDuration),
                  r == 3 ? QStringLiteral("00:00") : QStringLiteral("00:01"));
    }
    // The names make the files' names, with what a file system trips over replaced.
    const QString folder = QStringLiteral("The Band - First_ Album/");
    // "First: Album?" becomes "First_ Album": the colon turns into an underscore and the trailing
    // question mark is dropped. Likewise "Back/Forth: <Live>" gives "Back_Forth_ _Live", with the
    // slash, colon and "<" replaced and the final ">" gone.
    EXPECT_EQ(f.row(0)->text(TCDRipperPage::ColDestination), f.data(folder + QStringLiteral("01 - Intro.mp3")));
    EXPECT_EQ(f.row(1)->text(TCDRipperPage::ColDestination),
              f.data(folder + QStringLiteral("02 - Back_Forth_ _Live.mp3")));
    EXPECT_EQ(f.row(2)->text(TCDRipperPage::ColDestination), f.data(folder + QStringLiteral("03 - -Third.mp3")));

    // The data track is greyed: no tick, no selection, no destination.
    EXPECT_EQ(f.row(3)->text(TCDRipperPage::ColType), QStringLiteral("Data"));
    EXPECT_FALSE(f.row(3)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(f.row(3)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(f.row(3)->text(TCDRipperPage::ColDestination).isEmpty());
    // Select all has to pass over the greyed data row.
    page.SelectAll2->trigger();
    EXPECT_TRUE(f.ticked(0) && f.ticked(1) && f.ticked(2));
    EXPECT_FALSE(f.ticked(3));

    // Edited in place: a title in the list, the album above it.
    f.row(2)->setText(TCDRipperPage::ColTitle, QStringLiteral("Outro"));
    // Typing without selecting adds to the end of the album title, and the destinations follow at
    // once, without editingFinished; the "?" now sits mid-name and becomes "_".
    QTest::keyClicks(page.AlbumEdit, QStringLiteral(" (Deluxe)"));
    const QString edited = QStringLiteral("The Band - First_ Album_ (Deluxe)/");
    EXPECT_EQ(f.row(2)->text(TCDRipperPage::ColDestination), f.data(edited + QStringLiteral("03 - Outro.mp3")));

    // Rips the three ticked audio tracks as MP3, the format the destinations show, into the edited
    // folder.
    page.SpeedButton7->click();
    ASSERT_EQ(f.status(0), QStringLiteral("Done"));
    ASSERT_EQ(f.status(2), QStringLiteral("Done"));
    TTrackTags expected;
    expected.title = QStringLiteral("Back/Forth: <Live>");
    expected.artist = QStringLiteral("Guest");
    expected.album = QStringLiteral("First: Album? (Deluxe)");
    expected.albumArtist = QStringLiteral("The Band");
    expected.year = QStringLiteral("1971");
    expected.genre = QStringLiteral("Rock");
    expected.track = 2;
    // The total counts the three audio tracks and leaves out the data track.
    expected.trackTotal = 3;
    // Track 2's title and artist come from its own CD-Text entry and the album from the edited
    // field, so the tags join both sources.
    EXPECT_EQ(Tags(f.data(edited + QStringLiteral("02 - Back_Forth_ _Live.mp3"))), expected);
    EXPECT_EQ(Tags(f.data(edited + QStringLiteral("03 - Outro.mp3"))).title, QStringLiteral("Outro"));
    // The log of the run says where each track went.
    EXPECT_TRUE(page.RunLog().contains(QStringLiteral("Track1: ") + f.data(edited + QStringLiteral("01 - Intro.mp3"))))
        << page.RunLog().join(u'\n').toStdString();

    // A WAV rip gets the same names in its LIST INFO chunk.
    f.chooseWave();
    f.tick({0});
    page.SpeedButton7->click();
    const QString wav = f.data(edited + QStringLiteral("01 - Intro.wav"));
    // The audio has to match the image's track sectors byte for byte, tags or not.
    EXPECT_TRUE(WavData(ReadAll(wav)) == f.image.trackBytes(1));
    // "INFO" followed directly by a sub-chunk id beginning with "I" shows a RIFF LIST INFO chunk
    // holding at least one entry.
    EXPECT_TRUE(ReadAll(wav).contains("INFOI"));
    EXPECT_EQ(Tags(wav).title, QStringLiteral("Intro"));
    // No temporary or partial files may remain in the album folder after the run.
    EXPECT_EQ(RipLeftovers(f.data(edited)), QStringList());
}

TEST(RipperPageNames, ThePatternAndTheFolderAreSettingsAndCollisionsAreNumbered)
{
    // Two titles that differ only in case, and a third track with no title at all.
    RipperPageFixture f({{75}, {75}, {75}}, kNoLookups, [](const DiscImage &image) {
        AddCueText(image.cue, {QStringLiteral("TITLE \"Album\"")},
                   {QStringLiteral("TITLE \"Same\""), QStringLiteral("TITLE \"same\""), QString()});
    });
    TCDRipperPage &page = *f.page;
    // With this pattern the titles alone name the files, so tracks 1 and 2 collide.
    Type(page.PatternEdit, QStringLiteral("%album%/%title%"));
    EXPECT_EQ(f.row(0)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Album/Same.mp3")));
    // The collision check ignores case: "same" clashes with "Same" and is numbered " (2)".
    EXPECT_EQ(f.row(1)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Album/same (2).mp3")));
    // A track without a title keeps its plain name.
    EXPECT_EQ(f.row(2)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Track3.mp3")));
    EXPECT_EQ(Ini(QStringLiteral("CD Ripper"), QStringLiteral("Naming Pattern")), QStringLiteral("%album%/%title%"));

    // Another folder, chosen from the folder dialog.
    QTemporaryDir music;
    // The folder dialog is answered with the temporary folder, which then becomes the destination.
    f.questions.answerFiles({music.path()});
    page.BrowseButton->click();
    ASSERT_EQ(f.questions.fileDialogs.size(), 1);
    EXPECT_EQ(f.questions.fileDialogs.first().kind, FileDialogRequest::Directory);
    EXPECT_EQ(f.row(1)->text(TCDRipperPage::ColDestination), music.filePath(QStringLiteral("Album/same (2).mp3")));
    EXPECT_EQ(Ini(QStringLiteral("CD Ripper"), QStringLiteral("Destination")), music.path());
    f.chooseWave();
    f.tick({0, 1});
    // Ripping both colliding tracks shows that the numbered names are the ones actually written.
    page.SpeedButton7->click();
    EXPECT_TRUE(WavData(ReadAll(music.filePath(QStringLiteral("Album/Same.wav")))) == f.image.trackBytes(1));
    EXPECT_TRUE(WavData(ReadAll(music.filePath(QStringLiteral("Album/same (2).wav")))) == f.image.trackBytes(2));

    // A new session shows what was set.
    TCDRIP again(f.lib);
    // A fresh rip object and page read the settings back, so the pattern and folder must have been
    // stored, not only shown.
    TCDRipperPage next(&again);
    EXPECT_EQ(next.PatternEdit->text(), QStringLiteral("%album%/%title%"));
    EXPECT_EQ(next.DestinationEdit->text(), music.path());
}

// --output-dir and --name-pattern hold for their rip only: the rows follow
// them while it runs, the settings keep theirs and the page shows them again
// afterwards. A folder that cannot be made rips nothing.
TEST(RipperPageNames, ACommandLineFolderAndPatternAreThatRipsOnly)
{
    RipperPageFixture f({{75}, {75}}, kNoLookups, [](const DiscImage &image) {
        AddCueText(image.cue, {}, {QStringLiteral("TITLE \"One\""), QStringLiteral("TITLE \"Two\"")});
    });
    TCDRipperPage &page = *f.page;
    Type(page.PatternEdit, QStringLiteral("%title%"));
    const QString stored = f.data(QStringLiteral("One.mp3"));
    ASSERT_EQ(f.row(0)->text(TCDRipperPage::ColDestination), stored);
    QTemporaryDir music;
    // Two levels that don't exist yet; the rip has to create both.
    const QString folder = music.filePath(QStringLiteral("new/deeper"));
    QStringList whileRipping;
    // After each track ends, records row 2's destination and the folder field, to check what the
    // page shows during the rip.
    QObject::connect(&page, &TCDRipperPage::TrackEnded, &page, [&](const TRipLogTrack &) {
        whileRipping << f.row(1)->text(TCDRipperPage::ColDestination) << page.DestinationEdit->text();
    });
    // Every run rips all tracks as WAV with the pattern "%track% %title%", which gives "01 One"
    // for track 1; only the folder varies.
    const auto rip = [&](const QString &outputDir) {
        return page.StartRipFromCommandLine(ParseCdCommandLine(
            {QStringLiteral("--rip"), QStringLiteral("all"), QStringLiteral("--rip-as"), QStringLiteral("wav"),
             QStringLiteral("--output-dir"), outputDir, QStringLiteral("--name-pattern"),
             QStringLiteral("%track% %title%")}));
    };
    EXPECT_TRUE(rip(folder));
    EXPECT_TRUE(WavData(ReadAll(folder + QStringLiteral("/01 One.wav"))) == f.image.trackBytes(1));
    EXPECT_TRUE(WavData(ReadAll(folder + QStringLiteral("/02 Two.wav"))) == f.image.trackBytes(2));
    EXPECT_EQ(page.RunLogFile(), folder + QStringLiteral("/Audio CD.log"));
    // Once track 1 has ended, row 2 already points into the command-line folder, and the folder
    // field shows that folder too.
    EXPECT_EQ(whileRipping.mid(0, 2), (QStringList{folder + QStringLiteral("/02 Two.wav"), folder}));
    // The page's own again, and kept as they were.
    EXPECT_EQ(page.DestinationEdit->text(), AppPaths::dataDir());
    EXPECT_EQ(page.PatternEdit->text(), QStringLiteral("%title%"));
    // The folder and pattern are the page's own again, and the name now ends in .wav, the format
    // of the last rip.
    EXPECT_EQ(f.row(0)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("One.wav")));
    EXPECT_EQ(Ini(QStringLiteral("CD Ripper"), QStringLiteral("Destination")), AppPaths::dataDir());
    EXPECT_EQ(Ini(QStringLiteral("CD Ripper"), QStringLiteral("Naming Pattern")), QStringLiteral("%title%"));

    // Under a file no folder can be made: said up front, nothing ripped.
    f.questions.answerMessageBox(IDOK);
    // The cue sheet is a file, so no folder can be made beneath it, and the rip is refused before
    // any track is read.
    EXPECT_FALSE(rip(f.image.cue + QStringLiteral("/new")));
    const QString why =
        QStringLiteral("The output folder \"%1/new\" cannot be made: \"%1\" is not a folder.").arg(f.image.cue);
    EXPECT_EQ(page.RunProblems(), QStringList{why});
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_EQ(f.questions.messageBoxes.at(0).text, why);
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("One.wav"))));
    // The run log still belongs to the first rip, since the refused one never began.
    EXPECT_TRUE(page.RunLogFile().startsWith(folder)) << "no rip since the first";
    EXPECT_EQ(page.DestinationEdit->text(), AppPaths::dataDir());
    EXPECT_EQ(page.PatternEdit->text(), QStringLiteral("%title%"));
}

TEST(RipperPageNames, MusicBrainzNamesTheDiscAndSeveralReleasesAreChosenFrom)
{
    StandInServer server;
    // The first answer is a 404, and it goes to the look-up that opening the image starts.
    server.answer(404, R"({"error": "Not Found"})");
    // AccurateRip look-up is turned off; MusicBrainz is pointed at the local server with a
    // one-second timeout, which the timeout message later quotes.
    const QByteArray settings =
        "[AccurateRip]\r\nLook Up=0\r\n[MusicBrainz]\r\nServer=" + server.address().toUtf8() + "\r\nTimeout=1\r\n";
    RipperPageFixture f({{75}, {75}}, settings);
    TCDRipperPage &page = *f.page;
    // Opening the image starts a look-up of its own: no CD-Text.
    ASSERT_TRUE(waitFor([&] { return !page.LookupRunning(); }));
    EXPECT_EQ(page.PanelText(0), QStringLiteral("MusicBrainz does not know this disc."));
    ASSERT_EQ(server.requests.size(), 1);

    // The id comes from the two track starts and 150, where two 75-sector tracks end; the request
    // path has to carry it.
    const QString id = AudioDiscId({0, 75}, 150);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(server.requests.first().path.contains(id.toLatin1()));
    // Builds one release whose medium lists this disc's id, two tracks and the given first-track
    // title; the releases differ in id, title and first title.
    auto release = [&](const char *rid, const char *title, const char *first) {
        return QByteArray(R"({"id": ")") + rid + R"(", "title": ")" + title
               + R"(", "date": "2003", "artist-credit": [{"name": "Duo", "joinphrase": "", "artist": {"id": "a1"}}],)"
               + R"( "media": [{"position": 1, "format": "CD", "track-count": 2, "discs": [{"id": ")" + id.toLatin1()
               + R"("}], "tracks": [{"id": "t1", "title": ")" + first + R"(", "recording": {"id": "r1"}},)"
               + R"( {"id": "t2", "title": "Two", "recording": {"id": "r2"}}]}]})";
    };
    server.answer(200, "{\"releases\": [" + release("rel-a", "Album", "One") + ','
                           + release("rel-b", "Album (Remaster)", "One (2003)") + "]}");
    page.LookupButton->click();
    ASSERT_TRUE(waitFor([&] { return !page.LookupRunning(); }));
    EXPECT_EQ(page.PanelText(0),
              QStringLiteral("MusicBrainz knows 2 releases of this disc: choose one above the track list."));
    // The names wait for the user's choice.
    EXPECT_FALSE(page.ReleaseList->isHidden());
    // Three entries for two releases: the releases sit at 1 and 2, each shown as title, artist,
    // then date and format.
    ASSERT_EQ(page.ReleaseList->count(), 3);
    EXPECT_EQ(page.ReleaseList->itemText(2), QStringLiteral("Album (Remaster) - Duo (2003, CD)"));
    // Until a release is chosen, no names are applied and the files keep their plain Track names.
    EXPECT_TRUE(f.row(0)->text(TCDRipperPage::ColTitle).isEmpty());
    EXPECT_EQ(f.row(0)->text(TCDRipperPage::ColDestination), f.data(QStringLiteral("Track1.mp3")));
    // Setting the index doesn't emit activated, so the user's choice is signalled by hand.
    page.ReleaseList->setCurrentIndex(2);
    Q_EMIT page.ReleaseList->activated(2);
    EXPECT_EQ(f.row(0)->text(TCDRipperPage::ColTitle), QStringLiteral("One (2003)"));
    EXPECT_EQ(page.AlbumEdit->text(), QStringLiteral("Album (Remaster)"));
    EXPECT_EQ(f.row(1)->text(TCDRipperPage::ColDestination),
              f.data(QStringLiteral("Duo - Album (Remaster)/02 - Two.mp3")));
    f.chooseWave();
    f.tick({1});
    page.SpeedButton7->click();
    const TTrackTags tags = Tags(f.data(QStringLiteral("Duo - Album (Remaster)/02 - Two.wav")));
    // The release, recording and disc ids go into the tags of the rip.
    EXPECT_EQ(tags.releaseId, QStringLiteral("rel-b"));
    EXPECT_EQ(tags.recordingId, QStringLiteral("r2"));
    EXPECT_EQ(tags.discId, id);

    // One release is taken as it is.
    server.answer(200, "{\"releases\": [" + release("rel-a", "Album", "One") + "]}");
    // With a single release no choice is offered; its names are applied and the list hides.
    page.LookUpNames();
    ASSERT_TRUE(waitFor([&] { return !page.LookupRunning(); }));
    EXPECT_EQ(page.AlbumEdit->text(), QStringLiteral("Album"));
    EXPECT_TRUE(page.ReleaseList->isHidden());

    // A server that does not answer, or none at all: a line in the status
    // bar, the page as it was, never a window in the way.
    server.hang();
    page.LookUpNames();
    EXPECT_EQ(page.PanelText(0), QStringLiteral("Looking up track names at MusicBrainz..."));
    // The wait is far longer than the one-second timeout, leaving time for the timeout message to
    // appear.
    ASSERT_TRUE(waitFor([&] { return !page.LookupRunning(); }, 10000));
    EXPECT_EQ(page.PanelText(0), QStringLiteral("MusicBrainz did not answer within 1 second."));
    EXPECT_EQ(page.AlbumEdit->text(), QStringLiteral("Album"));
    // With the server closed, the connection itself fails, which gives a different message.
    server.close();
    page.LookUpNames();
    ASSERT_TRUE(waitFor([&] { return !page.LookupRunning(); }, 10000));
    EXPECT_TRUE(page.PanelText(0).startsWith(QStringLiteral("MusicBrainz cannot be reached")))
        << page.PanelText(0).toStdString();
    // Neither failure may open a message box.
    EXPECT_TRUE(f.questions.messageBoxes.isEmpty());
}

TEST(RipperPageNames, ATrackWithUnreadableSectorsSaysWhereAndTheLogListsThem)
{
    RipperPageFixture f({{75}, {300}, {75}});
    const int start = f.image.trackStarts.at(1);
    // Sector numbers are absolute on the disc: 80, 81 and 230 sectors into track 2. At 75 sectors
    // a second, 80 is 1 s and 5 sectors (00:01.05), 81 is 00:01.06, and 230 is 3 s and 5 sectors
    // (00:03.05).
    f.lib.SimulateUnreadableSectors(f.lib.FindDrive(f.image.cue), {start + 80, start + 81, start + 230});
    f.chooseWave();
    f.tick({0, 1});
    // A queued answer for the message the failed track raises.
    f.questions.answerMessageBox(IDOK);
    f.page->SpeedButton7->click();
    EXPECT_EQ(f.status(0), QStringLiteral("Done"));
    // Never a plain "Done": the row says how many and where.
    EXPECT_EQ(f.status(1), QStringLiteral("Failed (3 sectors unreadable at 00:01, 00:03)"));
    // The failed track stays ticked, so it can be ripped again.
    EXPECT_TRUE(f.ticked(1));
    // The damaged rip is kept under its own name at full length, and no plain Track2.wav is made.
    const QString damaged = f.data(QStringLiteral("Track2 (damaged).wav"));
    EXPECT_TRUE(f.row(1)->toolTip(TCDRipperPage::ColStatus).endsWith(damaged + u'.'));
    EXPECT_FALSE(QFile::exists(f.data(QStringLiteral("Track2.wav"))));
    EXPECT_EQ(WavData(ReadAll(damaged)).size(), f.image.trackBytes(2).size());
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_TRUE(f.questions.messageBoxes.at(0).text.contains(QStringLiteral("3 sectors unreadable")));
    const QStringList log = f.page->RunLog();
    // Adjacent sectors 80 and 81 are merged into one range line, while the lone sector 230 gets a
    // line of its own.
    EXPECT_TRUE(log.contains(QStringLiteral("    unreadable: sectors %1-%2 (00:01.05 to 00:01.06 of the track)")
                                 .arg(start + 80)
                                 .arg(start + 81)))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("    unreadable: sector %1 (00:03.05 of the track)").arg(start + 230)));
    // The damaged track counts as one problem of the run, not three.
    EXPECT_EQ(f.page->RunProblems().size(), 1);
}

TEST(RipperPageNames, ARipLocksTheOutputTheDriveAndTheNames)
{
    // A 300-sector second track gives several status updates while ripping.
    RipperPageFixture f({{75}, {300}});
    TCDRipperPage &page = *f.page;
    f.tick({0, 1});
    int checks = 0;
    // Each update of panel 1 during the rip checks that the controls are locked.
    QObject::connect(&page, &TCDRipperPage::StatusPanelChanged, &page, [&](int panel, const QString &) {
        if (panel != 1 || !page.RipRunning())
            return;
        ++checks;
        for (QWidget *w :
             std::initializer_list<QWidget *>{page.Checkbox1, page.Checkbox2, page.DriveList, page.AlbumEdit,
                                              page.PatternEdit, page.DestinationEdit, page.LookupButton})
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        // A disc notice mid-rip waits for the rip to end.
        if (checks == 1)
            page.WMDeviceChange(TCDRipperPage::DBT_DEVICEREMOVECOMPLETE);
        EXPECT_EQ(page.listbox1->topLevelItemCount(), 2);
    });
    page.SpeedButton7->click();
    // More than one check means the rip went on after the notice was handled.
    EXPECT_GT(checks, 1);
    EXPECT_TRUE(page.RunProblems().isEmpty());
    EXPECT_TRUE(QFile::exists(f.data(QStringLiteral("Track2.mp3"))));
    EXPECT_TRUE(page.Checkbox2->isEnabled());
    EXPECT_TRUE(page.DriveList->isEnabled());
    // With the rip over, the held-back removal takes effect and empties the track list.
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 0);
    // Without a disc, Rip says so.
    f.questions.answerMessageBox(IDOK);
    // The list is now empty, so Rip shows a message instead of starting.
    page.SpeedButton7->click();
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_TRUE(f.questions.messageBoxes.at(0).text.startsWith(QStringLiteral("There is no disc to rip.")));
}

TEST(RipperPageNames, TheDriveListOpensImagesAndRemembersThem)
{
    RipperPageFixture f({{75}, {75}});
    TCDRipperPage &page = *f.page;
    const DiscImage second = DiscImage::write(f.images.path(), QStringLiteral("second"), {{75}, {75}, {75}});
    auto entry = [&](const QString &text) { return page.DriveList->findText(text); };
    ASSERT_GE(entry(QStringLiteral("Image: disc.cue")), 0);
    EXPECT_EQ(page.DriveList->currentIndex(), entry(QStringLiteral("Image: disc.cue")));
    // "Open disc image..." asks for the image.
    f.questions.answerFiles({second.cue});
    const int open = entry(QStringLiteral("Open disc image..."));
    ASSERT_GE(open, 0);
    page.DriveList->setCurrentIndex(open);
    // Setting the index alone doesn't emit activated, so the choice is signalled by hand, as with
    // the release list.
    Q_EMIT page.DriveList->activated(open);
    ASSERT_EQ(f.questions.fileDialogs.size(), 1);
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 3);
    EXPECT_EQ(page.DriveList->currentText(), QStringLiteral("Image: second.cue"));
    // Recent images are listed newest first; the ini keeps the newest as "Recent Image 1" and the
    // chosen one as "Drive".
    EXPECT_EQ(page.RecentImages(), (QStringList{second.cue, f.image.cue}));
    EXPECT_EQ(Ini(QStringLiteral("CD Ripper"), QStringLiteral("Recent Image 1")), second.cue);
    EXPECT_EQ(Ini(QStringLiteral("CD Ripper"), QStringLiteral("Drive")), second.cue);
    // The first image again, from the list.
    const int first = entry(QStringLiteral("Image: disc.cue"));
    page.DriveList->setCurrentIndex(first);
    Q_EMIT page.DriveList->activated(first);
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 2);
    // An image that cannot be read is refused with its reason; the page stays.
    QFile broken(f.images.filePath(QStringLiteral("broken.cue")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A cue sheet naming a bin file that doesn't exist beside it.
    broken.write("FILE \"missing.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    broken.close();
    // The file dialog and then the error message get their answers, in that order.
    f.questions.answerFiles({broken.fileName()}).answerMessageBox(IDOK);
    page.OpenDiscImageDialog();
    ASSERT_EQ(f.questions.messageBoxes.size(), 1);
    EXPECT_TRUE(f.questions.messageBoxes.at(0).text.contains(QStringLiteral("missing.bin")));
    // The refused image leaves the previous disc and its two tracks in place.
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 2);

    // The next session opens the image chosen last and offers the recent ones.
    TCdParanoiaLibrary lib;
    TCDRIP rip(lib);
    TCDRipperPage next(&rip);
    // The library is given before DiscChanged, which fills the drive list from it.
    next.SetDriveLibrary(&lib);
    next.DiscChanged();
    EXPECT_EQ(next.listbox1->topLevelItemCount(), 2);
    EXPECT_EQ(next.DriveList->currentText(), QStringLiteral("Image: disc.cue"));
    EXPECT_GE(next.DriveList->findText(QStringLiteral("Image: second.cue")), 0);
}

// With no drive and no image, the list says so in an entry of its own (not
// the hint an empty choice shows, in the colour of disabled text), and can
// still be opened to open an image.
TEST(RipperPageNames, WithoutADriveOrAnImageTheListStillOpensImages)
{
    ProgramDir program;
    program.write(QStringLiteral("kestrix.ini"), kNoLookups);
    ScriptedQuestions questions;
    TCdParanoiaLibrary lib;
    // A real drive would fill the list, so the test runs only on a machine without one.
    if (lib.CR_GetNumCDROM() > 0)
        GTEST_SKIP() << "this machine has a CD drive";
    TCDRIP rip(lib);
    TCDRipperPage page(&rip);
    page.SetDriveLibrary(&lib);
    page.DiscChanged();
    EXPECT_TRUE(page.DriveList->isEnabled());
    EXPECT_EQ(page.DriveList->currentText(), QStringLiteral("No drive"));
    // The current index points at a real entry, not at an empty choice showing placeholder text.
    EXPECT_GE(page.DriveList->currentIndex(), 0);
    // Choosing it again does nothing.
    Q_EMIT page.DriveList->activated(page.DriveList->currentIndex());
    EXPECT_TRUE(questions.fileDialogs.isEmpty());

    QTemporaryDir images;
    const DiscImage image = DiscImage::write(images.path(), QStringLiteral("disc"), {{75}, {75}});
    questions.answerFiles({image.cue});
    const int open = page.DriveList->findText(QStringLiteral("Open disc image..."));
    ASSERT_GE(open, 0);
    page.DriveList->setCurrentIndex(open);
    Q_EMIT page.DriveList->activated(open);
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 2);
    EXPECT_EQ(page.DriveList->currentText(), QStringLiteral("Image: disc.cue"));
    // Once an image is open, the "No drive" entry goes away.
    EXPECT_EQ(page.DriveList->findText(QStringLiteral("No drive")), -1);
}
