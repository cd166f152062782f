/*
 * Tests for the log window (TFormLog) and for FindLogFailures, which picks the files a run did not
 * convert out of the log's lines. Dialogs are answered through ScriptedQuestions, which also
 * records each question asked, so tests queue an answer before clicking a button and then check
 * the recorded request. ProgramDir supplies the folder that holds the log file (AppPaths::logFile)
 * and the stored settings. The log lives in two places: GlobalVars.LogLines and the file on disk.
 * Delete must clear both, and Save writes the global lines, not the memo's text.
 */
#include "batch/infofile.h"
#include "batch/ui/logwindow.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/utilfuncs.h"
#include "support/foldersnapshot.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/smallfs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QListWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QPixmap>
#include <gtest/gtest.h>

// Texts in the test's messages.
void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

// Turns a UTF-8 literal into a QString; used wherever a log line holds escaped quotes.
QString S(const char *text) { return QString::fromUtf8(text); }

// A short run log with no line that FindLogFailures takes as a failed file, even though its last
// line reports one.
const QStringList RunLog = {QStringLiteral("lame -V 2 \"/music/a b.wav\" \"/music/a b.mp3\""),
                            QStringLiteral("Warning: highpass filter disabled"), QStringLiteral("1 file(s) failed")};

// Each test starts with the global log, the log file and the shown form all holding RunLog.
class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global lines and the file are set before setLines so that Delete and Save find both
        // already in place.
        GlobalVars.LogLines = RunLog;
        WriteTextLines(AppPaths::logFile(), RunLog);
        form.setLines(GlobalVars.LogLines);
        form.show();
    }

    // Members are built in declaration order and destroyed in reverse, so the program folder and
    // the scripted answers outlive the form.
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormLog form;
};

} // namespace

