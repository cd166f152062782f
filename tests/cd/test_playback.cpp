// Playback of list files and CD tracks, heard on the null output of a real
// sound server: the tests record its monitor and look for the tone played.
#include "app/playbackcontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/nowplayingstrip.h"
#include "batch/ui/filelistmodel.h"
#include "cd/cdrip.h"
#include "cd/ui/mediaplayers.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdaudioreader.h"
#include "platform/cdparanoia.h"
#include "platform/lameenc.h"
#include "support/discimage.h"
#include "support/programdir.h"
#include "support/ripperpagefixture.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>

namespace {

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(10);
}

double Rms(const QVector<double> &s)
{
    double sum = 0;
    for (double v : s)
        sum += v * v;
    return s.isEmpty() ? 0 : std::sqrt(sum / s.size());
}

// Records the null output's monitor as 44.1 kHz 16-bit stereo.
class Monitor {
public:
    static bool available()
    {
        return SoundOutputAvailable() && !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
    }
    Monitor()
    {
        m_parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("kestrix_null.monitor"),
                                                QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                                QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                                QStringLiteral("--latency-msec=20")});
        m_parec.waitForStarted();
        Wait(300);
    }
    ~Monitor()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }
    // What the output played during the next `ms` milliseconds (after
    // `settleMs` for the sound to reach the monitor).
    QVector<double> listen(int ms, int settleMs = 400)
    {
        Wait(settleMs);
        m_parec.readAllStandardOutput();
        Wait(ms);
        return take();
    }
    // What the output played since the last look.
    QVector<double> take()
    {
        const QByteArray raw = m_parec.readAllStandardOutput();
        QVector<double> left;
        for (qsizetype i = 0; i + 4 <= raw.size(); i += 4)
            left.append(qFromLittleEndian<qint16>(raw.constData() + i));
        return left;
    }

    // The first stretch of `ms` milliseconds, within `timeoutMs`, in which the
    // output is not silent: on a loaded machine a stream can take a while to
    // get going.
    QVector<double> hear(int ms = 300, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        QVector<double> heard;
        while (t.elapsed() < timeoutMs) {
            heard = listen(ms, 0);
            if (Rms(heard) > 3000)
                break;
        }
        return heard;
    }

private:
    QProcess m_parec;
};

// The tone's frequency from the spacing of its rising zero crossings. A
// stream that stalls for a moment on a busy machine leaves a gap in the
// recording; spacings far from the typical one are left out, so a gap does
// not pull the estimate down.
double Frequency(const QVector<double> &s)
{
    QVector<int> spacings;
    int previous = -1;
    for (int i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0 && std::abs(s[i] - s[i - 1]) < 8000) {
            if (previous >= 0)
                spacings.append(i - previous);
            previous = i;
        }
    }
    if (spacings.size() < 2)
        return 0;
    QVector<int> sorted = spacings;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int count = 0;
    for (int d : spacings) {
        if (d > median * 0.5 && d < median * 1.5) {
            sum += d;
            ++count;
        }
    }
    return count ? 44100.0 * count / sum : 0;
}

#define REQUIRE_SOUND()                                                                                                \
    if (!Monitor::available())                                                                                         \
    GTEST_SKIP() << "No sound server with the kestrix_null output can be reached (start it with scripts/test-services)"

// The CD page over a generated disc image, with its player.
struct CDFixture : RipperPageFixture {
    TCDPlayer player;

    explicit CDFixture(const QList<DiscTrack> &tracks) : RipperPageFixture(tracks) { page->SetCDPlayer(&player); }
    void select(int row) const { page->listbox1->setCurrentItem(page->listbox1->topLevelItem(row)); }
};

} // namespace

