/*
 * Tests the batch progress window: its start state, the histogram panel and its stored sizes, the
 * stop question, and the figures ShowRunFigures writes from a TBatchRun and the files in flight.
 * Each window is made on a plain owner widget. Answers to message boxes are queued on
 * ScriptedQuestions before the click that asks, and each request is recorded for checking.
 * Settings are read back from the program ini file. Some tests parse real encoder output first, to
 * fill the window as the driver would.
 */
#include "batch/batchrun.h"
#include "batch/filerun.h"
#include "batch/infofile.h"
#include "batch/outputparser.h"
#include "batch/ui/elidinglabel.h"
#include "batch/ui/progresswindow.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/settingsfiles.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Counts PaintHistogram calls instead of drawing, so tests can see when the window repaints the
// histogram.
class CountingProgress : public TFormProgress {
public:
    using TFormProgress::TFormProgress;
    void PaintHistogram() override { ++paints; }
    int paints = 0;
};

class ProgressWindow : public ::testing::Test {
protected:
    // Message boxes are answered by the script. TearDown removes it, so no later code reaches the
    // destroyed fixture member.
    void SetUp() override { SetQuestions(&questions); }
    void TearDown() override { SetQuestions(nullptr); }
    // Opens the program ini file that windows write their settings to when they close.
    IniFile ini() const { return IniFile(AppPaths::programIniFile()); }

    ProgramDir programDir;
    ScriptedQuestions questions;
    QWidget owner;
};

