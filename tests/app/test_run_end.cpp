// The end of an encode run in the main window: the log question and the log
// window, the log file, "Last &Log", the countdown before a shutdown and the
// request that reaches logind, with the real encoder and a stand-in logind.
#include "app/batchruncontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/batchdriver.h"
#include "batch/filerun.h"
#include "batch/ui/histogram.h"
#include "batch/ui/logwindow.h"
#include "batch/ui/progresswindow.h"
#include "batch/ui/runsummarywindow.h"
#include "batch/ui/shutdownwindow.h"
#include "platform/logind.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/settingsfiles.h"
#include "settings/utilfuncs.h"
#include "support/fakelogind.h"
#include "support/foldersnapshot.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/smallfs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace std::chrono_literals;

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// Calls `step` every few milliseconds while the object lives, also inside
// the modal loops of the run.
class Poller {
public:
    explicit Poller(std::function<void()> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(step));
        m_timer.start(2);
    }

private:
    QTimer m_timer;
};

template <class T> T *openModal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }

// The window that sums up the run, when it shows.
TFormRunSummary *shownSummary(const QWidget &owner)
{
    for (TFormRunSummary *w : owner.findChildren<TFormRunSummary *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

class RunEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldInterval = TFormShutdown::DefaultInterval;
        TFormShutdown::DefaultInterval = 5ms;
        window = std::make_unique<TFormMain>();
        window->show();
        GlobalVars.Jobs = 1;
        QDir().mkpath(dir.file(S("in")));
    }
    void TearDown() override
    {
        window.reset();
        TFormShutdown::DefaultInterval = m_oldInterval;
        SetPowerActions(nullptr);
    }

    QString tone(const QString &name, double seconds)
    {
        const QString path = dir.file(S("in/") + name);
        EXPECT_TRUE(MakeTone(path, seconds)) << "sox failed";
        window->fileList().AddFile(path, false);
        return path;
    }
    // Not audio at all: the encoder refuses it and the file fails.
    QString broken(const QString &name)
    {
        const QString path = dir.write(S("in/") + name, QByteArray("this is no wave file\n").repeated(50));
        window->fileList().AddFile(path, false);
        return path;
    }
    static QString logText() { return GlobalVars.LogLines.join(QLatin1Char('\n')); }

    ProgramDir dir;
    ScriptedQuestions questions;
    std::unique_ptr<TFormMain> window;

private:
    std::chrono::milliseconds m_oldInterval{};
};

// The log window that is open: what it shows, then `act` on it; closes it
// with OK unless `act` closed it.
void onLogWindow(QStringList *shown, const std::function<void(TFormLog &)> &act = {})
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, shown, act] {
        TFormLog *log = openModal<TFormLog>();
        if (!log)
            return;
        timer->stop();
        timer->deleteLater();
        *shown = log->lines();
        if (act)
            act(*log);
        if (log->isVisible())
            log->ButtonOK->click();
    });
    timer->start(2);
}

// The question after a run in which bad.wav alone failed: it names the
// file and why, and where the log was saved.
QString errorQuestion()
{
    return S("One file was not converted:\n\n    bad.wav: it is not a WAV file (no RIFF/WAVE header)\n\n"
             "The log with the details is saved as \"%1\".\nDo you want to view the log?")
        .arg(AppPaths::logFile());
}

TEST_F(RunEnd, LogDeletedInTheLogWindowLeavesAnEmptyLogFile)
{
    // The log of an earlier run is on disk.
    WriteTextLines(AppPaths::logFile(), {S("earlier run")});
    tone(S("good.wav"), 1);
    const QString bad = broken(S("bad.wav"));

    QStringList shown;
    QString deletedWhileOpen;
    questions.answerMessageBoxWith([&](const MessageBoxRequest &) {
        onLogWindow(&shown, [&](TFormLog &log) {
            log.ButtonDelete->click();
            deletedWhileOpen = QFile::exists(AppPaths::logFile()) ? S("still there") : S("deleted");
            EXPECT_TRUE(log.MemoLog->toPlainText().isEmpty());
            EXPECT_FALSE(log.ButtonSave->isEnabled());
        });
        return IDYES;
    });
    questions.answerCustom(mrYes); // "Really delete log file?"
    window->batchRun().EncodeCommand();

    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, errorQuestion());
    ASSERT_EQ(questions.customMessages.size(), 1);
    EXPECT_EQ(questions.customMessages[0].text, S("Really delete log file?"));
    // The window showed this run's log, with the failed file in it.
    EXPECT_TRUE(shown.join('\n').contains(QFileInfo(bad).fileName())) << shown.join('\n').toStdString();
    EXPECT_FALSE(shown.join('\n').contains(S("earlier run")));
    EXPECT_EQ(deletedWhileOpen, S("deleted"));
    // The run's end writes the emptied log.
    EXPECT_TRUE(GlobalVars.LogLines.isEmpty());
    ASSERT_TRUE(QFile::exists(AppPaths::logFile()));
    EXPECT_EQ(QFileInfo(AppPaths::logFile()).size(), 0);
    EXPECT_FALSE(window->ActionViewLog->isEnabled());
    EXPECT_FALSE(window->batchRun().progressWindow());
}

