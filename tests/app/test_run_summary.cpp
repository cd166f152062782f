// The window at the end of a conversion or a rip: what it says, when it
// shows and when not (failures, a run nobody watches, "Do not show again"
// kept in kestrix.ini), and its buttons, with the real encoder and real rips
// of generated disc images.
#include "app/batchruncontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/runendsummary.h"
#include "batch/ui/logwindow.h"
#include "batch/ui/runsummarywindow.h"
#include "cd/ui/ripperpage.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/settingsfiles.h"
#include "support/lamefixtures.h"
#include "support/ripperpagefixture.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Lets googletest print a QString in a failed expectation as quoted text, so a mismatch in the
// summary or window texts below shows both strings readably.
void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Turns a UTF-8 literal into a QString, so the expected texts in the tests can be written as plain
// literals.
QString S(const char *text) { return QString::fromUtf8(text); }

// Receives what the desktop would be asked to open, in place of a file manager.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    // From here until destruction, any request to open a file: URL goes to open() below and not to
    // the desktop, so clicking "Open folder" can be checked without starting a file manager.
    OpenRecorder() { QDesktopServices::setUrlHandler(S("file"), this, "open"); }
    // The handler is global to the application: without unsetting it, later tests would keep
    // sending file URLs to an object that no longer exists.
    ~OpenRecorder() override { QDesktopServices::unsetUrlHandler(S("file")); }
    QList<QUrl> opened;
public Q_SLOTS:
    // Called by name through the "open" string given to setUrlHandler, so it must stay a slot
    // taking a const QUrl reference.
    void open(const QUrl &url) { opened << url; }
};

// The summary window `owner` shows now, if any (a closed one lingers until
// its deletion comes round).
TFormRunSummary *shownSummary(const QWidget &owner)
{
    // findChildren searches the whole tree under `owner`; the isVisible check skips closed windows
    // that have not been deleted yet, so the result is the first window still on screen or null.
    for (TFormRunSummary *w : owner.findChildren<TFormRunSummary *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

// The log window once it opens: its lines, then it is closed.
void recordLogWindow(QStringList *shown)
{
    // The log window opens modally inside the click that shows it, and that click does not return
    // until the window closes, so a heap timer with no parent polls from inside that modal loop
    // and deletes itself once it has done its work.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, shown] {
        // Any other modal widget, such as a question, is ignored and polling goes on until the log
        // window itself is the active modal one.
        auto *log = qobject_cast<TFormLog *>(QApplication::activeModalWidget());
        if (!log)
            return;
        // Stopped before deleteLater so no second tick runs while the deletion is still pending.
        timer->stop();
        timer->deleteLater();
        *shown = log->lines();
        // OK ends the log window's modal loop, which lets the test's click return with `shown`
        // filled in.
        log->ButtonOK->click();
    });
    timer->start(5);
}

// Builds a conversion summary with `elapsed` as a fraction of a day: 72 seconds gives 72/86400 ≈
// 0.000833, shown as 0:01:12. A negative `seconds` stores -1, and the text then has no time at
// all, as in "4 files converted".
RunEndSummary conversion(RunEndSummary::Kind kind, int done, int failed, int skipped, int stopped, int seconds)
{
    RunEndSummary s;
    s.kind = kind;
    s.done = done;
    s.failed = failed;
    s.skipped = skipped;
    s.stopped = stopped;
    s.elapsed = seconds < 0 ? -1 : double(seconds) / 86400.0;
    return s;
}

// The `kept` count goes into the `skipped` field; for a rip that field is reported as "kept
// (already there)".
RunEndSummary rip(int done, int accurate, int mismatched, int notInDatabase, int failed = 0, int kept = 0,
                  int stopped = 0)
{
    RunEndSummary s;
    s.kind = RunEndSummary::Kind::Rip;
    s.done = done;
    s.accurate = accurate;
    s.mismatched = mismatched;
    s.notInDatabase = notInDatabase;
    s.failed = failed;
    s.skipped = kept;
    s.stopped = stopped;
    return s;
}