TEST_F(ProgressWindow, OpensInItsStartState)
{
    // Both values of the global setting, so the check box is seen to copy it.
    for (const bool deleteSource : {false, true}) {
        MP3Settings.DeleteSource = deleteSource;
        TFormProgress f(&owner);
        EXPECT_EQ(f.LabelStatus->text(), QStringLiteral("Status=0%"));
        EXPECT_EQ(f.LabelBatch->text(), QStringLiteral("Batch=0%"));
        EXPECT_EQ(f.LabelStatusCaption->text(), QStringLiteral("Current file:"));
        EXPECT_EQ(f.LabelBatchCaption->text(), QStringLiteral("All files:"));
        EXPECT_EQ(f.LabelWorking->text(), QStringLiteral("Working on file 0 of 0: \"\""));
        EXPECT_EQ(f.LabelOutput->text(), QStringLiteral("Outputformat: "));
        for (QLabel *l : {f.LabelStatusRemaining, f.LabelBatchRemaining, f.LabelBatchElapsed, f.LabelBatchEstimated, f.LabelVersion})
            EXPECT_TRUE(l->text().isEmpty());
        EXPECT_EQ(f.LabelStatusRemainingLabel->text(), QStringLiteral("Remaining time:"));
        EXPECT_EQ(f.LabelRemainingLabel->text(), QStringLiteral("Remaining time:"));
        EXPECT_EQ(f.LabelElapsedLabel->text(), QStringLiteral("Elapsed time:"));
        EXPECT_EQ(f.LabelestimatedLabel->text(), QStringLiteral("Estimated time:"));
        // The bars run to 1000, so each percent is ten steps: 50% shows as 500.
        EXPECT_EQ(f.ProgressBarStatus->maximum(), 1000);
        EXPECT_EQ(f.ProgressBarBatch->maximum(), 1000);
        EXPECT_EQ(f.ProgressBarStatus->value(), 0);
        EXPECT_TRUE(f.LabelStopWhenDone->isHidden());
        EXPECT_EQ(f.CheckBoxDelSource->text(), QStringLiteral("&Delete source file after encoding"));
        EXPECT_EQ(f.CheckBoxDelSource->isChecked(), deleteSource);
        EXPECT_EQ(f.CheckBoxShutdown->text(), QStringLiteral("Shutdown &computer when done"));
        EXPECT_FALSE(f.CheckBoxShutdown->isHidden());
        EXPECT_FALSE(f.CheckBoxShutdown->isChecked());
        EXPECT_EQ(f.ButtonTray->text(), QStringLiteral("Send to &tray"));
        // The tray button shows only where a system tray exists.
        EXPECT_EQ(f.ButtonTray->isHidden(), !QSystemTrayIcon::isSystemTrayAvailable());
        EXPECT_EQ(f.ButtonCancel->text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(f.ButtonCancel->isDefault());
        EXPECT_FALSE(f.RunFinished);
        // Histogram hidden by default: narrower, button disabled until a block arrives.
        EXPECT_TRUE(f.PanelHistogram->isHidden());
        EXPECT_TRUE(f.ImageHistogram->isHidden());
        EXPECT_FALSE(f.ButtonHistogram->isEnabled());
        EXPECT_EQ(f.ButtonHistogram->text(), QStringLiteral("Show &histogram"));
        // With the histogram hidden, the window is exactly the status panel's width.
        EXPECT_EQ(f.width(), TFormProgress::StatusPanelWidth);
    }
}

TEST_F(ProgressWindow, HistogramPanelTogglesAndTheStatusPanelKeepsItsWidth)
{
    TFormProgress f(&owner);
    f.show();
    const int narrow = f.width();
    // One row enables the button; the panel stays hidden until the button is clicked.
    f.histogramComplete({QStringLiteral(" 32 [  1] *")});
    EXPECT_TRUE(f.ButtonHistogram->isEnabled());
    f.ButtonHistogram->click();
    QApplication::processEvents();
    EXPECT_EQ(f.ButtonHistogram->text(), QStringLiteral("Hide &histogram"));
    EXPECT_FALSE(f.PanelHistogram->isHidden());
    EXPECT_FALSE(f.Splitter->handle(1)->isHidden());
    // Showing the panel widens the window by at least the panel's width instead of squeezing the
    // status panel. Hiding it again restores the narrow width exactly.
    EXPECT_GE(f.width() - narrow, TFormProgress::HistogramPanelWidth);
    EXPECT_GE(f.PanelStatus->width(), TFormProgress::StatusPanelWidth);
    EXPECT_GE(f.PanelHistogram->width(), TFormProgress::HistogramPanelWidth - 5);
    f.ButtonHistogram->click();
    QApplication::processEvents();
    EXPECT_EQ(f.ButtonHistogram->text(), QStringLiteral("Show &histogram"));
    EXPECT_TRUE(f.PanelHistogram->isHidden());
    EXPECT_EQ(f.width(), narrow);
}

// A histogram wider than the screen has room for: the window stays on the
// screen, and the status panel keeps its width.
TEST_F(ProgressWindow, TheHistogramPanelKeepsTheWindowOnTheScreen)
{
    const QRect area = owner.screen()->availableGeometry();
    // Twice the screen's width is stored for the panel; the window must still fit the available
    // area.
    WriteIniInteger(QStringLiteral("ProgressForm"), QStringLiteral("PanelHistogramWidth"), area.width() * 2);
    TFormProgress f(&owner);
    f.show();
    f.histogramComplete({QStringLiteral(" 32 [  1] *")});
    f.ButtonHistogram->click();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(f.frameGeometry())) << f.frameGeometry().width() << " on " << area.width();
    EXPECT_GE(f.PanelStatus->width(), TFormProgress::StatusPanelWidth);
    EXPECT_FALSE(f.PanelHistogram->isHidden());
}

TEST_F(ProgressWindow, SettingsAreStoredAndRestored)
{
    {
        // The end of this scope destroys the window, which writes its settings; the checks below
        // read them from the ini file.
        TFormProgress f(&owner);
        f.show();
        f.ButtonHistogram->setEnabled(true);
        f.ButtonHistogram->click();
        f.resize(803, f.height());
        QApplication::processEvents();
        // 300 pixels go to the histogram, so the stored width is checked within 10.
        f.Splitter->setSizes({500, 300});
        QApplication::processEvents();
        f.move(40, 30);
    }
    EXPECT_TRUE(ini().readBool(QStringLiteral("ProgressForm"), QStringLiteral("ShowHistogram"), false));
    const int stored = ini().readInteger(QStringLiteral("ProgressForm"), QStringLiteral("PanelHistogramWidth"), 0);
    EXPECT_NEAR(stored, 300, 10);
    EXPECT_GT(ini().readInteger(QStringLiteral("ProgressForm"), QStringLiteral("width"), 0), 700);

    // The width comes back; the place is the owner's to choose.
    TFormProgress again(&owner);
    EXPECT_EQ(again.width(), ini().readInteger(QStringLiteral("ProgressForm"), QStringLiteral("width"), 0));
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.ButtonHistogram->text(), QStringLiteral("Hide &histogram"));
    EXPECT_FALSE(again.PanelHistogram->isHidden());
    EXPECT_NEAR(again.PanelHistogram->width(), stored, 10);
    EXPECT_GE(again.PanelStatus->width(), TFormProgress::StatusPanelWidth);
}