TEST_F(RunEnd, AnsweringNoKeepsTheRunsLogFileAndLastLogShowsTheRun)
{
    WriteTextLines(AppPaths::logFile(), {S("earlier run")});
    const QString bad = broken(S("bad.wav"));

    questions.answerMessageBox(IDNO);
    window->batchRun().EncodeCommand();

    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, errorQuestion());
    // Saved before the question, which names it: there whatever the answer.
    EXPECT_EQ(ReadTextLines(AppPaths::logFile()), GlobalVars.LogLines);
    EXPECT_TRUE(logText().contains(QFileInfo(bad).fileName()));
    EXPECT_FALSE(logText().contains(S("earlier run")));

    // "Last &Log" shows the run's log.
    ASSERT_TRUE(window->ActionViewLog->isEnabled());
    QStringList shown;
    onLogWindow(&shown);
    window->ActionViewLog->trigger();
    EXPECT_EQ(shown, GlobalVars.LogLines);
    EXPECT_TRUE(shown.join('\n').contains(QFileInfo(bad).fileName()));
}

TEST_F(RunEnd, LastLogFollowsTheLog)
{
    GlobalVars.LogLines.clear();
    window->ActionListUpdate();
    EXPECT_FALSE(window->ActionViewLog->isEnabled());

    const QString good = tone(S("good.wav"), 1);
    window->batchRun().EncodeCommand();
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    EXPECT_TRUE(QFile::exists(dir.file(S("in/good.mp3"))));
    ASSERT_TRUE(window->ActionViewLog->isEnabled());
    // Written whole at the end of a clean run.
    EXPECT_EQ(ReadTextLines(AppPaths::logFile()), GlobalVars.LogLines);

    // Deleting the log from the log window leaves nothing to show.
    QStringList shown;
    onLogWindow(&shown, [](TFormLog &log) { log.ButtonDelete->click(); });
    questions.answerCustom(mrYes);
    window->ActionViewLog->trigger();
    EXPECT_TRUE(shown.join('\n').contains(QFileInfo(good).fileName()));
    EXPECT_FALSE(QFile::exists(AppPaths::logFile()));
    EXPECT_FALSE(window->ActionViewLog->isEnabled());
}

// A clean run whose log the disk has no room for: the message names the log,
// and the earlier log stays whole. (The emptied list takes no room and is
// written.) The conversion itself, in another folder, is done.
TEST_F(RunEnd, ALogOntoAFullDiskKeepsTheEarlierOne)
{
    SmallFileSystem fs;
    SKIP_UNLESS_MOUNTED(fs);
    AppPaths::init(fs.file(S("kestrix")), QString());
    WriteTextLines(AppPaths::logFile(), {S("earlier run")});
    WriteTextLines(AppPaths::listFile(), {});
    tone(S("good.wav"), 1);
    fs.fill();
    const std::string before = FolderSnapshot(fs.path());

    questions.allowUnexpected(); // each refused save is reported in a box with one button
    window->batchRun().EncodeCommand();
    EXPECT_TRUE(QFile::exists(dir.file(S("in/good.mp3"))));
    QStringList texts;
    for (const MessageBoxRequest &box : std::as_const(questions.messageBoxes))
        texts << box.text;
    EXPECT_TRUE(texts.contains(S("Unable to write to ") + AppPaths::logFile())) << texts.join('\n').toStdString();
    for (const QString &text : std::as_const(texts))
        EXPECT_TRUE(text.startsWith(S("Unable to write to "))) << text.toStdString();
    EXPECT_EQ(FolderSnapshot(fs.path()), before);
}