TEST_F(LogWindowTest, DeleteAnsweredYesRemovesFileAndLog)
{
    // The answer is queued before the click, because the click asks its question synchronously.
    questions.answerCustom(mrYes);
    form.ButtonDelete->click();

    ASSERT_EQ(questions.customMessages.size(), 1);
    const CustomMessageRequest &q = questions.customMessages.first();
    EXPECT_EQ(q.text, QStringLiteral("Really delete log file?"));
    EXPECT_EQ(q.caption, QStringLiteral("Delete log?"));
    EXPECT_EQ(q.type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(q.buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
    // Accepts no custom captions at all, or only empty ones, so the dialog keeps its standard
    // button texts.
    EXPECT_TRUE(q.captions.isEmpty() || q.captions.join(QString()).isEmpty());

    EXPECT_FALSE(QFile::exists(AppPaths::logFile()));
    EXPECT_TRUE(GlobalVars.LogLines.isEmpty());
    EXPECT_TRUE(form.MemoLog->toPlainText().isEmpty());
    EXPECT_FALSE(form.ButtonSave->isEnabled());
    // Deleting empties the window but leaves it open.
    EXPECT_TRUE(form.isVisible());
}

TEST_F(LogWindowTest, DeleteAnsweredOtherwiseOrWithoutFileChangesNothing)
{
    // Covers No and Cancel with the file on disk, and Yes when the file is already gone. The
    // question is asked in all three cases, but none of them changes the global lines, the memo or
    // the Save button.
    const struct {
        int answer;
        bool fileOnDisk;
    } cases[] = {{mrNo, true}, {mrCancel, true}, {mrYes, false}};
    for (const auto &c : cases) {
        // The file state is set again before each case, so an earlier case cannot leave the wrong
        // file state behind.
        if (c.fileOnDisk)
            WriteTextLines(AppPaths::logFile(), RunLog);
        else
            QFile::remove(AppPaths::logFile());
        questions.answerCustom(c.answer);
        form.ButtonDelete->click();

        EXPECT_EQ(QFile::exists(AppPaths::logFile()), c.fileOnDisk) << c.answer;
        EXPECT_EQ(GlobalVars.LogLines, RunLog) << c.answer;
        EXPECT_EQ(form.lines(), RunLog) << c.answer;
        EXPECT_TRUE(form.ButtonSave->isEnabled()) << c.answer;
    }
    // One question for each of the three clicks.
    EXPECT_EQ(questions.customMessages.size(), 3);
}

TEST_F(LogWindowTest, SaveWritesTheLogLinesNotTheMemo)
{
    // Gives the memo text that differs from GlobalVars.LogLines, so the saved content shows which
    // of the two Save reads.
    form.setLines({QStringLiteral("something else")});
    const QString target = dir.file(QStringLiteral("saved/copy.log"));
    QDir().mkpath(dir.file(QStringLiteral("saved")));
    // An existing file with other content, so the test checks that it is replaced completely
    // rather than appended to.
    dir.write(QStringLiteral("saved/copy.log"), "old content that is replaced\r\n");
    questions.answerFiles({target});
    form.ButtonSave->click();

    ASSERT_EQ(questions.fileDialogs.size(), 1);
    const FileDialogRequest &r = questions.fileDialogs.first();
    EXPECT_EQ(r.kind, FileDialogRequest::SaveFile);
    // The dialog suggests the base name "kestrix" and relies on defaultSuffix to add ".log".
    EXPECT_EQ(r.fileName, QStringLiteral("kestrix"));
    EXPECT_EQ(r.defaultSuffix, QStringLiteral("log"));
    EXPECT_EQ(r.filter, QStringLiteral("Log-Files (*.log)|*.log|Text-Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    EXPECT_TRUE(r.confirmOverwrite);

    // The lines are joined with CRLF and end with one more CRLF. For example, three lines produce
    // three CRLF pairs.
    EXPECT_EQ(dir.read(QStringLiteral("saved/copy.log")), RunLog.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    // The log file itself is untouched.
    EXPECT_EQ(ReadTextLines(AppPaths::logFile()), RunLog);
}

TEST_F(LogWindowTest, ButtonsStayACentredGroup)
{
    // A default-like width, a narrow one and a wide one. At each width the three buttons must stay
    // together, centred in the bottom panel.
    for (int width : {392, 265, 900}) {
        form.resize(width, 223);
        QCoreApplication::processEvents();
        const int left = form.ButtonOK->geometry().left();
        // QRect::right() is left + width - 1, so adding 1 gives the exclusive edge. For example,
        // left 100 and width 75 give right() 174 and an edge of 175.
        const int right = form.ButtonSave->geometry().right() + 1;
        // Integer halving can put the group's centre half a pixel off, so a difference of 1 is
        // allowed.
        EXPECT_LE(std::abs((left + right) / 2 - form.PanelBottom->width() / 2), 1) << width;
        // The gap between neighbouring buttons stays exactly 8 pixels at every width.
        EXPECT_EQ(form.ButtonDelete->x() - (form.ButtonOK->geometry().right() + 1), 8) << width;
        EXPECT_EQ(form.ButtonSave->x() - (form.ButtonDelete->geometry().right() + 1), 8) << width;
    }
    EXPECT_GE(form.width(), 265);
}

TEST_F(LogWindowTest, SaveCancelledWritesNothing)
{
    // An empty answer stands for a cancelled dialog.
    questions.answerFiles({});
    form.ButtonSave->click();
    EXPECT_EQ(questions.fileDialogs.size(), 1);
    // The only .log file left in the program folder is the one SetUp wrote.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.log")}, QDir::Files),
              QStringList{QStringLiteral("kestrix.log")});
}

TEST_F(LogWindowTest, SaveToAnUnwritablePlaceShowsTheErrorAndStaysOpen)
{
    // The folder does not exist, so the write must fail.
    questions.answerFiles({dir.file(QStringLiteral("no such folder/kestrix.log"))});
    questions.answerMessageBox(IDOK);
    form.ButtonSave->click();

    ASSERT_EQ(questions.messageBoxes.size(), 1);
    // Only the icon bits of the flags are compared, so the test does not depend on which buttons
    // the box shows.
    EXPECT_EQ(questions.messageBoxes.first().flags & mb::ICON_MASK, mb::ICONERROR);
    EXPECT_FALSE(questions.messageBoxes.first().text.isEmpty());
    EXPECT_TRUE(form.isVisible());
    // A failed save leaves the global lines as they were.
    EXPECT_EQ(GlobalVars.LogLines, RunLog);
}

// Saving over a log on a full disk: the message names the file, which keeps
// its earlier content; no part of the new one is left anywhere.
TEST_F(LogWindowTest, SaveOntoAFullDiskKeepsTheFileThatWasThere)
{
    SmallFileSystem fs;
    // Skips the test where the small file system cannot be mounted.
    SKIP_UNLESS_MOUNTED(fs);
    const QString target = fs.file(QStringLiteral("saved.log"));
    WriteTextLines(target, {QStringLiteral("an earlier log")});
    // Fills the disk after the earlier log is written, so that file exists with its old content
    // and no space remains.
    fs.fill();
    // The snapshot is taken after filling, so it includes whatever fill() wrote. An equal snapshot
    // later means Save left no temporary or partial file and did not touch the old one.
    const std::string before = FolderSnapshot(fs.path());
    questions.answerFiles({target});
    questions.answerMessageBox(IDOK);
    form.ButtonSave->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes.first().text, QStringLiteral("Unable to write to ") + target);
    EXPECT_EQ(FolderSnapshot(fs.path()), before);
    EXPECT_TRUE(form.isVisible());
}

// A run's log as the run writes it (lame 3.100's lines): a file passed over
// before the run, one that converted, one refused before the encoder ran,
// one the encoder failed on with a message of its own, one whose output fell
// short, a decode that converted, one the encoder could not be started for,
// one a stop left unconverted, and the run's summary.
QStringList mixedRunLog()
{
    // In the fourth command the inner quotes are escaped with backslashes, and the parser must
    // report the name unescaped. Only the Command line carries that name; the encoder's own
    // "Encoding" line shows a different one.
    return {
        S("Skipped \"/music/old.wav\": its output \"/music/old.mp3\" is there already."),
        S(""),
        S("Command: /usr/bin/lame -b 128 -m j \"/music/with blank.wav\" \"/music/with blank.mp3\""),
        S("LAME 3.100 64bits (http://lame.sf.net)"),
        S("Using polyphase lowpass filter, transition band: 16538 Hz - 17071 Hz"),
        S("Encoding /music/with blank.wav"),
        S("      to /music/.kx-5jgfcr.part"),
        S("Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3"),
        S("-------------------------------------------------------------------------------"),
        S("   kbps        MS  %     long switch short %"),
        S("  128.0      100.0        85.7   9.5   4.8"),
        S("Writing LAME Tag...done"),
        S("ReplayGain: -8.3dB"),
        S("Encoded 21 samples in 0:00 (CPU: 0:00) (107.37x)"),
        S(""),
        S("\"/music/six.wav\" cannot be converted: it has 6 channels; only mono and stereo can be encoded."),
        S(""),
        S("Command: /usr/bin/lame -b 128 -m j \"/music/odd \\\"name\\\".wav\" \"/music/odd.mp3\""),
        S("LAME 3.100 64bits (http://lame.sf.net)"),
        S("Encoding /music/odd.wav"),
        S("Unsupported data format: 0x0003"),
        S("The encoder ended with exit code 1."),
        S(""),
        S("Command: /usr/bin/lame -b 128 -m j \"/music/short.wav\" \"/music/short.mp3\""),
        S("LAME 3.100 64bits (http://lame.sf.net)"),
        S("Encoding /music/short.wav"),
        S("Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3"),
        S("Writing LAME Tag...done"),
        S("The output is not complete: it holds 0:01.000 of the source's 0:02.000."),
        S(""),
        S("Command: /usr/bin/lame --decode \"/music/song.mp3\" \"/music/song.wav\""),
        S("input:  /music/song.mp3  (44.1 kHz, 2 channels, MPEG-1 Layer III)"),
        S("output: /music/song.wav  (16 bit, Microsoft WAVE)"),
        S("skipping initial 1105 samples (encoder+decoder delay)"),
        S(""),
        S("Command: /usr/bin/lame -b 128 \"/music/locked.wav\" \"/music/locked.mp3\""),
        S("Cannot run \"/usr/bin/lame\": Permission denied"),
        S(""),
        S("Command: /usr/bin/lame -b 128 \"/music/long.wav\" \"/music/long.mp3\""),
        S("LAME 3.100 64bits (http://lame.sf.net)"),
        S("Encoding /music/long.wav"),
        S("The run was stopped before \"/music/long.wav\" was converted; it is kept as it was."),
        S(""),
        S("Encoded 2 files in 0:00:01"),
        S("There were unexpected LAME messages for 3 files, please check log for error messages."),
    };
}

TEST(LogFailures, EachFailedFileWithItsReasonAndTheEncodersOwnComplaint)
{
    ProgramDir dir;
    // The info file is loaded from the program folder before any parsing is checked.
    LoadInfoFile(dir.file(S("kestrix.dat")));
    const QStringList log = mixedRunLog();
    // Returns the index of an exact line, or -1 if there is none. A mistyped lookup string
    // therefore makes the expected value -1 instead of silently matching.
    const auto at = [&log](const char *line) { return int(log.indexOf(S(line))); };
    const QList<LogFailure> failures = FindLogFailures(log);
    // Six failures: the skipped file, the six-channel file, the exit-code failure, the short
    // output, the encoder that could not be started, and the stopped file. The successful encode
    // and the decode are not counted.
    ASSERT_EQ(failures.size(), 6);

    EXPECT_EQ(failures[0].file, S("/music/old.wav"));
    EXPECT_EQ(failures[0].reason, S("its output \"/music/old.mp3\" is there already."));
    // A skip reported before any command points at its own line, which here is index 0.
    EXPECT_EQ(failures[0].line, 0);

    EXPECT_EQ(failures[1].file, S("/music/six.wav"));
    EXPECT_EQ(failures[1].reason, S("it has 6 channels; only mono and stereo can be encoded."));
    EXPECT_EQ(failures[1].line,
              at("\"/music/six.wav\" cannot be converted: it has 6 channels; only mono and stereo can be encoded."));
    EXPECT_TRUE(failures[1].detailLines.isEmpty());

    EXPECT_EQ(failures[2].file, S("/music/odd \"name\".wav"));
    EXPECT_EQ(failures[2].reason, S("The encoder ended with exit code 1."));
    EXPECT_EQ(failures[2].line, at("The encoder ended with exit code 1."));
    // Only the "Unsupported data format" line becomes a detail. The encoder's banner and its
    // "Encoding" line for that file are not counted.
    EXPECT_EQ(failures[2].detailLines, QList<int>{at("Unsupported data format: 0x0003")})
        << "the encoder's lines it reads itself are no complaint";

    EXPECT_EQ(failures[3].file, S("/music/short.wav"));
    EXPECT_EQ(failures[3].line, at("The output is not complete: it holds 0:01.000 of the source's 0:02.000."));
    EXPECT_TRUE(failures[3].detailLines.isEmpty());

    EXPECT_EQ(failures[4].file, S("/music/locked.wav"));
    EXPECT_EQ(failures[4].reason, S("Cannot run \"/usr/bin/lame\": Permission denied"));

    EXPECT_EQ(failures[5].file, S("/music/long.wav"));
    EXPECT_TRUE(failures[5].reason.startsWith(S("The run was stopped before")));

    // A log without failures, and one without any run.
    EXPECT_TRUE(FindLogFailures(log.mid(2, 13)).isEmpty());
    EXPECT_TRUE(FindLogFailures({}).isEmpty());
    // The summary "1 file(s) failed" alone names no file, so no failure is found.
    EXPECT_TRUE(FindLogFailures(RunLog).isEmpty());
}

// The window: the encoder's tables in a fixed-width font; the failed files
// listed above the log, their lines marked in it and found with a click.
TEST(LogWindowFailures, ListedAtTheTopMarkedAndFound)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    LoadInfoFile(dir.file(S("kestrix.dat")));
    TFormLog form;
    form.setLines(mixedRunLog());
    form.show();
    QApplication::processEvents();

    EXPECT_TRUE(QFontInfo(form.MemoLog->font()).fixedPitch());
    const QFontMetrics metrics(form.MemoLog->font());
    // Checks fixed pitch directly: four narrow glyphs and four wide glyphs must have the same
    // width.
    EXPECT_EQ(metrics.horizontalAdvance(S("iiii")), metrics.horizontalAdvance(S("WWWW")));

    ASSERT_TRUE(form.PanelFailures->isVisible());
    // The failure panel sits wholly above the memo.
    EXPECT_LT(form.PanelFailures->geometry().bottom(), form.MemoLog->geometry().top());
    const QStringList log = mixedRunLog();
    const auto at = [&log](const char *line) { return int(log.indexOf(S(line))); };
    EXPECT_EQ(form.LabelFailures->text(), S("6 files were not converted:"));
    ASSERT_EQ(form.ListFailures->count(), 6);
    // List entries show the file name without its folder, then the reason.
    EXPECT_EQ(form.ListFailures->item(1)->text(),
              S("six.wav: it has 6 channels; only mono and stereo can be encoded."));
    // For a file with an encoder complaint, the entry shows the complaint rather than the
    // exit-code line, and the exit-code line moves into the tooltip.
    EXPECT_EQ(form.ListFailures->item(2)->text(), S("odd \"name\".wav: Unsupported data format: 0x0003"));
    EXPECT_TRUE(form.ListFailures->item(2)->toolTip().contains(S("The encoder ended with exit code 1.")));

    QList<int> marked;
    for (const QTextEdit::ExtraSelection &mark : form.MemoLog->extraSelections())
        marked << mark.cursor.blockNumber();
    const int complaint = at("Unsupported data format: 0x0003");
    const int shortOutput = at("The output is not complete: it holds 0:01.000 of the source's 0:02.000.");
    // Seven marks, one more than the six failures, because the odd-name file has both its
    // exit-code line and its complaint marked.
    EXPECT_EQ(marked.size(), 7);
    EXPECT_TRUE(marked.contains(complaint));
    EXPECT_TRUE(marked.contains(at("The encoder ended with exit code 1.")));
    EXPECT_TRUE(marked.contains(shortOutput));

    // Nothing is picked before the user picks it, even with the list focused.
    form.ListFailures->setFocus();
    // Lets focus events run, so any selection made in response to focus would already show.
    QApplication::processEvents();
    EXPECT_FALSE(form.MemoLog->textCursor().hasSelection());

    // Row 3 is the short-output file. Picking it selects its whole line in the memo.
    form.ListFailures->setCurrentRow(3);
    EXPECT_EQ(form.MemoLog->textCursor().blockNumber(), shortOutput);
    EXPECT_EQ(form.MemoLog->textCursor().selectedText(), log[shortOutput]);
    EXPECT_EQ(form.MemoLog->horizontalScrollBar()->value(), 0) << "the line is shown from its start";
    form.ListFailures->setCurrentRow(2);
    // For the odd-name file, the memo jumps to the complaint line, not the exit-code line.
    EXPECT_EQ(form.MemoLog->textCursor().blockNumber(), complaint) << "the encoder's own complaint";

    // A log without failures shows no list.
    form.setLines(RunLog);
    EXPECT_FALSE(form.PanelFailures->isVisible());
    EXPECT_TRUE(form.MemoLog->extraSelections().isEmpty());
}

// Large enough for the encoder's lines at first; the size the user gives it
// comes back next time, within the screen.
TEST(LogWindowSize, SensibleAtFirstThenRemembered)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    {
        TFormLog form;
        // A form built without stored settings starts at DefaultSize.
        EXPECT_EQ(form.size(), TFormLog::DefaultSize());
        form.show();
        QApplication::processEvents();
        // The encoder's lines of 80 characters fit, where the screen allows.
        const int eighty = QFontMetrics(form.MemoLog->font()).horizontalAdvance(QString(80, u'x'));
        // The memo must show 80 characters, or 80% of the available screen width if that is
        // smaller. For example, on an 800-pixel-wide screen the requirement is capped at 640.
        EXPECT_GE(form.MemoLog->viewport()->width(),
                  std::min(eighty, form.screen()->availableGeometry().width() * 8 / 10));
        form.resize(640, 300);
        // Closing with OK keeps the size the user set for the next form.
        form.ButtonOK->click();
    }
    {
        TFormLog form;
        EXPECT_EQ(form.size(), QSize(640, 300));
        form.show();
        // An oversized window is closed with reject. Whatever that leaves stored, the next form
        // below must still fit within the available screen area.
        form.resize(100000, 100000);
        form.reject();
    }
    TFormLog form;
    EXPECT_LE(form.width(), form.screen()->availableGeometry().width());
    EXPECT_LE(form.height(), form.screen()->availableGeometry().height());
}

// The action opens the window modally over its owner with a copy of the log;
// a delete in there is what the caller sees afterwards.
TEST(LogWindowAction, ShowsACopyOverTheOwnerAndReportsADelete)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    GlobalVars.LogLines = RunLog;
    WriteTextLines(AppPaths::logFile(), RunLog);

    // An owner within the screen (800 x 600 here): a log window centred over
    // one that reaches past the screen's edge is moved back onto it.
    QWidget owner;
    owner.setGeometry(20, 20, 770, 560);
    owner.show();

    QStringList shown;
    QPoint centreOffset;
    bool saveEnabledAfterDelete = true;
    // ActionViewLogExecute blocks in its modal loop, so this zero-delay timer fires inside that
    // loop and finds the form as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TFormLog *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Kestrix Log"));
        EXPECT_EQ(form->parentWidget(), &owner);
        shown = form->lines();
        // Compares the centres of the frame geometries. Both sizes are taken from the frames, so
        // window decorations do not shift the result.
        centreOffset = form->frameGeometry().center() - owner.frameGeometry().center();
        questions.answerCustom(mrYes);
        // A Yes to the delete question is queued, so the delete clears the file and the global
        // lines while the window is still open.
        form->ButtonDelete->click();
        saveEnabledAfterDelete = form->ButtonSave->isEnabled();
        // Clicking OK ends the modal loop, and ActionViewLogExecute returns.
        form->ButtonOK->click();
    });
    ActionViewLogExecute(&owner);

    EXPECT_EQ(shown, RunLog);
    EXPECT_LE(std::abs(centreOffset.x()), 1);
    EXPECT_LE(std::abs(centreOffset.y()), 1);
    EXPECT_FALSE(saveEnabledAfterDelete);
    EXPECT_TRUE(GlobalVars.LogLines.isEmpty());
    EXPECT_FALSE(QFile::exists(AppPaths::logFile()));
    // No TFormLog is left under the owner after the call returns.
    EXPECT_EQ(owner.findChildren<TFormLog *>().size(), 0) << "destroyed after use";
}

