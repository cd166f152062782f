// The converter page's "now playing" strip, on a real sound server (the
// null output scripts/test starts): it names the file, follows its position
// and length, seeks, pauses, resumes and stops it, and says when a file
// cannot be played.
#include "app/playbackcontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/nowplayingstrip.h"
#include "batch/ui/filelistmodel.h"
#include "cd/ui/mediaplayers.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as readable text, through toStdString,
// rather than as raw bytes.
void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

// Expands to a bare if statement that skips the rest of the test when no sound server answers, so
// it must stand as its own statement at the top of a test body.
#define REQUIRE_SOUND()                                                                                                \
    if (!SoundOutputAvailable())                                                                                       \
    GTEST_SKIP() << "No sound server can be reached (start one with scripts/test-services)"

// Shorthand that turns a UTF-8 literal into a QString.
QString S(const char *text) { return QString::fromUtf8(text); }

// Runs sox to write a 440 Hz stereo 16-bit 44.1 kHz sine at volume 0.3 into the test folder. A
// nonzero sox exit only fails the expectation, and the path is returned all the same; tone(dir,
// "tone 440.wav", 6) gives six seconds, which the strip shows as "0:06".
QString tone(const ProgramDir &dir, const char *name, int seconds)
{
    const QString wav = dir.file(S(name));
    EXPECT_EQ(QProcess::execute(S("sox"), {S("-n"), S("-r"), S("44100"), S("-c"), S("2"), S("-b"), S("16"), wav,
                                           S("synth"), QString::number(seconds), S("sine"), S("440"), S("vol"),
                                           S("0.3")}),
              0);
    return wav;
}

// Clears the list so the file is its only row, then selects row 0 so the play action has a current
// file, then triggers it; the selection has to come before the trigger.
void play(TFormMain &w, const QString &file)
{
    w.fileList().ClearList();
    w.fileList().AddFile(file, false);
    w.fileListView()->setCurrentIndex(w.fileList().model()->index(0, 0));
    w.toolButton(S("Please audio files"))->trigger();
}

// Where on the slider's groove a share of its length lies.
QPoint onGroove(QSlider *slider, double share)
{
    // Fills the style option from the slider itself, so subControlRect returns the groove where
    // this style actually draws it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    // The x is the groove's left edge plus the share of its width, and the y is the groove's
    // middle; for example, 0.75 of a 200 px groove starting at 10 gives x = 160.
    return QPoint(groove.left() + int(groove.width() * share), groove.center().y());
}