// Runs with "Shutdown computer when done" ticked, against a stand-in logind.
class RunEndShutdown : public RunEnd {
protected:
    void SetUp() override
    {
        RunEnd::SetUp();
        ASSERT_TRUE(logind.error().isEmpty()) << logind.error().toStdString();
        actions = std::make_unique<LogindPowerActions>(logind.client(), [this] { ++closed; });
        SetPowerActions(actions.get());
        GlobalVars.ShutdownFlag = scReboot;
    }

    enum class Countdown { RunOut, Cancel };
    enum class During { Nothing, StopNow, WhenDone };

    // Encodes the list with the box ticked as soon as the progress window is
    // up; records what happened on the way.
    void run(Countdown countdown, During during = During::Nothing)
    {
        Poller poll([&, this] {
            if (TFormProgress *progress = window->batchRun().progressWindow()) {
                if (!progress->CheckBoxShutdown->isChecked() && !progress->RunFinished) {
                    progress->CheckBoxShutdown->setChecked(true);
                    heldDuringRun = !logind.released();
                    if (during != During::Nothing) {
                        questions.answerCustom(during == During::StopNow ? mrYes : mrNo); // "Stop now", "When done"
                        progress->close();
                    }
                }
            }
            if (TFormShutdown *shutdown = openModal<TFormShutdown>()) {
                if (!countdownSeen) {
                    countdownSeen = true;
                    startedAt = shutdown->SecondsLeft;
                    callsBeforeEnd = logind.takeCalls();
                    QObject::connect(shutdown, &QDialog::finished, shutdown, [this, shutdown](int result) {
                        lastText = shutdown->LabelTimeOut->text();
                        countdownResult = result;
                    });
                }
                if (countdown == Countdown::Cancel)
                    shutdown->ButtonCancel->click();
            }
        });
        window->batchRun().EncodeCommand();
    }

    FakeLogind logind;
    std::unique_ptr<LogindPowerActions> actions;
    int closed = 0;
    bool heldDuringRun = false;
    bool countdownSeen = false;
    int startedAt = -1;
    QString lastText;
    int countdownResult = -1;
    QStringList callsBeforeEnd;
};

const QString Inhibit = S("Inhibit(sleep:idle,Kestrix,Kestrix is converting,block)");

TEST_F(RunEndShutdown, CountdownRunsOutAndTheChosenRequestReachesLogind)
{
    const struct {
        quint8 flag;
        QStringList expected;
        int closes;
    } cases[] = {
        {scReboot, {S("Reboot(true)")}, 0},
        {scPowerOff, {S("PowerOff(true)")}, 0},
        {scSuspend, {S("Suspend(true)")}, 0},
        {scLogOff, {S("GetSessionByPID"), S("Terminate@") + FakeLogindSessionPath}, 0},
        {scCloseProgram, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.flag));
        GlobalVars.ShutdownFlag = c.flag;
        closed = 0;
        countdownSeen = false;
        lastText.clear();
        countdownResult = -1;
        tone(S("song.wav"), 8);
        run(Countdown::RunOut);
        EXPECT_TRUE(QFile::remove(dir.file(S("in/song.mp3"))));
        EXPECT_TRUE(questions.messageBoxes.isEmpty());
        EXPECT_TRUE(heldDuringRun);
        ASSERT_TRUE(countdownSeen);
        // The inhibitor was taken for the run and let go before the countdown.
        EXPECT_EQ(callsBeforeEnd, QStringList{Inhibit});
        EXPECT_GE(startedAt, 29);
        EXPECT_EQ(lastText, S("Time left: 0"));
        EXPECT_EQ(countdownResult, QDialog::Accepted);
        EXPECT_EQ(logind.takeCalls(), c.expected);
        EXPECT_EQ(closed, c.closes);
        EXPECT_TRUE(logind.released());
        // The computer or the program goes: no summary waits for anybody.
        EXPECT_EQ(shownSummary(*window), nullptr);
        EXPECT_FALSE(window->batchRun().busy());
    }
}