// Under a real display (KESTRIX_SCREENSHOT_DIR set, QT_QPA_PLATFORM=xcb) the
// window is shown and the screen grabbed for a look.
TEST(LogWindowAction, Screenshot)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    // The screenshot runs only when a folder for the image is given and the platform is xcb.
    if (shots.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "no display for a screenshot";
    ProgramDir dir;
    TFormLog form;
    form.setLines(RunLog + QStringList{QStringLiteral("Encoding a.wav to a.mp3"),
                                       QStringLiteral("Encoding as 44.1 kHz j-stereo MPEG-1 Layer III VBR(q=2)")});
    form.move(40, 40);
    form.show();
    // Processes events for about half a second (25 rounds of 20 ms) so the window is mapped and
    // painted before the grab.
    for (int i = 0; i < 25; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // Window id 0 grabs from the screen's origin. A 520 x 360 area covers the form at 40,40
    // together with its frame.
    EXPECT_TRUE(form.screen()->grabWindow(0, 0, 0, 520, 360).save(QDir(shots).filePath(QStringLiteral("log.png"))));
    // A second, wider shot checks how the layout looks after a resize.
    form.resize(600, 300);
    for (int i = 0; i < 25; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // The grab area grows to 720 x 420 to cover the resized 600 x 300 form at 40,40 together with
    // its frame.
    EXPECT_TRUE(form.screen()->grabWindow(0, 0, 0, 720, 420).save(QDir(shots).filePath(QStringLiteral("log-wide.png"))));
}
