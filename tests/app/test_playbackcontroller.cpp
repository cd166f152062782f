// The player commands on their own: what they tell the strip and the status
// bar, and what plays.
#include "app/nowplaying.h"
#include "app/playbackcontroller.h"
#include "cd/ui/mediaplayers.h"
#include "support/lamefixtures.h"
#include "support/waitfor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PlaybackController, NoFileChosenOrAFileThatIsGoneIsSaidSo)
{
    // Used without a window; the spies record what it would tell the strip and the status bar.
    TPlaybackController players;
    QSignalSpy status(&players, &TPlaybackController::statusText);
    QSignalSpy refused(&players, &TPlaybackController::cannotPlay);
    QSignalSpy playing(&players, &TPlaybackController::playing);

    // An empty path only asks for a selection on the status bar; it is not a refusal.
    players.PlayFile(QString());
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("Select a file to play"));
    EXPECT_TRUE(refused.isEmpty());

    QTemporaryDir dir;
    // The temporary folder is empty, so the path names no file. cannotPlay carries the bare file
    // name first and the reason second.
    players.PlayFile(dir.filePath(QStringLiteral("gone.wav")));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][0].toString(), QStringLiteral("gone.wav"));
    EXPECT_EQ(refused[0][1].toString(), QStringLiteral("the file is not there any more"));
    EXPECT_TRUE(playing.isEmpty());
    EXPECT_NE(players.filePlayer()->Mode(), mpPlaying);
    // Pause and stop with nothing playing change nothing.
    players.PauseCommand();
    players.StopCommand();
    EXPECT_NE(players.filePlayer()->Mode(), mpPlaying);
    players.EndPlayback();
}

// Through the sound server when there is one (the test services give a
// null output); without one, the file is refused for that reason.
TEST(PlaybackController, AFilePlaysPausesAndStops)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    // A five-second tone, long enough to pause, resume and stop before it ends.
    ASSERT_TRUE(MakeTone(wav, 5));
    TPlaybackController players;
    QSignalSpy status(&players, &TPlaybackController::statusText);
    QSignalSpy refused(&players, &TPlaybackController::cannotPlay);
    QSignalSpy playing(&players, &TPlaybackController::playing);
    QSignalSpy started(&players, &TPlaybackController::playStarted);
    players.PlayFile(wav);

    // Without output, the refusal reason is lower case, while the status line is capitalized.
    if (!SoundOutputAvailable()) {
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused[0][1].toString(), QStringLiteral("no sound output device"));
        ASSERT_EQ(status.size(), 1);
        EXPECT_EQ(status[0][0].toString(), QStringLiteral("No sound output device"));
        EXPECT_TRUE(playing.isEmpty());
        return;
    }
    ASSERT_EQ(playing.size(), 1);
    EXPECT_EQ(playing[0][1].toString(), QStringLiteral("tone.wav"));
    // The first argument of playing is the file player seen as INowPlaying; the second is the file
    // name.
    EXPECT_EQ(qvariant_cast<INowPlaying *>(playing[0][0]), static_cast<INowPlaying *>(players.filePlayer()));
    EXPECT_EQ(started.size(), 1);
    ASSERT_TRUE(waitFor([&] { return players.filePlayer()->Mode() == mpPlaying; }));
    players.PauseCommand();
    EXPECT_TRUE(waitFor([&] { return players.filePlayer()->Mode() == mpPaused; }));
    // A second PauseCommand resumes, since the command toggles.
    players.PauseCommand();
    EXPECT_TRUE(waitFor([&] { return players.filePlayer()->Mode() == mpPlaying; }));
    players.StopCommand();
    EXPECT_TRUE(waitFor([&] { return players.filePlayer()->Mode() != mpPlaying; }));
    EXPECT_TRUE(refused.isEmpty());
    players.EndPlayback();
}