TEST(CDAudioReader, TrackSectorsMatchTheImageAndTheLastTrackRunsToTheEnd)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("d"), {{100}, {60}, {40}});
    QString error;
    auto reader = TCdAudioReader::Open(image.cue, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    ASSERT_EQ(reader->TrackCount(), 3);
    int32_t first = 0, end = 0;
    for (int n = 1; n <= 3; ++n) {
        // The end position n + 1 of the last track names no track: the play
        // runs to the end of the disc.
        ASSERT_TRUE(reader->Sectors(n, n + 1, &first, &end));
        EXPECT_EQ(first, image.trackStarts[n - 1]);
        EXPECT_EQ(end, image.trackStarts[n]);
    }
    EXPECT_FALSE(reader->Sectors(4, 5, &first, &end));
    QByteArray buffer(2 * TCdAudioReader::kSectorBytes, '\0');
    ASSERT_TRUE(reader->Read(image.trackStarts[1], 2, buffer.data()));
    EXPECT_EQ(buffer, image.trackBytes(2).left(buffer.size()));

    EXPECT_FALSE(TCdAudioReader::Open(dir.filePath(QStringLiteral("none.cue")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CDPlayback, EmptyListAsksForACdAndPauseWithNothingPlayingDoesNothing)
{
    ProgramDir program;
    ScriptedQuestions questions;
    questions.answerMessageBox(IDOK);
    TCdParanoiaLibrary lib;
    TCDRIP rip(lib);
    TCDPlayer player;
    TCDRipperPage page(&rip);
    page.SetCDPlayer(&player);
    page.listbox1->clear();
    page.SpeedButton4->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, QStringLiteral("Please insert CD first"));
    EXPECT_EQ(questions.messageBoxes[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(questions.messageBoxes[0].flags & 0xF0u, static_cast<unsigned>(mb::ICONINFORMATION));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(page.SpeedButton4->isChecked());

    page.SpeedButton5->click();
    EXPECT_EQ(page.SpeedButton5->text(), QStringLiteral("Pause"));
    EXPECT_FALSE(page.SpeedButton5->isChecked());
    EXPECT_EQ(page.SpeedButton4->toolTip(), QStringLiteral("Play the CD"));
    EXPECT_EQ(page.SpeedButton5->toolTip(), QStringLiteral("Pause/Resume"));
    EXPECT_EQ(page.SpeedButton6->toolTip(), QStringLiteral("Stop"));
}

TEST(CDPlayback, PlaysTheSelectedTrackPausesResumesAndStops)
{
    REQUIRE_SOUND();
    CDFixture f({{150}, {600}, {150}});
    Monitor monitor;
    f.select(1);
    f.page->SpeedButton4->click();
    EXPECT_EQ(f.panel0.last(), QStringLiteral("Playing Track2"));
    EXPECT_EQ(f.status(1), QStringLiteral("Playing"));
    EXPECT_TRUE(f.page->SpeedButton4->isChecked());

    // Track 2 holds a 550 Hz tone.
    const auto playing = monitor.hear();
    EXPECT_GT(Rms(playing), 3000);
    EXPECT_NEAR(Frequency(playing), 550, 15);

    f.page->SpeedButton5->click();
    EXPECT_EQ(f.page->SpeedButton5->text(), QStringLiteral("Resume"));
    EXPECT_TRUE(f.page->SpeedButton5->isChecked());
    EXPECT_EQ(f.player.Mode(), mpPaused);
    EXPECT_LT(Rms(monitor.listen(400)), 200);

    f.page->SpeedButton5->click();
    EXPECT_EQ(f.page->SpeedButton5->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(f.page->SpeedButton4->isChecked());
    EXPECT_NEAR(Frequency(monitor.hear()), 550, 15);

    // Stop while paused: the caption comes back, the panel clears and the
    // row returns to "Not done" with the notice.
    f.page->SpeedButton5->click();
    f.page->SpeedButton6->click();
    EXPECT_EQ(f.page->SpeedButton5->text(), QStringLiteral("Pause"));
    EXPECT_EQ(f.panel0.last(), QString());
    EXPECT_FALSE(f.player.IsOpen());
    QTest::qWait(50);
    EXPECT_EQ(f.status(1), QStringLiteral("Not done"));
    EXPECT_LT(Rms(monitor.listen(400)), 200);
}

TEST(CDPlayback, TrackEndsWithANoticeAndALateNoticeResetsItsOwnRow)
{
    REQUIRE_SOUND();
    CDFixture f({{40}, {40}, {60}});
    QSignalSpy notices(&f.player, &TCDPlayer::Notify);

    // No row selected: track 1. A new play replaces it before the first
    // notice is handled; that notice resets row 1 only.
    f.page->SpeedButton4->click();
    EXPECT_EQ(f.panel0.last(), QStringLiteral("Playing Track1"));
    EXPECT_EQ(f.status(0), QStringLiteral("Playing"));
    f.select(2);
    f.page->SpeedButton4->click();
    EXPECT_EQ(f.status(2), QStringLiteral("Playing"));
    QTest::qWait(20);
    EXPECT_EQ(f.status(0), QStringLiteral("Not done"));
    EXPECT_EQ(f.status(2), QStringLiteral("Playing"));
    EXPECT_EQ(f.panel0.last(), QStringLiteral("Playing Track3"));

    // The last track (0.8 s) plays to the end of the disc and its notice
    // clears the row and the panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == 2; }, 8000));
    EXPECT_TRUE(notices[1][1].toBool());
    EXPECT_EQ(f.status(2), QStringLiteral("Not done"));
    EXPECT_EQ(f.panel0.last(), QString());
    EXPECT_FALSE(f.page->SpeedButton4->isChecked());

    // Replaying the same track: the replaced play's notice must not reset it.
    f.page->SpeedButton4->click();
    f.page->SpeedButton4->click();
    QTest::qWait(20);
    EXPECT_EQ(f.status(2), QStringLiteral("Playing"));
    f.page->SpeedButton6->click();
    QTest::qWait(20);
    EXPECT_EQ(f.status(2), QStringLiteral("Not done"));
}

// While a track plays and no rip runs, the line under the list shows it
// with its position and length, as the converter page's strip shows a file:
// its pause and stop are the page's own, a jump keeps the play going, and
// the rip's progress takes the line back when the play is over.
TEST(CDPlayback, TheLineUnderTheListShowsTheTrackAndItsTimesAndJumps)
{
    REQUIRE_SOUND();
    CDFixture f({{150}, {600}, {150}});
    TCDRipperPage *page = f.page.get();
    TNowPlayingStrip *strip = page->NowPlayingStrip;
    EXPECT_TRUE(page->GroupBox15->isVisibleTo(page));
    EXPECT_FALSE(strip->isVisibleTo(page));
    QSignalSpy notices(&f.player, &TCDPlayer::Notify);
    f.select(1);
    page->SpeedButton4->click();
    EXPECT_TRUE(strip->isVisibleTo(page));
    EXPECT_FALSE(page->GroupBox15->isVisibleTo(page));
    EXPECT_EQ(strip->TitleText(), QStringLiteral("Playing: Track 2"));
    // Track 2 is 600 sectors: 8 seconds.
    EXPECT_TRUE(strip->LabelTime->text().endsWith(QStringLiteral(" / 0:08"))) << strip->LabelTime->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->LabelTime->text() == QStringLiteral("0:01 / 0:08"); }, 5000))
        << strip->LabelTime->text().toStdString();
    // With KESTRIX_SCREENSHOT_DIR set, a picture of the page while the track plays.
    if (const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR"); !shots.isEmpty()) {
        page->resize(719, 420);
        page->show();
        QTest::qWait(100);
        EXPECT_TRUE(page->grab().save(shots + QStringLiteral("/cd-playing.png")));
    }

    // The strip's pause is the page's: the button there offers to resume.
    strip->ButtonPause->click();
    EXPECT_EQ(f.player.Mode(), mpPaused);
    EXPECT_EQ(page->SpeedButton5->text(), QStringLiteral("Resume"));
    EXPECT_EQ(strip->TitleText(), QStringLiteral("Paused: Track 2"));
    const qint64 held = f.player.PositionMs();
    Wait(400);
    EXPECT_EQ(f.player.PositionMs(), held);
    strip->ButtonPause->click();
    EXPECT_EQ(f.player.Mode(), mpPlaying);
    EXPECT_EQ(page->SpeedButton5->text(), QStringLiteral("Pause"));

    // A jump to 0:07 goes on from there: the track ends a second later, with
    // the one notice of its play, and the line shows the progress again.
    strip->SliderPosition->setSliderPosition(7000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.player.PositionMs() >= 7000; }, 3000)) << f.player.PositionMs();
    EXPECT_TRUE(strip->LabelTime->text().startsWith(QStringLiteral("0:07")));
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == 1; }, 8000));
    EXPECT_LT(ending.elapsed(), 4500) << "the second before the jump was played, not the six after it";
    EXPECT_TRUE(notices[0][1].toBool());
    EXPECT_EQ(f.status(1), QStringLiteral("Not done"));
    EXPECT_TRUE(page->GroupBox15->isVisibleTo(page));

    // The strip's stop is the page's too; a titled track is named by it.
    page->listbox1->topLevelItem(0)->setText(TCDRipperPage::ColTitle, QStringLiteral("Intro"));
    f.select(0);
    page->SpeedButton4->click();
    EXPECT_EQ(strip->TitleText(), QStringLiteral("Playing: Track 1 – Intro"));
    strip->ButtonStop->click();
    EXPECT_FALSE(f.player.IsOpen());
    EXPECT_EQ(f.panel0.last(), QString());
    EXPECT_TRUE(page->GroupBox15->isVisibleTo(page));
    QTest::qWait(50);
    EXPECT_EQ(f.status(0), QStringLiteral("Not done"));
}