// "Close program" at the end of the countdown, with the close that the
// program itself installs (the main window's): the window closes without a
// question about the run, which is over, and the program's event loop ends.
TEST_F(RunEndShutdown, CloseProgramReallyEndsTheProgram)
{
    GlobalVars.ShutdownFlag = scCloseProgram;
    LogindPowerActions program(logind.client(), [this] { window->close(); });
    SetPowerActions(&program);
    tone(S("song.wav"), 4);
    bool lastWindowClosed = false;
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, window.get(), [&] { lastWindowClosed = true; });
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [this] { run(Countdown::RunOut); });
    start.start(0);
    // A program that waits for ever fails the test instead.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    watchdog.start(60s);
    const int status = QApplication::exec();
    watchdog.stop();
    EXPECT_FALSE(timedOut) << "the program did not end";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(countdownSeen);
    EXPECT_EQ(countdownResult, QDialog::Accepted);
    EXPECT_TRUE(questions.messageBoxes.isEmpty()) << questions.messageBoxes.value(0).text.toStdString();
    EXPECT_TRUE(lastWindowClosed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->batchRun().busy());
    EXPECT_EQ(shownSummary(*window), nullptr);
    EXPECT_TRUE(QFile::exists(dir.file(S("in/song.mp3"))));
    EXPECT_EQ(ReadTextLines(AppPaths::logFile()), GlobalVars.LogLines);
    EXPECT_EQ(callsBeforeEnd, QStringList{Inhibit});
    EXPECT_TRUE(logind.takeCalls().isEmpty());
}

TEST_F(RunEndShutdown, CancelInTheCountdownSendsNothing)
{
    tone(S("song.wav"), 8);
    run(Countdown::Cancel);
    EXPECT_TRUE(countdownSeen);
    EXPECT_EQ(countdownResult, QDialog::Rejected);
    EXPECT_NE(lastText, S("Time left: 0"));
    EXPECT_EQ(callsBeforeEnd, QStringList{Inhibit});
    EXPECT_TRUE(logind.takeCalls().isEmpty());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(logind.released());
    // Somebody is there: the run's summary follows.
    TFormRunSummary *summary = shownSummary(*window);
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->LabelSummary->text().startsWith(S("1 file converted in "))) << summary->LabelSummary->text().toStdString();
}

TEST_F(RunEndShutdown, StopNowOffersNoShutdown)
{
    const QString song = tone(S("song.wav"), 60);
    run(Countdown::RunOut, During::StopNow);
    ASSERT_EQ(questions.customMessages.size(), 1);
    EXPECT_EQ(questions.customMessages[0].captions, (QStringList{S("Stop now"), S("When done")}));
    EXPECT_TRUE(heldDuringRun);
    EXPECT_FALSE(countdownSeen);
    EXPECT_EQ(logind.takeCalls(), QStringList{Inhibit});
    EXPECT_TRUE(logind.released());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(QFile::exists(song));
}

// "When done" ends the run after the current file; the run counts as ended,
// not cancelled, so the countdown follows.
TEST_F(RunEndShutdown, WhenDoneStillShutsDown)
{
    tone(S("first.wav"), 8);
    const QString second = tone(S("second.wav"), 8);
    run(Countdown::RunOut, During::WhenDone);
    ASSERT_EQ(questions.customMessages.size(), 1);
    EXPECT_TRUE(QFile::exists(dir.file(S("in/first.mp3"))));
    EXPECT_FALSE(QFile::exists(dir.file(S("in/second.mp3"))));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(countdownSeen);
    EXPECT_EQ(callsBeforeEnd, QStringList{Inhibit});
    EXPECT_EQ(logind.takeCalls(), QStringList{S("Reboot(true)")});
}

TEST_F(RunEndShutdown, AFailedFileOffersNoShutdown)
{
    tone(S("song.wav"), 4);
    broken(S("bad.wav"));
    questions.answerMessageBox(IDNO);
    run(Countdown::RunOut);
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, errorQuestion());
    EXPECT_TRUE(heldDuringRun);
    EXPECT_FALSE(countdownSeen);
    EXPECT_EQ(logind.takeCalls(), QStringList{Inhibit});
    EXPECT_TRUE(logind.released());
    EXPECT_EQ(closed, 0);
}