// Each case pins the exact sentence: zero counts other than the first are left out, a count of one
// takes "file" or "track", and 3725 seconds, which is 1 h 2 min 5 s, reads 1:02:05.
TEST(RunSummaryText, ConversionsAndRips)
{
    using K = RunEndSummary::Kind;
    const struct {
        RunEndSummary summary;
        const char *text;
        const char *title;
    } cases[] = {
        {conversion(K::Encode, 8, 0, 2, 0, 72), "8 files converted in 0:01:12, 2 skipped", "Encoding finished"},
        {conversion(K::Encode, 1, 0, 0, 0, 3), "1 file converted in 0:00:03", "Encoding finished"},
        {conversion(K::Decode, 3, 1, 0, 0, 3725), "3 files converted in 1:02:05, 1 failed", "Decoding finished"},
        {conversion(K::Encode, 2, 0, 0, 3, 40), "2 files converted in 0:00:40, 3 not converted: stopped",
         "Encoding finished"},
        {conversion(K::Decode, 0, 0, 1, 4, 1), "0 files converted in 0:00:01, 1 skipped, 4 not converted: stopped",
         "Decoding finished"},
        {conversion(K::Encode, 4, 0, 0, 0, -1), "4 files converted", "Encoding finished"},
        {rip(5, 5, 0, 0), "5 tracks ripped, 5 accurate", "Rip finished"},
        {rip(1, 0, 0, 0), "1 track ripped", "Rip finished"},
        {rip(3, 1, 1, 1), "3 tracks ripped, 1 accurate, 1 not matching AccurateRip, 1 not in AccurateRip's database",
         "Rip finished"},
        {rip(2, 0, 0, 0, 1, 1, 2), "2 tracks ripped, 1 failed, 1 kept (already there), 2 not ripped: stopped",
         "Rip finished"},
    };
    // SCOPED_TRACE with the expected text names the failing case in googletest's output.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RunEndSummaryText(c.summary).toStdString(), c.text);
        EXPECT_EQ(RunEndSummaryTitle(c.summary).toStdString(), c.title);
    }
}

// The window on its own, over a window that stands for the main window.
class RunSummaryWindow : public ::testing::Test {
protected:
    // The owner is shown and exposed first because no summary window appears over a hidden or
    // minimized owner. The log lines give "Show log" something to compare, an elapsed of 1/86400
    // gives "0:00:01", and the folder name holds a space, '#', '?' and '&', which a URL could take
    // for a fragment or query.
    void SetUp() override
    {
        owner.resize(700, 500);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        GlobalVars.LogLines = {S("Command: /usr/bin/lame \"a.wav\" \"a.mp3\""), S(""), S("Encoded one file in 0:00:01")};
        summary.kind = RunEndSummary::Kind::Encode;
        summary.done = 1;
        summary.elapsed = 1.0 / 86400.0;
        summary.outputFolder = dir.file(S("Music #1/Live? & more"));
    }

    ProgramDir dir;
    ScriptedQuestions questions;
    QWidget owner;
    RunEndSummary summary;
};

TEST_F(RunSummaryWindow, SaysWhatCameOutOverTheMainWindow)
{
    TFormRunSummary *w = ShowRunSummaryWindow(&owner, summary);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownSummary(owner), w);
    EXPECT_EQ(w->windowTitle(), S("Encoding finished"));
    EXPECT_EQ(w->LabelSummary->text(), S("1 file converted in 0:00:01"));
    EXPECT_EQ(w->LabelFolder->text(), S("Saved in ") + summary.outputFolder);
    EXPECT_FALSE(w->CheckBoxDoNotShow->isChecked());
    EXPECT_TRUE(w->ButtonOK->isDefault());
    // Centred over the window it belongs to, and not modal: the main window
    // stays usable.
    // (The frame the window manager adds comes after the placement: a few pixels.)
    EXPECT_LE((w->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 8);
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Its texts fit: nothing is cut off at the size it opens with.
    EXPECT_GE(w->width(), w->minimumSizeHint().width());
    EXPECT_GE(w->height(), w->minimumSizeHint().height());
}