TEST_F(ProgressWindow, TheStopQuestion)
{
    struct Case {
        const char *name;
        int answer;
        bool closes;
        bool stopWhenDone;
    };
    // mrYes stops now and closes with result mrCancel. mrNo stops when done, emitting true once
    // and showing the label. Cancel and a closed box change nothing.
    const Case cases[] = {
        {"Stop now", mrYes, true, false},
        {"When done", mrNo, false, true},
        {"Cancel", mrCancel, false, false},
        {"closed", mrNone, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFormProgress f(&owner);
        f.show();
        QList<bool> signalled;
        QObject::connect(&f, &TFormProgress::stopWhenDoneChanged, [&](bool stop) { signalled << stop; });
        // The answer is queued before the click that asks the question.
        questions.answerCustom(c.answer);
        f.ButtonCancel->click();
        ASSERT_EQ(questions.customMessages.size(), 1);
        const CustomMessageRequest q = questions.customMessages.takeLast();
        EXPECT_EQ(q.text, QStringLiteral("Do you want to stop encoding now or stop encoding when the currently processed file is done?"));
        EXPECT_EQ(q.caption, QStringLiteral("Question"));
        EXPECT_EQ(q.type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(q.captions, QStringList({QStringLiteral("Stop now"), QStringLiteral("When done")}));
        EXPECT_EQ(q.buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        EXPECT_EQ(f.isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(f.result(), mrCancel);
        }
        EXPECT_EQ(signalled, c.stopWhenDone ? QList<bool>{true} : QList<bool>{});
        EXPECT_EQ(f.LabelStopWhenDone->isHidden(), !c.stopWhenDone);
    }
}

TEST_F(ProgressWindow, WhenDoneThenCancelGoesOn)
{
    TFormProgress f(&owner);
    f.show();
    QList<bool> signalled;
    QObject::connect(&f, &TFormProgress::stopWhenDoneChanged, [&](bool stop) { signalled << stop; });
    // Two answers: When done for the close, then Cancel for Esc. While stop-when-done is on,
    // Cancel withdraws it, emits false, hides the label and leaves the window open.
    questions.answerCustom(mrNo).answerCustom(mrCancel);
    f.close();
    EXPECT_EQ(signalled, QList<bool>{true});
    EXPECT_FALSE(f.LabelStopWhenDone->isHidden());
    f.reject(); // Esc
    EXPECT_EQ(signalled, QList<bool>({true, false}));
    EXPECT_TRUE(f.LabelStopWhenDone->isHidden());
    EXPECT_TRUE(f.isVisible());
}

TEST_F(ProgressWindow, RunEndingDuringTheQuestionClosesWithCancel)
{
    // Whatever the answer, a run that ended while the question was open closes the window with
    // mrCancel once the question returns.
    for (const int answer : {int(mrYes), int(mrNo), int(mrCancel)}) {
        SCOPED_TRACE(answer);
        TFormProgress f(&owner);
        f.show();
        questions.answerCustomWith([&f, answer](const CustomMessageRequest &) {
            f.RunEnded(); // the last file's end notice arrives while the question is open
            EXPECT_TRUE(f.isVisible());
            return answer;
        });
        f.close();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), mrCancel);
    }
}

TEST_F(ProgressWindow, AFinishedRunClosesWithoutAQuestion)
{
    TFormProgress f(&owner);
    f.show();
    // RunEnded closes the window at once, with mrOk.
    f.RunEnded();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), mrOk);

    TFormProgress g(&owner);
    g.show();
    // With RunFinished set, Cancel closes the window with mrCancel and asks nothing.
    g.RunFinished = true;
    g.ButtonCancel->click();
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(g.result(), mrCancel);
    EXPECT_TRUE(questions.customMessages.isEmpty());
}