// Three-digit labels under the narrow bars of a full VBR histogram in the
// panel's default width stay apart: each label, drawn alone, looks the same
// in the full chart, so no neighbour paints over it.
TEST(HistogramLabels, NeighbouringLabelsDoNotRunTogether)
{
    const QStringList rates = {S(" 32"), S(" 40"), S(" 48"), S(" 56"), S(" 64"), S(" 80"), S(" 96"),
                               S("112"), S("128"), S("160"), S("192"), S("224"), S("256"), S("320")};
    const auto chart = [&](const QSize &size, int only) {
        QStringList lines;
        for (int i = 0; i < rates.size(); ++i)
            lines << (only < 0 || only == i ? rates[i] : S("   ")) + S(" [  10] %%%%%");
        const double bar = double(size.width()) / double(lines.size());
        return PaintHistogramImage(size, lines, 0x7BC7EF, 0xE4F6FE, HistogramLabelFont(bar));
    };
    for (const int width : {223, 180, 300}) {
        SCOPED_TRACE(width);
        const QSize size(width, 354);
        const QImage full = chart(size, -1);
        ASSERT_FALSE(full.isNull());
        int axis = size.height() - 1;
        while (axis > 0 && full.pixel(0, axis) != qRgb(0, 0, 0))
            --axis;
        ASSERT_GT(axis, size.height() / 2);
        const QRgb face = full.pixel(0, size.height() - 1);
        for (int i = 0; i < rates.size(); ++i) {
            const QImage alone = chart(size, i);
            int differing = 0, ink = 0;
            for (int x = 0; x < width; ++x)
                for (int y = axis + 1; y < size.height(); ++y)
                    if (alone.pixel(x, y) != face) {
                        ++ink;
                        differing += full.pixel(x, y) != alone.pixel(x, y);
                    }
            EXPECT_GT(ink, 0) << rates[i].toStdString();
            EXPECT_EQ(differing, 0) << "label " << rates[i].toStdString() << " is painted over";
        }
        // Still legible digits.
        EXPECT_GE(HistogramLabelFont(double(width) / double(rates.size())).pixelSize(), 6);
    }
}

// The progress window with a histogram of a real VBR encode, saved for a look
// under a real display: KESTRIX_SCREENSHOT_DIR names the folder.
TEST_F(RunEnd, ProgressWindowWithVbrHistogramScreenshot)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
    const QString music = dir.file(S("in/music.wav"));
    const QString tonal = dir.file(S("tonal.wav"));
    const QString noisy = dir.file(S("noisy.wav"));
    const QStringList format = {S("-r"), S("44100"), S("-c"), S("2"), S("-b"), S("16")};
    // Alike channels (mid/side frames at low bitrates), then unlike ones
    // (left/right frames at high bitrates), so that bars of both kinds show.
    ASSERT_TRUE(RunSox(QStringList{S("-n")} + format
                       + QStringList{tonal, S("synth"), S("20"), S("sine"), S("200-6000"), S("sine"), S("200-6000"),
                                     S("tremolo"), S("0.7"), S("80")}));
    ASSERT_TRUE(RunSox(QStringList{S("-n")} + format
                       + QStringList{noisy, S("synth"), S("20"), S("sine"), S("100-8000"), S("pinknoise"),
                                     S("tremolo"), S("0.5"), S("90"), S("remix"), S("1,2v0.3"), S("2,1v0.6")}));
    ASSERT_TRUE(RunSox({tonal, noisy, music}));
    window->fileList().AddFile(music, false);
    MP3Settings.VbrEnabled = true;
    MP3Settings.VbrQuality = 2;
    MP3Settings.Bitrate = 32;
    WriteIniBool(S("ProgressForm"), S("ShowHistogram"), true);

    QImage shot;
    Poller poll([&] {
        TFormProgress *progress = window->batchRun().progressWindow();
        const std::vector<const TFileRun *> files = window->batchRun().driver().filesInFlight();
        if (!progress || !shot.isNull() || files.empty() || files.front()->histogramLines.size() < 2
            || progress->RunFinished)
            return;
        // Far enough into the file for bars of both kinds.
        if (progress->ImageHistogram->pixmap().isNull() || !progress->ButtonHistogram->isEnabled()
            || !files.front()->histogramLines.join(QString()).contains(QLatin1Char('%')))
            return;
        shot = progress->grab().toImage();
        questions.answerCustom(mrYes);
        progress->close();
    });
    window->batchRun().EncodeCommand();
    ASSERT_FALSE(shot.isNull()) << "no histogram arrived";
    QDir().mkpath(shots);
    EXPECT_TRUE(shot.save(QDir(shots).filePath(S("progress-histogram.png"))));
}

} // namespace