TEST_F(RunSummaryWindow, OpenFolderAsksTheDesktopForTheOutputFolder)
{
    OpenRecorder desktop;
    TFormRunSummary *w = ShowRunSummaryWindow(&owner, summary);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->ButtonOpenFolder->isEnabled());
    w->ButtonOpenFolder->click();
    ASSERT_EQ(desktop.opened.size(), 1);
    // Comparing both the URL and its local path back again shows that the '#', '?' and '&' in the
    // folder name stay part of the path.
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(summary.outputFolder));
    EXPECT_EQ(desktop.opened[0].toLocalFile(), summary.outputFolder);
    EXPECT_TRUE(w->isVisible()) << "the window stays for the log";

    // A run that wrote nothing has no folder to open.
    summary.outputFolder.clear();
    w = ShowRunSummaryWindow(&owner, summary);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->ButtonOpenFolder->isEnabled());
    EXPECT_TRUE(w->LabelFolder->isHidden());
}

TEST_F(RunSummaryWindow, ShowLogOpensTheLogWindowWithTheRunsLog)
{
    TFormRunSummary *w = ShowRunSummaryWindow(&owner, summary);
    ASSERT_NE(w, nullptr);
    QStringList shown;
    recordLogWindow(&shown);
    w->ButtonShowLog->click();
    EXPECT_EQ(shown, GlobalVars.LogLines);
}

TEST_F(RunSummaryWindow, EnterAndEscClose)
{
    // Return and Enter press the default OK button, so the window is accepted; Escape rejects it.
    // The check after the loop shows that no key changes the "show the summary" setting.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(int(key));
        TFormRunSummary *w = ShowRunSummaryWindow(&owner, summary);
        ASSERT_NE(w, nullptr);
        int result = -1;
        QObject::connect(w, &QDialog::finished, [&result](int r) { result = r; });
        QTest::keyClick(w, key);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(result, key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
    }
    EXPECT_TRUE(GlobalVars.ShowRunSummary);
}

TEST_F(RunSummaryWindow, TheNextRunsWindowTakesThePlaceOfTheLastOne)
{
    // Showing the next summary leaves only the new window visible, so shownSummary returns the
    // second one and its text shows the new count.
    TFormRunSummary *first = ShowRunSummaryWindow(&owner, summary);
    summary.done = 2;
    TFormRunSummary *second = ShowRunSummaryWindow(&owner, summary);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(shownSummary(owner), second);
    EXPECT_TRUE(second->LabelSummary->text().startsWith(S("2 files converted")));
}

// A main window out of sight has the desktop's notification instead.
TEST_F(RunSummaryWindow, NoneOverAWindowOutOfSight)
{
    // A minimized or hidden owner gets no window at all: the call returns null. Once the owner is
    // back to normal size, a window shows again.
    owner.showMinimized();
    EXPECT_EQ(ShowRunSummaryWindow(&owner, summary), nullptr);
    owner.hide();
    EXPECT_EQ(ShowRunSummaryWindow(&owner, summary), nullptr);
    owner.showNormal();
    EXPECT_NE(ShowRunSummaryWindow(&owner, summary), nullptr);
}

// "Do not show again" is kept in kestrix.ini, read again at the next start,
// and the program options turn the window back on.
TEST_F(RunSummaryWindow, DoNotShowAgainIsKeptUntilTheOptionsTurnItOn)
{
    // Ticking the box and pressing OK turns the setting off in memory and in the ini file's System
    // section. Reading the ini with a default of true proves that false was really written.
    TFormRunSummary *w = ShowRunSummaryWindow(&owner, summary);
    ASSERT_NE(w, nullptr);
    w->CheckBoxDoNotShow->setChecked(true);
    w->ButtonOK->click();
    EXPECT_FALSE(GlobalVars.ShowRunSummary);
    const IniFile ini(AppPaths::programIniFile());
    EXPECT_FALSE(ini.readBool(S("System"), S("ShowRunSummary"), true));
    EXPECT_EQ(ShowRunSummaryWindow(&owner, summary), nullptr);

    // The next start reads it.
    GlobalVars.ShowRunSummary = true;
    // Resetting the flag before LoadSystemSettings shows that the false comes from the file, the
    // way a fresh start would read it.
    LoadSystemSettings();
    EXPECT_FALSE(GlobalVars.ShowRunSummary);
    EXPECT_EQ(ShowRunSummaryWindow(&owner, summary), nullptr);

    GlobalVars.ShowRunSummary = true;
    // Reading back with a default of false proves that SaveSystemSettings wrote true, and the
    // window shows again.
    SaveSystemSettings();
    EXPECT_TRUE(IniFile(AppPaths::programIniFile()).readBool(S("System"), S("ShowRunSummary"), false));
    EXPECT_NE(ShowRunSummaryWindow(&owner, summary), nullptr);
}