// How long the recording sounds, from its first loud 10 ms to its last.
double SoundingSeconds(const QVector<double> &s)
{
    constexpr int window = 441;
    int first = -1;
    int last = -1;
    for (int w = 0; (w + 1) * window <= s.size(); ++w) {
        if (Rms(s.mid(w * window, window)) > 1000) {
            if (first < 0)
                first = w;
            last = w;
        }
    }
    return first < 0 ? 0 : (last - first + 1) * window / 44100.0;
}

// Every sample of a track reaches the output: the sound server still holds
// the end of a track when the last byte has been handed to it, and a play
// that ends then loses up to half a second of it.
TEST(CDPlayback, EveryTrackPlaysToItsLastSample)
{
    REQUIRE_SOUND();
    CDFixture f({{150}, {75}});
    QSignalSpy notices(&f.player, &TCDPlayer::Notify);
    // Track 1 ends where track 2 begins; track 2 at the end of the disc.
    for (int track : {1, 2}) {
        Monitor monitor;
        monitor.take();
        f.select(track - 1);
        f.page->SpeedButton4->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == track; }, 15000)) << track;
        EXPECT_TRUE(notices.last()[1].toBool());
        // What reaches the monitor comes a little later.
        Wait(800);
        const QVector<double> heard = monitor.take();
        const double seconds = track == 1 ? 2.0 : 1.0;
        EXPECT_NEAR(SoundingSeconds(heard), seconds, 0.04) << "track " << track;
    }
}