TEST_F(ProgressWindow, DeleteSourceBoxChangesTheSettingAtOnce)
{
    MP3Settings.DeleteSource = true;
    TFormProgress f(&owner);
    // Each click writes the global setting at once, not when the window closes.
    f.CheckBoxDelSource->click();
    EXPECT_FALSE(MP3Settings.DeleteSource);
    f.CheckBoxDelSource->click();
    EXPECT_TRUE(MP3Settings.DeleteSource);
}

TEST_F(ProgressWindow, MinimisingMinimisesTheWholeApplication)
{
    owner.show();
    TFormProgress f(&owner);
    f.show();
    // Minimising the window minimises its owner too.
    f.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(owner.isMinimized());
}

TEST_F(ProgressWindow, ResizeAndSplitterRepaintTheHistogram)
{
    CountingProgress f(&owner);
    f.show();
    QApplication::processEvents();
    int before = f.paints;
    f.resize(f.width() + 40, f.height() + 10);
    QApplication::processEvents();
    // GT, since one resize may paint more than once. A splitter move paints exactly once.
    EXPECT_GT(f.paints, before);
    before = f.paints;
    Q_EMIT f.Splitter->splitterMoved(300, 1);
    EXPECT_EQ(f.paints, before + 1);
    before = f.paints;
    f.histogramComplete({QStringLiteral(" 32 [  1] *")}); // image hidden: nothing to draw
    EXPECT_EQ(f.paints, before);
    f.ButtonHistogram->click();
    QApplication::processEvents();
    before = f.paints;
    // With the image shown, each completed block paints once.
    f.histogramComplete({QStringLiteral(" 32 [  1] *")});
    EXPECT_EQ(f.paints, before + 1);
}

// The run's figures on the real window, from real encoder output.
TEST_F(ProgressWindow, ShowsARealEncode)
{
    // Loaded before any output is parsed, as in the parser tests.
    LoadInfoFile(AppPaths::infoFile());
    QTemporaryDir dir;
    // An ampersand in the name must show as text in the working line, not as a shortcut mark.
    const QString wav = dir.filePath(QStringLiteral("a & b.wav"));
    ASSERT_TRUE(MakeTone(wav, 2.0));
    const ProgramRun encode = RunProgram(QStringLiteral("lame"), {QStringLiteral("-V"), QStringLiteral("2"), wav,
                                                                  dir.filePath(QStringLiteral("a.mp3"))});
    ASSERT_EQ(encode.exitCode, 0);
    TFormProgress f(&owner);
    f.setCaption(QStringLiteral("Encoding in progress"));
    f.show();
    // Two files of 1000 bytes each, starting at time 1.0. Times are in days, so 60.0 / 86400 later
    // is one minute.
    TBatchRun run(false, {{QStringLiteral("/m/"), QStringLiteral("a & b.wav"), 1000}, {QStringLiteral("/m/"), QStringLiteral("c.wav"), 1000}}, 1.0);
    BatchFile first;
    ASSERT_TRUE(run.takeNext(first));
    TFileRun file;
    file.name = first.name;
    file.bytes = first.size;
    file.ordinal = 1;
    ParseEncodeOutput(file, encode.output, true);
    FinishEncodeOutput(file);
    // One finished file out of 2000 bytes gives Batch 50% and 500 on the bar. One minute elapsed
    // gives an estimate of two minutes, with one remaining.
    ShowRunFigures(f, run, {&file}, 1.0 + 60.0 / 86400);
    f.histogramComplete(file.histogramLines);
    EXPECT_TRUE(f.LabelVersion->text().startsWith(QStringLiteral("LAME 3.100")));
    EXPECT_EQ(f.LabelWorking->text(), QStringLiteral("Working on file 1 of 2: \"a & b.wav\""));
    EXPECT_TRUE(f.LabelOutput->text().startsWith(QStringLiteral("Outputformat: 44.1 kHz j-stereo")));
    EXPECT_EQ(f.LabelStatus->text(), QStringLiteral("Status=100%"));
    EXPECT_EQ(f.ProgressBarStatus->value(), 1000);
    EXPECT_EQ(f.LabelBatch->text(), QStringLiteral("Batch=50%"));
    EXPECT_EQ(f.ProgressBarBatch->value(), 500);
    EXPECT_EQ(f.LabelBatchElapsed->text(), QStringLiteral("0:01:00"));
    EXPECT_EQ(f.LabelBatchEstimated->text(), QStringLiteral("0:02:00"));
    EXPECT_EQ(f.LabelBatchRemaining->text(), QStringLiteral("0:01:00"));
    // The encoder's own "0:00" comes in the window's one format too.
    EXPECT_EQ(f.LabelStatusRemaining->text(), QStringLiteral("0:00:00"));
    EXPECT_TRUE(f.ButtonHistogram->isEnabled());
    // The title joins the batch percent, the ordinal and count, and the caption.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("[50%] 1 of 2 - Encoding in progress"));
    // One encoder: its bar above says it all, no rows.
    EXPECT_TRUE(f.PanelJobs->isHidden());
}