// Runs of the main window's list with the real encoder.
class RunSummaryAfterRuns : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(dir.file(S("in"))); }
    void TearDown() override { window.reset(); }

    // The old main window is destroyed before a new one is made, so a second start() acts as a
    // program restart that reads the ini file afresh. waitFor runs the event loop until
    // shownAndLoaded arrives.
    void start(const StartOptions &options = {})
    {
        window.reset();
        window = std::make_unique<TFormMain>(options);
        bool loaded = false;
        QObject::connect(window.get(), &TFormMain::shownAndLoaded, [&] { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        window->show();
        GlobalVars.Jobs = 1;
    }
    QString tone(const QString &name, double seconds)
    {
        const QString path = dir.file(S("in/") + name);
        EXPECT_TRUE(MakeTone(path, seconds)) << "sox failed";
        window->fileList().AddFiles({path});
        return path;
    }

    ProgramDir dir;
    ScriptedQuestions questions;
    std::unique_ptr<TFormMain> window;
};

TEST_F(RunSummaryAfterRuns, ACleanConversionEndsWithTheSummary)
{
    start();
    tone(S("a.wav"), 1);
    tone(S("b.wav"), 1);
    window->batchRun().EncodeCommand();
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    TFormRunSummary *w = shownSummary(*window);
    ASSERT_NE(w, nullptr);
    // Any single-digit seconds value is accepted, because a short encode may take a few seconds on
    // a slow machine.
    EXPECT_TRUE(QRegularExpression(S("^2 files converted in 0:00:0\\d$")).match(w->LabelSummary->text()).hasMatch())
        << w->LabelSummary->text().toStdString();
    EXPECT_EQ(w->windowTitle(), S("Encoding finished"));
    EXPECT_EQ(w->outputFolder(), dir.file(S("in")));
    OpenRecorder desktop;
    w->ButtonOpenFolder->click();
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(dir.file(S("in")))});
    QStringList shown;
    recordLogWindow(&shown);
    w->ButtonShowLog->click();
    EXPECT_EQ(shown, GlobalVars.LogLines);
    EXPECT_TRUE(shown.join(u'\n').contains(S("Encoded 2 files in"))) << shown.join(u'\n').toStdString();

    // A decode of the outputs says so.
    w->close();
    // With UseInputDir off, the decode of a.mp3 writes into OutDir; outputFolder reports that
    // folder without the trailing slash given here.
    window->fileList().AddFiles({dir.file(S("in/a.mp3"))});
    QDir().mkpath(dir.file(S("out")));
    MP3Settings.UseInputDir = false;
    MP3Settings.OutDir = dir.file(S("out")) + u'/';
    window->batchRun().DecodeCommand();
    w = shownSummary(*window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), S("Decoding finished"));
    EXPECT_TRUE(w->LabelSummary->text().startsWith(S("1 file converted in "))) << w->LabelSummary->text().toStdString();
    EXPECT_EQ(w->outputFolder(), dir.file(S("out")));
}

TEST_F(RunSummaryAfterRuns, NoneAfterTheQuestionAboutFailures)
{
    start();
    tone(S("good.wav"), 1);
    // Text that is not a WAV file makes this file fail; the failure question then ends the run,
    // and no summary follows it.
    const QString bad = dir.write(S("in/bad.wav"), QByteArray("this is no wave file\n").repeated(50));
    window->fileList().AddFiles({bad});
    questions.answerMessageBox(IDNO);
    window->batchRun().EncodeCommand();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].text.startsWith(S("One file was not converted:")));
    EXPECT_EQ(shownSummary(*window), nullptr);
}

