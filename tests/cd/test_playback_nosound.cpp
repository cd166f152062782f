// Playback on a machine without a reachable sound server.
#include "app/playbackcontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/ui/filelistmodel.h"
#include "cd/cdrip.h"
#include "cd/ui/mediaplayers.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"
#include "support/discimage.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Points the sound client at a server that does not exist before anything
// in the process looks for one.
const bool g_noServer = [] {
    qputenv("PULSE_SERVER", "unix:/nonexistent/kestrix-no-sound");
    return true;
}();
} // namespace

TEST(PlaybackWithoutSound, PlayShowsOnlyAStatusMessageAndCloseStillWorks)
{
    ASSERT_TRUE(g_noServer);
    ProgramDir program;
    ScriptedQuestions questions;
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{75}, {75}});
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                        QStringLiteral("-c"), QStringLiteral("2"), wav,
                                                        QStringLiteral("synth"), QStringLiteral("2"),
                                                        QStringLiteral("sine"), QStringLiteral("440")}),
              0);

    // No look-up of the image's names: nothing here may reach the internet.
    program.write(QStringLiteral("kestrix.ini"), "[MusicBrainz]\r\nLook Up=0\r\n");
    TFormMain w;
    ASSERT_FALSE(SoundOutputAvailable());
    QElapsedTimer clock;
    clock.start();

    // A CD track: only the status bar says anything; no row turns "Playing".
    ASSERT_TRUE(w.CDRipperPage()->OpenDiscImage(CDRipLibrary(), image.cue));
    w.ShowPage(1);
    w.CDRipperPage()->SpeedButton4->click();
    EXPECT_EQ(w.StatusText(0), QStringLiteral("No sound output device"));
    EXPECT_EQ(w.CDRipperPage()->listbox1->topLevelItem(0)->text(TCDRipperPage::ColStatus), QStringLiteral("Not done"));
    EXPECT_NE(w.playback().cdPlayer()->Mode(), mpPlaying);
    w.menuItem(QStringLiteral("CD Ripper"), QStringLiteral("Pause / Resume"))->trigger();
    EXPECT_EQ(w.CDRipperPage()->SpeedButton5->text(), QStringLiteral("Pause"));

    // A file: the same.
    w.ShowPage(0);
    w.fileList().AddFile(wav, false);
    w.fileListView()->setCurrentIndex(w.fileList().model()->index(0, 0));
    w.SetStatusText(0, QString());
    w.toolButton(QStringLiteral("Please audio files"))->trigger();
    EXPECT_EQ(w.StatusText(0), QStringLiteral("No sound output device"));
    EXPECT_NE(w.playback().filePlayer()->Mode(), mpPlaying);

    w.close();
    QTest::qWait(50);
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    EXPECT_LT(clock.elapsed(), 5000);
}