TEST(NowPlaying, FormatsTimesAsPlayersDo)
{
    // Parts of a second round down (999 → 0:00), minutes are not padded, the hour appears from
    // 3600000, and negative times clamp to 0:00.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0:00"}, {999, "0:00"}, {61000, "1:01"}, {599999, "9:59"}, {3599999, "59:59"}, {3600000, "1:00:00"},
        {-5, "0:00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(TNowPlayingStrip::FormatTime(ms), S(text)) << ms;
}

TEST(NowPlaying, FollowsTheFileSeeksPausesAndStops)
{
    REQUIRE_SOUND();
    ProgramDir dir;
    ScriptedQuestions questions;
    const QString wav = tone(dir, "tone 440.wav", 6);
    TFormMain w;
    w.show();
    TNowPlayingStrip *strip = w.nowPlayingStrip();
    EXPECT_FALSE(strip->isVisible()) << "nothing played yet";

    play(w, wav);
    EXPECT_TRUE(strip->isVisible());
    // The player reaches mpPlaying asynchronously, so the test waits for it rather than checking
    // at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.playback().filePlayer()->Mode() == mpPlaying; }, 5000));
    EXPECT_EQ(strip->TitleText(), S("Playing: tone 440.wav"));
    // The length once the player knows it; the position as it goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->LabelTime->text().endsWith(S(" / 0:06")); }, 5000))
        << strip->LabelTime->text().toStdString();
    // The slider's range is the length in milliseconds, so its value is the position in
    // milliseconds.
    EXPECT_EQ(strip->SliderPosition->maximum(), int(w.playback().filePlayer()->LengthMs()));
    EXPECT_NEAR(w.playback().filePlayer()->LengthMs(), 6000, 50);
    // Reaching 700 ms shows that the position is really moving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->SliderPosition->value() >= 700; }, 5000));
    EXPECT_TRUE(strip->LabelTime->text().startsWith(S("0:0")));

    // Pause holds the position; the button offers to resume.
    strip->ButtonPause->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.playback().filePlayer()->Mode() == mpPaused; }, 3000));
    // Gives the strip time to follow the mode change before its title and button are checked.
    QTest::qWait(300);
    EXPECT_EQ(strip->TitleText(), S("Paused: tone 440.wav"));
    EXPECT_EQ(strip->ButtonPause->text(), S("Resume"));
    // Two readings 600 ms apart must be equal while paused.
    const int held = strip->SliderPosition->value();
    QTest::qWait(600);
    EXPECT_EQ(strip->SliderPosition->value(), held);
    strip->ButtonPause->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.playback().filePlayer()->Mode() == mpPlaying; }, 3000));
    EXPECT_EQ(strip->ButtonPause->text(), S("Pause"));

    // A click on the slider goes there.
    QTest::mouseClick(strip->SliderPosition, Qt::LeftButton, {}, onGroove(strip->SliderPosition, 0.75));
    // Three quarters of 6000 ms is 4500; the bound of 4000 leaves room for the groove's margins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.playback().filePlayer()->PositionMs() >= 4000; }, 3000))
        << w.playback().filePlayer()->PositionMs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->SliderPosition->value() >= 4000; }, 3000));

    // Stop: the strip keeps the name, and its commands rest.
    strip->ButtonStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.playback().filePlayer()->Mode() == mpStopped; }, 3000));
    // A short wait lets the strip react to the stopped mode.
    QTest::qWait(50);
    EXPECT_EQ(strip->TitleText(), S("Stopped: tone 440.wav"));
    EXPECT_FALSE(strip->ButtonPause->isEnabled());
    EXPECT_FALSE(strip->ButtonStop->isEnabled());
    EXPECT_FALSE(strip->SliderPosition->isEnabled());
    w.close();
    // Every report went to the strip, so no message box was asked.
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

TEST(NowPlaying, AFileThatCannotBePlayedSaysWhy)
{
    REQUIRE_SOUND();
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    TNowPlayingStrip *strip = w.nowPlayingStrip();

    // Not sound at all, though its name says so.
    const QString noise = dir.write(S("broken.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunk", 16) + QByteArray(4000, 'x'));
    play(w, noise);
    // The failure comes back from the player asynchronously, hence the wait of up to 8 s; the text
    // after the colon must be a nonempty reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->TitleText().startsWith(S("Cannot play broken.wav: ")); }, 8000))
        << strip->TitleText().toStdString();
    EXPECT_GT(strip->TitleText().size(), S("Cannot play broken.wav: ").size());
    // The status bar gets the short form, without the reason.
    EXPECT_EQ(w.StatusText(0), S("Cannot play broken.wav"));
    EXPECT_NE(w.playback().filePlayer()->Mode(), mpPlaying);

    // Gone since it was listed.
    const QString gone = tone(dir, "gone.wav", 1);
    // The steps of play() are spelled out so the file can be removed after it is listed and before
    // it is played.
    w.fileList().ClearList();
    w.fileList().AddFile(gone, false);
    QFile::remove(gone);
    w.fileListView()->setCurrentIndex(w.fileList().model()->index(0, 0));
    w.toolButton(S("Please audio files"))->trigger();
    // This is checked at once with no wait, because a missing file is refused before any playing
    // starts.
    EXPECT_EQ(strip->TitleText(), S("Cannot play gone.wav: the file is not there any more"));
    EXPECT_FALSE(strip->ButtonPause->isEnabled());
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

} // namespace