TEST_F(RunSummaryAfterRuns, NoneForARunNobodyWatches)
{
    StartOptions options;
    // A headless main window converts the file but never shows a summary.
    options.headless = true;
    start(options);
    tone(S("a.wav"), 1);
    window->batchRun().EncodeCommand();
    EXPECT_TRUE(QFile::exists(dir.file(S("in/a.mp3"))));
    EXPECT_EQ(shownSummary(*window), nullptr);
}

TEST_F(RunSummaryAfterRuns, DoNotShowAgainHoldsAfterARestart)
{
    start();
    tone(S("a.wav"), 1);
    window->batchRun().EncodeCommand();
    TFormRunSummary *w = shownSummary(*window);
    ASSERT_NE(w, nullptr);
    w->CheckBoxDoNotShow->setChecked(true);
    // Escape rejects the window, yet the ticked box is still written to the ini file, as the raw
    // read of the file below shows.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(dir.read(S("kestrix.ini")).contains("ShowRunSummary=0"), true) << dir.read(S("kestrix.ini")).toStdString();

    // The restarted main window reads ShowRunSummary=0, so the next encode ends with no summary.
    start();
    EXPECT_FALSE(GlobalVars.ShowRunSummary);
    tone(S("b.wav"), 1);
    window->batchRun().EncodeCommand();
    EXPECT_TRUE(QFile::exists(dir.file(S("in/b.mp3"))));
    EXPECT_EQ(shownSummary(*window), nullptr);
}

// Rips from the CD page of the main window, of a generated disc image.
TEST(RunSummaryAfterRips, ARipEndsWithItsSummaryUnlessItsFailuresWereShown)
{
    ProgramDir program;
    // The ini file is written before the main window exists, so the window reads it when it is
    // built.
    program.write(S("kestrix.ini"), kNoLookups);
    ScriptedQuestions questions;
    QTemporaryDir images;
    const DiscImage disc = DiscImage::write(images.path(), S("disc"), {{75}, {75}, {75}});
    TFormMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.CDRipperPage()->OpenDiscImage(CDRipLibrary(), disc.cue));
    TCDRipperPage *page = w.CDRipperPage();
    page->Checkbox2->click(); // WAV
    // Ticking tracks 1 and 3 of the three gives "2 tracks ripped"; the click on SpeedButton7 runs
    // the rip to its end before returning, as the checks right after it show.
    for (int row : {0, 2})
        page->listbox1->topLevelItem(row)->setCheckState(TCDRipperPage::ColTrack, Qt::Checked);
    page->SpeedButton7->click();
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    TFormRunSummary *summary = shownSummary(w);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->windowTitle(), S("Rip finished"));
    EXPECT_EQ(summary->LabelSummary->text(), S("2 tracks ripped"));
    // The tracks go into the program folder, so the summary's folder is that of Track1.wav.
    EXPECT_EQ(summary->outputFolder(), QFileInfo(program.file(S("Track1.wav"))).absolutePath());
    OpenRecorder desktop;
    summary->ButtonOpenFolder->click();
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(program.file(S("Track1.wav"))).absolutePath())});
    // "Show log" shows the rip's log, as "Last Log" does.
    QStringList shown;
    recordLogWindow(&shown);
    summary->ButtonShowLog->click();
    EXPECT_EQ(shown, page->RunLog());
    summary->close();

    // A track that cannot be written: the box that names it is the rip's end.
    QDir().mkpath(program.file(S("Track2.wav")));
    page->DeselectAll2->trigger();
    page->listbox1->topLevelItem(1)->setCheckState(TCDRipperPage::ColTrack, Qt::Checked);
    // The first scripted answer agrees to replace the existing "file", and the second closes the
    // box that lists the tracks that failed. After that box no summary shows.
    questions.answerMessageBox(IDYES).answerMessageBox(IDOK); // replace the "file"; the failure box
    page->SpeedButton7->click();
    ASSERT_EQ(questions.messageBoxes.size(), 2);
    EXPECT_TRUE(questions.messageBoxes[1].text.startsWith(S("These tracks could not be ripped:")));
    EXPECT_EQ(shownSummary(w), nullptr);
    w.close();
}

} // namespace

#include "test_run_summary.moc"