TEST(FilePlayback, PlaysTheSelectedFilePausesResumesStopsAndCloses)
{
    REQUIRE_SOUND();
    ProgramDir program;
    ScriptedQuestions questions;
    questions.allowUnexpected();
    const QString wav = program.file(QStringLiteral("tone 1000.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                        QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                        QStringLiteral("16"), wav, QStringLiteral("synth"),
                                                        QStringLiteral("6"), QStringLiteral("sine"),
                                                        QStringLiteral("1000"), QStringLiteral("vol"),
                                                        QStringLiteral("0.4")}),
              0);
    auto w = std::make_unique<TFormMain>();
    QAction *play = w->toolButton(QStringLiteral("Please audio files"));
    ASSERT_TRUE(play);

    // An empty list: nothing happens.
    play->trigger();
    EXPECT_EQ(w->playback().filePlayer()->Mode(), mpNotReady);

    w->fileList().AddFile(wav, false);
    ASSERT_EQ(w->fileList().model()->rowCount(), 1);
    w->fileListView()->setCurrentIndex(w->fileList().model()->index(0, 0));
    Monitor monitor;
    w->popupItem(QStringLiteral("Play"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback().filePlayer()->Mode() == mpPlaying; }, 5000));
    EXPECT_NEAR(Frequency(monitor.hear()), 1000, 20);

    w->menuItem(QStringLiteral("Wav MP3 Converter"), QStringLiteral("Pause / Resume"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback().filePlayer()->Mode() == mpPaused; }, 3000));
    EXPECT_LT(Rms(monitor.listen(400, 600)), 200);
    w->toolButton(QStringLiteral("Pause"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback().filePlayer()->Mode() == mpPlaying; }, 3000));
    EXPECT_NEAR(Frequency(monitor.hear()), 1000, 20);

    w->popupItem(QStringLiteral("Stop"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback().filePlayer()->Mode() == mpStopped; }, 3000));
    EXPECT_LT(Rms(monitor.listen(400, 600)), 200);

    // A listed file that has gone: the current file stops and nothing plays.
    w->playback().filePlayer()->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback().filePlayer()->Mode() == mpPlaying; }, 3000));
    QFile::remove(wav);
    play->trigger();
    EXPECT_EQ(w->playback().filePlayer()->Mode(), mpNotReady);
    EXPECT_LT(Rms(monitor.listen(400, 600)), 200);

    // Closing while the file plays ends it without a word.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                        QStringLiteral("-c"), QStringLiteral("2"), wav,
                                                        QStringLiteral("synth"), QStringLiteral("6"),
                                                        QStringLiteral("sine"), QStringLiteral("1000")}),
              0);
    play->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback().filePlayer()->Mode() == mpPlaying; }, 5000));
    w->close();
    EXPECT_NE(w->playback().filePlayer()->Mode(), mpPlaying);
    EXPECT_NE(w->playback().cdPlayer()->Mode(), mpPlaying);
    EXPECT_EQ(questions.messageBoxes.size(), 0);
}