// Two files in flight: a row each, and the batch counts both.
TEST_F(ProgressWindow, ShowsARowPerFileInFlight)
{
    TFormProgress f(&owner);
    f.show();
    TBatchRun run(true, {{QStringLiteral("/m/"), QStringLiteral("one.mp3"), 1000},
                         {QStringLiteral("/m/"), QStringLiteral("two.mp3"), 3000}}, 1.0);
    BatchFile a, b;
    ASSERT_TRUE(run.takeNext(a));
    ASSERT_TRUE(run.takeNext(b));
    TFileRun one, two;
    one.name = a.name;
    one.bytes = a.size;
    one.ordinal = 1;
    // Percents are set directly, with no output parsed.
    one.percent = 50;
    one.startTime = 1.0;
    two.name = b.name;
    two.bytes = b.size;
    two.ordinal = 2;
    two.percent = 10;
    // Ten seconds after the first file's start time.
    ShowRunFigures(f, run, {&one, &two}, 1.0 + 10.0 / 86400);
    ASSERT_FALSE(f.PanelJobs->isHidden());
    const QList<QProgressBar *> bars = f.PanelJobs->findChildren<QProgressBar *>();
    ASSERT_EQ(bars.size(), 2);
    // 50% and 10% become 500 and 100 on the 1000-step bars.
    EXPECT_EQ(bars[0]->value(), 500);
    EXPECT_EQ(bars[1]->value(), 100);
    // 500 + 300 of 4000 bytes.
    EXPECT_EQ(f.LabelBatch->text(), QStringLiteral("Batch=20%"));
    // The working line names the newest file in flight.
    EXPECT_EQ(f.LabelWorking->text(), QStringLiteral("Working on file 2 of 2: \"two.mp3\""));
    // The oldest file's figures, at its own pace: half done in 10 s.
    EXPECT_EQ(f.LabelStatus->text(), QStringLiteral("Status=50%"));
    EXPECT_EQ(f.LabelStatusRemaining->text(), QStringLiteral("0:00:10"));
    // The rows keep their own figures.
    const QList<QLabel *> rowTexts = f.PanelJobs->findChildren<QLabel *>();
    QStringList percents;
    for (const QLabel *l : rowTexts)
        if (l->text().endsWith(u'%'))
            percents << l->text();
    EXPECT_EQ(percents, (QStringList{QStringLiteral("50%"), QStringLiteral("10%")}));
    // With one file left in flight, the rows go away.
    ShowRunFigures(f, run, {&two}, 1.0 + 20.0 / 86400);
    EXPECT_TRUE(f.PanelJobs->isHidden());
}

// Names and option lists longer than the window end in an ellipsis, the
// whole text in the tool tip; the window does not grow for them.
TEST_F(ProgressWindow, LongTextsEndInAnEllipsisWithTheWholeTextAsToolTip)
{
    TFormProgress f(&owner);
    f.show();
    QApplication::processEvents();
    // Width taken after showing; the long texts set below must not widen the window.
    const int width = f.width();
    const QString format = QStringLiteral("Outputformat: 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3 "
                                          "with a few more words than the window has room for");
    const QString working = QStringLiteral("Working on file 1 of 2: \"%1 - the end.wav\"").arg(QString(80, u'x'));
    f.setOutput(format);
    f.setWorking(working);
    f.setVersion(QStringLiteral("LAME 3.100"));
    QApplication::processEvents();
    EXPECT_EQ(f.width(), width);

    // qobject_cast yields null unless these labels are TElidingLabel, which the ASSERT checks
    // before use.
    auto *output = qobject_cast<TElidingLabel *>(f.LabelOutput);
    auto *name = qobject_cast<TElidingLabel *>(f.LabelWorking);
    auto *version = qobject_cast<TElidingLabel *>(f.LabelVersion);
    ASSERT_TRUE(output && name && version);
    EXPECT_EQ(output->text(), format);
    EXPECT_TRUE(output->isElided());
    // The output line is cut at its end, with U+2026 as the ellipsis, and the shown text fits the
    // label's content width.
    EXPECT_TRUE(output->shownText().endsWith(QChar(0x2026))) << output->shownText().toStdString();
    EXPECT_LE(output->fontMetrics().horizontalAdvance(output->shownText()), output->contentsRect().width());
    // A name keeps its start and its end.
    EXPECT_TRUE(name->shownText().startsWith(QStringLiteral("Working on file 1 of 2"))) << name->shownText().toStdString();
    EXPECT_TRUE(name->shownText().endsWith(QStringLiteral("the end.wav\""))) << name->shownText().toStdString();
    EXPECT_TRUE(name->shownText().contains(QChar(0x2026)));
    EXPECT_FALSE(version->isElided());

    // A tool tip event at a point inside the label shows the whole text.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), output->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(output, &help);
    EXPECT_EQ(QToolTip::text(), format);
    QToolTip::hideText();

    // Room enough: the whole text.
    f.resize(2000, f.height());
    QApplication::processEvents();
    EXPECT_FALSE(output->isElided());
    EXPECT_EQ(output->shownText(), format);
}

// The window is as tall as its contents: no empty band above the check
// boxes; rows of files in flight make it taller, and it shrinks back.
TEST_F(ProgressWindow, FitsItsContentsAndGrowsForRowsOfJobs)
{
    TFormProgress f(&owner);
    f.show();
    QApplication::processEvents();
    const int start = f.height();
    // Converts widget edges to window coordinates, for checking gaps and order.
    const auto bottom = [&f](QWidget *w) { return w->mapTo(&f, QPoint(0, w->height())).y(); };
    const auto top = [&f](QWidget *w) { return w->mapTo(&f, QPoint(0, 0)).y(); };
    // The gap above the check boxes is at most two label heights.
    EXPECT_LE(top(f.CheckBoxDelSource) - bottom(f.LabelOutput), 2 * f.LabelOutput->height());
    EXPECT_LE(bottom(f.ButtonCancel), start) << "the buttons are in the window";
    // The bars take the width; their percentages need little.
    for (QLabel *percent : {f.LabelStatus, f.LabelBatch})
        EXPECT_LT(percent->width(), 2 * percent->fontMetrics().horizontalAdvance(QStringLiteral("Status=100%")));

    TBatchRun run(false, {{QStringLiteral("/m/"), QStringLiteral("1.wav"), 100}, {QStringLiteral("/m/"), QStringLiteral("2.wav"), 100},
                          {QStringLiteral("/m/"), QStringLiteral("3.wav"), 100}}, 1.0);
    // Three files with no percent set; only the number of rows matters here.
    TFileRun files[3];
    std::vector<const TFileRun *> inFlight;
    for (int i = 0; i < 3; ++i) {
        files[i].name = QStringLiteral("%1.wav").arg(i + 1);
        files[i].ordinal = i + 1;
        inFlight.push_back(&files[i]);
    }
    ShowRunFigures(f, run, inFlight, 1.0);
    QApplication::processEvents();
    EXPECT_GT(f.height(), start);
    const QList<QProgressBar *> bars = f.PanelJobs->findChildren<QProgressBar *>();
    ASSERT_EQ(bars.size(), 3);
    // The rows sit above the output line, and the output line stays above the check boxes.
    EXPECT_LE(bottom(bars.last()), top(f.LabelOutput));
    EXPECT_LE(bottom(f.LabelOutput), top(f.CheckBoxDelSource));

    ShowRunFigures(f, run, {&files[2]}, 1.0);
    QApplication::processEvents();
    // With one file in flight, the rows hide and the height returns exactly to its start.
    EXPECT_EQ(f.height(), start);
}

} // namespace
