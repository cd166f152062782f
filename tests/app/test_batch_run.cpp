// Whole encode and decode runs through the main window with the real encoder:
// what ends up converted, in the list, in the log and on disk.
#include "app/batchruncontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/batchdriver.h"
#include "batch/filerun.h"
#include "batch/outputparser.h"
#include "batch/redirector.h"
#include "batch/ui/filelistmodel.h"
#include "batch/ui/progresswindow.h"
#include "settings/apppaths.h"
#include "settings/settingsfiles.h"
#include "settings/mp3settings.h"
#include "settings/utilfuncs.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the progress window showed when it closed.
struct Shown {
    bool hooked = false;
    bool closed = false;
    int result = -1;
    QString status, batch, elapsed, remaining;
    int statusBar = -1, statusMax = -1;
};

class BatchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TFormMain>();
        bool loaded = false;
        QObject::connect(window.get(), &TFormMain::shownAndLoaded, [&] { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        GlobalVars.Encoder = S("/usr/bin/lame");
        // One file at a time, unless a test says otherwise: most tests
        // follow one file's road through the run.
        GlobalVars.Jobs = 1;
        // The runner polls while the window's own loop runs.
        QObject::connect(&poll, &QTimer::timeout, [this] { tick(); });
        poll.start(5);
    }
    void TearDown() override
    {
        poll.stop();
        window.reset();
        DefaultBatchClock() = SystemNow;
    }

    QString path(const QString &name) const { return media.path() + u'/' + name; }
    QString tone(const QString &name, double seconds, int channels = 2, int rate = 44100)
    {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(MakeTone(p, seconds, channels, rate)) << p.toStdString();
        return p;
    }
    QString bytes(const QString &name, const QByteArray &content)
    {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return p;
    }
    QString mp3(const QString &name, double seconds)
    {
        const QString wav = tone(name + S(".src.wav"), seconds);
        const QString p = path(name);
        EXPECT_EQ(RunProgram(S("lame"), {S("--quiet"), wav, p}).exitCode, 0);
        QFile::remove(wav);
        return p;
    }
    static QString mp3Of(const QString &source) { return source.left(source.lastIndexOf(u'.')) + S(".mp3"); }
    static QString wavOf(const QString &source) { return source.left(source.lastIndexOf(u'.')) + S(".wav"); }

    // A stand-in for the encoder: a shell script in a folder of its own.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString p = tools.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\n" + body);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    }

    QStringList listed() const { return window->fileList().model()->list().paths(); }
    // Files the run left behind in the media folder that are not sources or outputs.
    QStringList leftovers() const
    {
        QStringList found;
        QDirIterator it(media.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (QFileInfo(p).fileName().startsWith(S(".kx-")))
                found << p;
        }
        return found;
    }

    // Runs `step` on every poll while a run is open, until it returns true.
    void whileRunning(std::function<bool(TFormProgress &)> step) { m_step = std::move(step); }
    // The file in flight that converts `input`, or null.
    const TFileRun *inFlight(const QString &input) const
    {
        for (const TFileRun *f : window->batchRun().driver().filesInFlight())
            if (f->input == input)
                return f;
        return nullptr;
    }
    bool converting(const QString &input) const
    {
        const TFileRun *f = inFlight(input);
        return f && f->redirector && f->redirector->Active() && f->frameTableSeen;
    }
    qint64 childOf(const QString &input) const
    {
        const TFileRun *f = inFlight(input);
        return f && f->redirector ? f->redirector->ProcessInfo().processId : 0;
    }

    void tick()
    {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // A dialog opened by the code under test (the options dialog).
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog != window->batchRun().progressWindow()) {
                dialogsClosed << dialog->metaObject()->className();
                dialog->reject();
            }
        }
        TFormProgress *progress = window->batchRun().progressWindow();
        if (!progress)
            return;
        if (progress != m_hooked || !shown.hooked) {
            shown.hooked = true;
            m_hooked = progress;
            QObject::connect(progress, &QDialog::finished, progress, [this, progress](int result) {
                shown.closed = true;
                shown.result = result;
                shown.status = progress->LabelStatus->text();
                shown.batch = progress->LabelBatch->text();
                shown.elapsed = progress->LabelBatchElapsed->text();
                shown.remaining = progress->LabelBatchRemaining->text();
                shown.statusBar = progress->ProgressBarStatus->value();
                shown.statusMax = progress->ProgressBarStatus->maximum();
            });
        }
        if (m_step && m_step(*progress))
            m_step = nullptr;
    }

    void expectPlayable(const QString &file)
    {
        ASSERT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
        const ProgramRun run = RunProgram(S("mpg123"), {S("-t"), S("-v"), file});
        EXPECT_EQ(run.exitCode, 0) << file.toStdString() << run.output.constData();
        EXPECT_FALSE(run.output.contains("rror")) << run.output.constData();
        EXPECT_FALSE(run.output.contains("warning")) << run.output.constData();
        EXPECT_TRUE(run.output.contains(" L III ")) << run.output.constData();
        EXPECT_TRUE(run.output.contains("Decoding of")) << run.output.constData();
    }

    // The two lines a run ends its log with.
    void expectLogEnd(const char *verb, int done, const QString &failedLine)
    {
        const QStringList &log = GlobalVars.LogLines;
        ASSERT_GE(log.size(), 2);
        const QString count = done == 1 ? S("one file") : QString::number(done) + S(" files");
        const QRegularExpression summary(S("^%1 %2 in \\d+:\\d\\d:\\d\\d$").arg(S(verb), count));
        const qsizetype at = failedLine.isEmpty() ? log.size() - 1 : log.size() - 2;
        EXPECT_TRUE(summary.match(log.at(at)).hasMatch()) << log.join(u'\n').toStdString();
        if (!failedLine.isEmpty()) {
            EXPECT_EQ(log.last(), failedLine);
        }
    }
    static QString oneFailed()
    {
        return S("There was an unexpected LAME message for one file, please check log for error messages.");
    }
    static QString manyFailed(int n)
    {
        return S("There were unexpected LAME messages for %1 files, please check log for error messages.").arg(n);
    }
    // The end-of-run question after a run with failed files, answered No:
    // it names the files and where the log is.
    void expectLogQuestion(const QStringList &failed)
    {
        ASSERT_FALSE(questions.messageBoxes.isEmpty());
        const QString text = questions.messageBoxes.last().text;
        const QString head = failed.size() == 1 ? S("One file was not converted:")
                                                : S("%1 files were not converted:").arg(failed.size());
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        for (const QString &file : failed)
            EXPECT_TRUE(text.contains(S("    ") + QFileInfo(file).fileName() + S(": "))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("\"%1\"").arg(AppPaths::logFile()))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(S("Do you want to view the log?"))) << text.toStdString();
    }

    ProgramDir program;
    ScriptedQuestions questions;
    QTemporaryDir media;
    QTemporaryDir tools;
    std::unique_ptr<TFormMain> window;
    QTimer poll;
    Shown shown;
    QStringList dialogsClosed;

private:
    std::function<bool(TFormProgress &)> m_step;
    TFormProgress *m_hooked = nullptr;
};

} // namespace

TEST_F(BatchRun, SecondOfThreeFailsAndIsTheOnlyRowLeft)
{
    const QString a = tone(S("a.wav"), 1), b = bytes(S("b.wav"), {}), c = tone(S("c.wav"), 1);
    window->fileList().AddFiles({a, b, c});
    questions.answerMessageBox(IDNO);
    const QByteArray logBefore = "earlier run\r\n";
    QFile::remove(AppPaths::logFile());
    {
        QFile f(AppPaths::logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(logBefore);
    }
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_TRUE(shown.closed);
    EXPECT_EQ(listed(), QStringList{b});
    EXPECT_EQ(readAll(AppPaths::listFile()), (b + S("\r\n")).toUtf8());
    expectLogEnd("Encoded", 2, oneFailed());
    expectLogQuestion({b});
    EXPECT_TRUE(questions.messageBoxes.last().text.contains(S("b.wav: the file is empty")))
        << questions.messageBoxes.last().text.toStdString();
    // The log was saved before the question, which says where: declining to view it keeps it.
    EXPECT_NE(readAll(AppPaths::logFile()), logBefore);
    EXPECT_EQ(ReadTextLines(AppPaths::logFile()), GlobalVars.LogLines);
    // The failed row says why in the list.
    EXPECT_EQ(window->fileList().model()->data(window->fileList().model()->index(0, TFileListModel::ColStatus), Qt::DisplayRole),
              window->fileList().model()->statusText(window->fileList().model()->status(0)));
    EXPECT_TRUE(TFileListModel::statusText(window->fileList().model()->status(0)).startsWith(S("Failed: ")));
    expectPlayable(mp3Of(a));
    expectPlayable(mp3Of(c));
    EXPECT_FALSE(QFileInfo::exists(mp3Of(b)));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    // The run's figures went to the progress window's title only: the main
    // window keeps its own, with no name appended.
    EXPECT_EQ(window->windowTitle(), S("Sondrik V2.0"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The empty file is refused before the encoder runs, with its name.
    EXPECT_EQ(GlobalVars.LogLines.filter(S("Command: ")).size(), 2);
    EXPECT_EQ(GlobalVars.LogLines.filter(b).size(), 1);
}

// A folder added with "Add Folder..." keeps its tree below the output folder
// when the LAME options say so, also after a restart (the list file keeps
// the folder): its two "Track 1.wav" do not meet, and a file added on its own
// goes straight into the output folder.
TEST_F(BatchRun, AnAddedFolderKeepsItsTreeBelowTheOutputFolderAfterARestart)
{
    const QString rock = tone(S("lib/rock/Track 1.wav"), 0.5), jazz = tone(S("lib/jazz/Track 1.wav"), 0.5);
    const QString loose = tone(S("loose.wav"), 0.5);
    window->fileList().AddFiles({loose});
    questions.answerFiles({path(S("lib"))});
    window->ActionAddFolder->trigger();
    ASSERT_TRUE(waitFor([&] { return !window->fileList().busy(); }));
    ASSERT_EQ(listed(), QStringList({loose, jazz, rock}));

    window.reset();
    window = std::make_unique<TFormMain>();
    bool loaded = false;
    QObject::connect(window.get(), &TFormMain::shownAndLoaded, [&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    ASSERT_EQ(listed(), QStringList({loose, jazz, rock}));
    GlobalVars.Encoder = S("/usr/bin/lame");
    GlobalVars.Jobs = 1;
    const QString out = path(S("out"));
    MP3Settings.UseInputDir = false;
    MP3Settings.OutDir = out + u'/';
    MP3Settings.KeepTree = true;
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_TRUE(shown.closed);
    EXPECT_TRUE(listed().isEmpty());
    expectPlayable(out + S("/loose.mp3"));
    expectPlayable(out + S("/jazz/Track 1.mp3"));
    expectPlayable(out + S("/rock/Track 1.mp3"));
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

// During a run the list says where each file stands; the progress window
// opens over the main window, wherever it was last time.
TEST_F(BatchRun, TheListFollowsTheRunAndTheProgressWindowOpensOverTheMainWindow)
{
    for (const auto &[key, value] : {std::pair{"x", 0}, {"y", 0}, {"width", 500}, {"height", 600}})
        WriteIniInteger(S("ProgressForm"), S(key), value);
    window->setGeometry(300, 200, 760, 520);
    // Long enough that the list shows it converting (it refreshes four
    // times a second) before the encoder is through on a fast machine.
    const QString a = tone(S("a.wav"), 240), b = tone(S("b.wav"), 0.5);
    window->fileList().AddFiles({a, b});
    // The window's fit onto the screen, due since shortly after it was shown,
    // happens before the run (adding files does not stop to paint).
    QTest::qWait(300);
    TFileListModel &model = *window->fileList().model();
    const auto state = [&](const QString &file) {
        return model.data(model.index(int(model.list().indexOf(file)), TFileListModel::ColStatus), Qt::DisplayRole)
            .toString();
    };
    QString during, waiting;
    QPoint offset;
    int width = 0;
    whileRunning([&](TFormProgress &progress) {
        const FileRunStatus s = model.status(int(model.list().indexOf(a)));
        if (s.state != FileRunStatus::Converting || s.percent < 1)
            return false;
        during = state(a);
        waiting = state(b);
        offset = progress.frameGeometry().center() - window->frameGeometry().center();
        width = progress.width();
        questions.answerCustom(mrYes); // "Stop now"
        progress.close();
        return true;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_TRUE(QRegularExpression(S("^Converting \\d+%$")).match(during).hasMatch()) << during.toStdString();
    EXPECT_EQ(waiting, S("Waiting"));
    // Within the window frame's few pixels, which are not known before it is shown.
    EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
    EXPECT_EQ(width, 500) << "the width the user gave it comes back";
    // Stopped in the middle; the other file waits no more.
    EXPECT_EQ(state(a), S("Stopped"));
    EXPECT_EQ(state(b), QString());
    // The next run starts from a clean column.
    questions.answerCustom(mrYes);
    whileRunning([&](TFormProgress &progress) {
        if (!converting(a))
            return false;
        EXPECT_EQ(state(b), S("Waiting"));
        progress.close();
        return true;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();
    EXPECT_EQ(state(a), S("Stopped"));
}

// Programs that are not the encoder, and encoder paths that cannot run at all.
TEST_F(BatchRun, EncoderThatIsNotLameFailsEveryFileOrIsRefused)
{
    QTemporaryDir place;
    const QString folder = place.path();
    const QString plain = place.filePath(S("lame"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Waits for the end of its standard input, as a program that reads
    // sound from there does.
    const QString reader = place.filePath(S("reader"));
    {
        QFile f(reader);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexec cat >/dev/null\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    struct Case {
        QString encoder;
        bool refused; // the run does not start
    };
    const Case cases[] = {
        {S("/bin/true"), false}, {S("/bin/cat"), false}, {S("/bin/false"), false}, {reader, false},
        {folder, true},          {plain, true},          {folder + S("/missing/lame"), true},
    };
    const QString a = tone(S("a.wav"), 0.5), b = tone(S("b.wav"), 0.5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoder.toStdString());
        window->fileList().ClearList();
        window->fileList().AddFiles({a, b});
        GlobalVars.Encoder = c.encoder;
        GlobalVars.LogLines = {S("before")};
        questions.messageBoxes.clear();
        dialogsClosed.clear();
        shown = {};
        questions.answerMessageBox(c.refused ? IDOK : IDNO);
        QElapsedTimer clock;
        clock.start();
        window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();
        EXPECT_LT(clock.elapsed(), 20000);
        ASSERT_EQ(questions.messageBoxes.size(), 1);
        EXPECT_EQ(listed(), QStringList({a, b}));
        EXPECT_FALSE(QFileInfo::exists(mp3Of(a)));
        EXPECT_FALSE(QFileInfo::exists(mp3Of(b)));
        EXPECT_TRUE(leftovers().isEmpty());
        if (c.refused) {
            EXPECT_FALSE(shown.closed);
            EXPECT_EQ(GlobalVars.LogLines, QStringList{S("before")});
            EXPECT_TRUE(questions.messageBoxes[0].text.contains(S("correct location of LAME")))
                << questions.messageBoxes[0].text.toStdString();
            EXPECT_EQ(dialogsClosed.size(), 1);
        } else {
            EXPECT_TRUE(shown.closed);
            expectLogEnd("Encoded", 0, manyFailed(2));
            expectLogQuestion(listed());
        }
    }
    GlobalVars.Encoder = S("/usr/bin/lame");
}

TEST_F(BatchRun, RunsThatDoNotStart)
{
    struct Case {
        const char *name;
        QStringList files;
        bool decode;
        QString text; // start of the message
    };
    const QString mp3File = mp3(S("same.mp3"), 0.3);
    const QString wavA = tone(S("twin.wav"), 0.3);
    const Case cases[] = {
        {"empty list, encode", {}, false, S("There are no files to encode!")},
        {"empty list, decode", {}, true, S("There are no files to decode!")},
        {"only an MP3 to encode", {mp3File}, false,
         S("No file of the list is encoded:\r\n\r\n\"%1\": it is an MP3 file; an encode run takes WAV and AIFF files.")
             .arg(mp3File)},
        {"only a WAV to decode", {wavA}, true,
         S("No file of the list is decoded:\r\n\r\n\"%1\": it is not an MP3 file; a decode run takes MP3 files.")
             .arg(wavA)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->fileList().ClearList();
        window->fileList().AddFiles(c.files);
        GlobalVars.LogLines = {S("before")};
        const qsizetype boxes = questions.messageBoxes.size();
        questions.answerMessageBox(IDOK);
        c.decode ? window->toolButton(S("Convert MP3 to Wav (Decode)"))->trigger() : window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();
        const QString asked = questions.messageBoxes.value(boxes).text;
        EXPECT_EQ(asked, c.text);
        EXPECT_FALSE(shown.closed);
        EXPECT_EQ(GlobalVars.LogLines, QStringList{S("before")});
        EXPECT_EQ(listed(), c.files);
    }
    EXPECT_FALSE(QFileInfo::exists(mp3Of(wavA)));
    EXPECT_TRUE(QFileInfo::exists(mp3File));
}

// A file that does not fit the run, a second file for one output and an
// output the user keeps are left in the list, named in the log and the
// summary; the run converts the rest.
TEST_F(BatchRun, FilesTheRunCannotTakeAreSkippedAndTheRestConverted)
{
    const QString a = tone(S("a.wav"), 0.3), same = mp3(S("same.mp3"), 0.3);
    const QString twin = tone(S("twin.wav"), 0.3), twinToo = tone(S("twin.aiff"), 0.3);
    const QString kept = tone(S("kept.wav"), 0.3), keptToo = tone(S("kept too.wav"), 0.3);
    const QString replaced = tone(S("replaced.wav"), 0.3);
    bytes(S("kept.mp3"), "keep me");
    bytes(S("kept too.mp3"), "keep me too");
    bytes(S("replaced.mp3"), "replace me");
    window->fileList().AddFiles({a, same, twin, twinToo, replaced, kept, keptToo});
    // replaced.mp3: Yes; kept.mp3: No; kept too.mp3 is not asked after No to all.
    questions.answerCustom(mrYes).answerCustom(mrNoToAll);
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    ASSERT_EQ(questions.customMessages.size(), 2);
    EXPECT_TRUE(questions.customMessages[1].text.contains(S("kept.mp3")));
    EXPECT_EQ(questions.customMessages[1].buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll | mbNoToAll));
    EXPECT_EQ(listed(), QStringList({same, twinToo, kept, keptToo}));
    for (const QString &f : {a, twin, replaced})
        expectPlayable(mp3Of(f));
    EXPECT_EQ(readAll(path(S("kept.mp3"))), QByteArray("keep me"));
    EXPECT_EQ(readAll(path(S("kept too.mp3"))), QByteArray("keep me too"));
    const QStringList &log = GlobalVars.LogLines;
    EXPECT_EQ(log.mid(0, 4),
              QStringList({S("Skipped \"%1\": it is an MP3 file; an encode run takes WAV and AIFF files.").arg(same),
                           S("Skipped \"%1\": its output \"%2\" is written from \"%3\" already.")
                               .arg(twinToo, mp3Of(twin), twin),
                           S("Skipped \"%1\": its output \"%2\" exists and is kept.").arg(kept, mp3Of(kept)),
                           S("Skipped \"%1\": its output \"%2\" exists and is kept.").arg(keptToo, mp3Of(keptToo))}));
    EXPECT_EQ(log.last(), S("4 files were skipped; the top of the log says why."));
    EXPECT_EQ(window->StatusText(0), S("3 files converted, 4 skipped"));
}

TEST_F(BatchRun, WhenDoneFinishesTheCurrentFileOnly)
{
    const QString a = tone(S("a.wav"), 60), b = tone(S("b.wav"), 0.5), c = tone(S("c.wav"), 0.5);
    window->fileList().AddFiles({a, b, c});
    questions.answerCustom(mrNo); // "When done"
    whileRunning([&](TFormProgress &progress) {
        if (!converting(a))
            return false;
        progress.close();
        EXPECT_TRUE(progress.LabelStopWhenDone->isVisible());
        return true;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    ASSERT_EQ(questions.customMessages.size(), 1);
    EXPECT_EQ(questions.customMessages[0].text,
              S("Do you want to stop encoding now or stop encoding when the currently processed file is done?"));
    EXPECT_TRUE(shown.closed);
    EXPECT_EQ(shown.result, mrOk);
    EXPECT_EQ(listed(), QStringList({b, c}));
    expectPlayable(mp3Of(a));
    EXPECT_FALSE(QFileInfo::exists(mp3Of(b)));
    expectLogEnd("Encoded", 1, {});
    // No failure: no question, and the log file holds the run.
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    EXPECT_EQ(readAll(AppPaths::logFile()), (GlobalVars.LogLines.join(S("\r\n")) + S("\r\n")).toLocal8Bit());
}

TEST_F(BatchRun, StopNowKillsTheChildAndKeepsEverything)
{
    MP3Settings.DeleteSource = true;
    const QString a = tone(S("a.wav"), 0.5), b = tone(S("b.wav"), 60), c = tone(S("c.wav"), 0.5);
    const QString earlier = bytes(S("b.mp3"), "an earlier output");
    window->fileList().AddFiles({a, b, c});
    questions.answerCustom(mrYes); // overwrite b.mp3
    questions.answerCustom(mrYes); // "Stop now"
    qint64 child = 0;
    whileRunning([&](TFormProgress &progress) {
        if (!converting(b) || QFileInfo(b).size() == 0)
            return false;
        child = childOf(b);
        progress.close();
        return true;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_EQ(questions.customMessages.size(), 2);
    EXPECT_EQ(shown.result, mrCancel);
    ASSERT_NE(child, 0);
    EXPECT_TRUE(waitFor([&] { return ::kill(pid_t(child), 0) != 0; }, 5000)) << "the encoder still runs";
    EXPECT_FALSE(window->batchRun().driver().anyActive());
    // The first file was verified and its source deleted; nothing else moved.
    EXPECT_FALSE(QFileInfo::exists(a));
    expectPlayable(mp3Of(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_EQ(readAll(earlier), QByteArray("an earlier output"));
    EXPECT_FALSE(QFileInfo::exists(mp3Of(c)));
    EXPECT_EQ(listed(), QStringList({b, c}));
    EXPECT_EQ(readAll(AppPaths::listFile()), (b + S("\r\n") + c + S("\r\n")).toUtf8());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    // A stop is no failure: nothing is asked, no shutdown is offered.
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    // Events still arriving from the killed child change nothing.
    QTest::qWait(200);
    EXPECT_EQ(listed(), QStringList({b, c}));
}

TEST_F(BatchRun, YesToAllOverwritesWithoutAskingAgain)
{
    const QString a = tone(S("a.wav"), 0.5), b = tone(S("b.wav"), 0.5), c = tone(S("c.wav"), 0.5);
    bytes(S("a.mp3"), "old a");
    bytes(S("c.mp3"), "old c");
    window->fileList().AddFiles({a, b, c});
    questions.answerCustom(mrYesToAll).answerMessageBox(IDYES);
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_EQ(questions.customMessages.size(), 1);
    EXPECT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, S("Are you sure to overwrite all existing files?"));
    for (const QString &f : {a, b, c})
        expectPlayable(mp3Of(f));
    EXPECT_TRUE(listed().isEmpty());
    expectLogEnd("Encoded", 3, {});
}

TEST_F(BatchRun, DecodeRunConvertsGoodFilesAndKeepsBadOnes)
{
    const QString good1 = mp3(S("one.mp3"), 1), good2 = mp3(S("two words.mp3"), 0.5);
    QByteArray noise(64 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 3) * 104729) & 0xff);
    const QString random = bytes(S("random.mp3"), noise), empty = bytes(S("empty.mp3"), {});
    window->fileList().AddFiles({good1, random, good2, empty});
    questions.answerMessageBox(IDNO);
    window->toolButton(S("Convert MP3 to Wav (Decode)"))->trigger();

    EXPECT_EQ(listed(), QStringList({random, empty}));
    expectLogEnd("Decoded", 2, manyFailed(2));
    expectLogQuestion({random, empty});
    for (const QString &f : {good1, good2}) {
        const ProgramRun info = RunProgram(S("soxi"), {S("-D"), wavOf(f)});
        EXPECT_EQ(info.exitCode, 0) << info.output.constData();
        EXPECT_GT(info.output.trimmed().toDouble(), 0.4);
        EXPECT_TRUE(QFileInfo::exists(f));
    }
    EXPECT_FALSE(QFileInfo::exists(wavOf(random)));
    EXPECT_FALSE(QFileInfo::exists(wavOf(empty)));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(BatchRun, VbrRunLogsSummaryAndHistogram)
{
    MP3Settings.VbrEnabled = true;
    const QString a = tone(S("a.wav"), 2);
    window->fileList().AddFiles({a});
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    expectPlayable(mp3Of(a));
    const QStringList &log = GlobalVars.LogLines;
    const QRegularExpression summary(S("^Encoded \\S+ samples in .+ \\(CPU: .+\\) \\(.+\\)$"));
    const qsizetype at = log.indexOf(summary);
    ASSERT_GE(at, 0) << log.join(u'\n').toStdString();
    // The histogram rows follow the summary: " 32 [  1] *" ... "320 [  0]".
    qsizetype rows = 0;
    while (at + 1 + rows < log.size() && log.at(at + 1 + rows).mid(4, 1) == S("["))
        ++rows;
    EXPECT_GE(rows, 6) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.at(at + rows).startsWith(S("320 ["))) << log.join(u'\n').toStdString();
    expectLogEnd("Encoded", 1, {});
}

TEST_F(BatchRun, ProgressFiguresAfterAFileLongerThanThePace)
{
    // Every reading of the clock is two seconds later: the file spans many
    // ten-second steps of the display.
    double now = 45000.0;
    DefaultBatchClock() = [&now] { return now += 2.0 / 86400.0; };
    window.reset();
    window = std::make_unique<TFormMain>();
    bool loaded = false;
    QObject::connect(window.get(), &TFormMain::shownAndLoaded, [&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    GlobalVars.Jobs = 1;

    // Five minutes of stereo: more than two seconds of encoding.
    const QString a = tone(S("long.wav"), 5 * 60), b = tone(S("b.wav"), 0.5);
    window->fileList().AddFiles({a, b});
    QStringList seen;
    whileRunning([&](TFormProgress &progress) {
        if (seen.isEmpty() || seen.last() != progress.LabelStatus->text())
            seen << progress.LabelStatus->text();
        return false;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    expectPlayable(mp3Of(a));
    expectPlayable(mp3Of(b));
    ASSERT_TRUE(shown.closed);
    // The last record of the last file is shown, whatever the pace held back.
    EXPECT_EQ(shown.statusBar, shown.statusMax);
    EXPECT_EQ(shown.status, S("Status=100%"));
    EXPECT_EQ(shown.batch, S("Batch=100%"));
    EXPECT_EQ(shown.remaining, S("Batch done"));
    EXPECT_NE(shown.elapsed, S("0:00:00"));
    EXPECT_FALSE(shown.elapsed.isEmpty());
    // The display moved while the long file ran, several times a second.
    EXPECT_GE(seen.size(), 4) << seen.join(u' ').toStdString();
    expectLogEnd("Encoded", 2, {});
}

TEST_F(BatchRun, EncoderKilledFromOutsideFailsThatFileOnly)
{
    const QString a = tone(S("a.wav"), 60), b = tone(S("b.wav"), 0.5);
    window->fileList().AddFiles({a, b});
    questions.answerMessageBox(IDNO);
    whileRunning([&](TFormProgress &) {
        if (!converting(a))
            return false;
        ::kill(pid_t(childOf(a)), SIGKILL);
        return true;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_EQ(listed(), QStringList{a});
    expectPlayable(mp3Of(b));
    EXPECT_FALSE(QFileInfo::exists(mp3Of(a)));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(leftovers().isEmpty());
    expectLogEnd("Encoded", 1, oneFailed());
    EXPECT_GE(GlobalVars.LogLines.indexOf(QRegularExpression(S(".*signal 9.*"))), 0)
        << GlobalVars.LogLines.join(u'\n').toStdString();
}

TEST_F(BatchRun, MixedBatchConvertsEveryGoodFileAndLosesNoSource)
{
    MP3Settings.DeleteSource = true;
    const QStringList good = {
        tone(S("with blank.wav"), 0.5),
        tone(S("quote\"d 'x'.aiff"), 0.5, 1, 22050),
        tone(S("$(touch pwned) `id`.wav"), 0.5),
        tone(S("Björk ünï ♫ 日本.aif"), 0.5),
    };
    const QString vanished = tone(S("vanished.wav"), 0.5);
    const QString empty = bytes(S("empty.wav"), {});
    const QString six = tone(S("six.wav"), 0.5, 6);
    const QString text = bytes(S("notes.wav"), "just some text, not sound\n");
    window->fileList().AddFiles({good[0], vanished, good[1], empty, six, good[2], text, good[3]});
    QFile::remove(vanished);
    questions.answerMessageBox(IDNO);
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    const QStringList failed = {vanished, empty, six, text};
    EXPECT_EQ(listed(), failed);
    expectLogEnd("Encoded", 4, manyFailed(4));
    for (const QString &f : good) {
        SCOPED_TRACE(f.toStdString());
        expectPlayable(mp3Of(f));
        // Verified, so the source went.
        EXPECT_FALSE(QFileInfo::exists(f));
    }
    for (const QString &f : {empty, six, text}) {
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(mp3Of(f))) << f.toStdString();
    }
    // Every failed file has its reason in the log.
    const QString log = GlobalVars.LogLines.join(u'\n');
    for (const QString &f : failed)
        EXPECT_TRUE(log.contains(f)) << f.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(S("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(S("pwned")));

    // An output folder nothing can be written to fails the file and keeps its source.
    const QString kept = tone(S("kept.wav"), 0.5);
    window->fileList().ClearList();
    window->fileList().AddFiles({kept});
    MP3Settings.UseInputDir = false;
    MP3Settings.OutDir = S("/proc/");
    questions.answerMessageBox(IDNO);
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();
    EXPECT_EQ(listed(), QStringList{kept});
    EXPECT_TRUE(QFileInfo::exists(kept));
    expectLogEnd("Encoded", 0, oneFailed());
}

namespace {

// Puts a little-endian 32-bit number into `bytes` at `at`.
void PokeLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

} // namespace

// With "Delete source after encoding" on, a source goes only when its output
// holds all of it: the encoder itself reports success for each of these.
TEST_F(BatchRun, SourcesWhoseOutputIsNotWholeAreKept)
{
    MP3Settings.DeleteSource = true;
    // A header that says one second with three seconds of sound after it,
    // and one cut short.
    QByteArray wav = readAll(tone(S("three.wav"), 3));
    PokeLe32(wav, wav.indexOf("data") + 4, 44100 * 4);
    const QString lying = bytes(S("lying.wav"), wav);
    const QString cut = bytes(S("cut.wav"), readAll(tone(S("whole.wav"), 2)).chopped(44100 * 2));
    QFile::remove(path(S("three.wav")));
    QFile::remove(path(S("whole.wav")));
    const QString longName = tone(QString(246, u'n') + S(".wav"), 0.5); // 250 bytes
    const QString good = tone(S("good.wav"), 0.5);
    window->fileList().AddFiles({lying, cut, longName, good});
    questions.answerMessageBox(IDNO);
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

    EXPECT_EQ(listed(), QStringList({lying, cut}));
    const QString log = GlobalVars.LogLines.join(u'\n');
    EXPECT_TRUE(log.contains(S("its header gives 0:01.000 of sound, but the file holds 0:03.000"))) << log.toStdString();
    EXPECT_TRUE(log.contains(S("its header gives 0:02.000 of sound, but the file holds 0:01.500"))) << log.toStdString();
    for (const QString &f : {lying, cut}) {
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(mp3Of(f))) << f.toStdString();
    }
    for (const QString &f : {longName, good}) {
        expectPlayable(mp3Of(f));
        EXPECT_FALSE(QFileInfo::exists(f));
    }

    // MP3s joined end to end, stereo then mono, and 44.1 then 22.05 kHz: the
    // decoder stops at the change, says so inside its table and exits 0.
    const QString stereo = mp3(S("stereo.mp3"), 2);
    const QString monoWav = tone(S("mono.wav"), 2, 1), lowWav = tone(S("low.wav"), 2, 2, 22050);
    ASSERT_EQ(RunProgram(S("lame"), {S("--quiet"), monoWav, path(S("mono.mp3"))}).exitCode, 0);
    ASSERT_EQ(RunProgram(S("lame"), {S("--quiet"), lowWav, path(S("low.mp3"))}).exitCode, 0);
    const QString channels = bytes(S("channels.mp3"), readAll(stereo) + readAll(path(S("mono.mp3"))));
    const QString rates = bytes(S("rates.mp3"), readAll(stereo) + readAll(path(S("low.mp3"))));
    window->fileList().ClearList();
    window->fileList().AddFiles({channels, rates, stereo});
    questions.answerMessageBox(IDNO);
    window->toolButton(S("Convert MP3 to Wav (Decode)"))->trigger();

    EXPECT_EQ(listed(), QStringList({channels, rates}));
    for (const QString &f : {channels, rates}) {
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(wavOf(f))) << f.toStdString();
    }
    EXPECT_TRUE(GlobalVars.LogLines.join(u'\n').contains(S("its format changes after 0:02.")));
    EXPECT_FALSE(QFileInfo::exists(stereo));
    EXPECT_TRUE(QFileInfo::exists(wavOf(stereo)));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// The decoder's own complaint inside its table fails the file even when the
// frames would have passed: here a stand-in decoder adds one after the real
// output, the way the real one reports a format change.
TEST_F(BatchRun, AnUnexpectedLineAnywhereFailsTheFile)
{
    MP3Settings.DeleteSource = true;
    const QString a = mp3(S("a.mp3"), 1);
    GlobalVars.Encoder = script(S("lame"), "/usr/bin/lame \"$@\" || exit\n"
                                            "echo 'Error: number of channels has changed in MP3 file - not supported' >&2\n");
    window->fileList().AddFiles({a});
    questions.answerMessageBox(IDNO);
    window->toolButton(S("Convert MP3 to Wav (Decode)"))->trigger();

    EXPECT_EQ(listed(), QStringList{a});
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(wavOf(a)));
    EXPECT_GE(GlobalVars.LogLines.indexOf(S("Error: number of channels has changed in MP3 file - not supported")), 0);
}

// An encoder that reports success over a short or broken MP3 is caught by
// the check of every output, whether or not the source is to be deleted.
TEST_F(BatchRun, OutputsAreVerifiedEvenWhenSourcesStay)
{
    MP3Settings.DeleteSource = false;
    struct Case {
        const char *name;
        QByteArray spoil; // run on the finished output "$out"
    };
    const Case cases[] = {
        {"short", "truncate -s $(( $(stat -c %s \"$out\") * 3 / 10 )) \"$out\"\n"},
        {"garbage", "head -c 20000 /dev/urandom > \"$out\"\n"},
        {"empty", ": > \"$out\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = tone(S("a.wav"), 2);
        const QString earlier = bytes(S("a.mp3"), "an earlier output");
        GlobalVars.Encoder = script(S("lame"), "/usr/bin/lame \"$@\" || exit\nout=\"${@: -1}\"\n" + c.spoil);
        window->fileList().ClearList();
        window->fileList().AddFiles({a});
        questions.answerCustom(mrYes).answerMessageBox(IDNO);
        window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

        EXPECT_EQ(listed(), QStringList{a});
        EXPECT_EQ(readAll(earlier), QByteArray("an earlier output"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        EXPECT_GE(GlobalVars.LogLines.indexOf(QRegularExpression(S("^The output is not (usable|complete): .*"))), 0)
            << GlobalVars.LogLines.join(u'\n').toStdString();
    }
}

// A source renamed over, or rewritten in place with its size kept and its
// modification time put back, while the encoder reads it: what the file holds
// now is not what was converted, so it is neither deleted nor taken as done.
TEST_F(BatchRun, ASourceReplacedDuringItsConversionIsKept)
{
    MP3Settings.DeleteSource = true;
    const QString go = tools.filePath(S("go"));
    // Opens its input first, then waits, then encodes what it opened.
    GlobalVars.Encoder = script(S("lame"), "args=(\"$@\"); exec 3<\"${args[-2]}\"; args[-2]=/dev/fd/3\n"
                                            "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.02; done\n"
                                            "exec /usr/bin/lame \"${args[@]}\"\n");
    // Each returns what the source holds once it changed.
    const struct {
        const char *name;
        std::function<QByteArray(const QString &)> change;
    } cases[] = {
        {"renamed over",
         [&](const QString &a) {
             const QString replacement = tone(S("newer.wav"), 2);
             const QByteArray newer = readAll(replacement);
             EXPECT_TRUE(QFile::rename(replacement, a) || (QFile::remove(a) && QFile::rename(replacement, a)));
             return newer;
         }},
        {"rewritten in place",
         [&](const QString &a) {
             struct stat before {};
             EXPECT_EQ(::stat(QFile::encodeName(a).constData(), &before), 0);
             // Other sound of the same length under the same header: the
             // second half of the tone first, then the first.
             const QByteArray older = readAll(a);
             const qsizetype data = older.indexOf("data") + 8;
             const qsizetype half = (older.size() - data) / 8 * 4;
             const QByteArray newer = older.left(data) + older.mid(data + half) + older.mid(data, half);
             EXPECT_NE(newer, older);
             QFile f(a);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite));
             EXPECT_EQ(f.write(newer), newer.size());
             f.close();
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(a).constData(), times, 0), 0);
             // Only the status-change time tells.
             struct stat after {};
             EXPECT_EQ(::stat(QFile::encodeName(a).constData(), &after), 0);
             EXPECT_EQ(after.st_ino, before.st_ino);
             EXPECT_EQ(after.st_size, before.st_size);
             EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
             EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
             EXPECT_NE(std::pair(after.st_ctim.tv_sec, after.st_ctim.tv_nsec),
                       std::pair(before.st_ctim.tv_sec, before.st_ctim.tv_nsec));
             return newer;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(go);
        const QString a = tone(S("a.wav"), 1);
        QByteArray newer;
        window->fileList().ClearList();
        window->fileList().AddFiles({a});
        questions.answerMessageBox(IDNO);
        whileRunning([&](TFormProgress &) {
            if (!window->batchRun().driver().anyActive())
                return false;
            // The encoder already has the old file open; the file changes under it.
            newer = c.change(a);
            QFile(go).open(QIODevice::WriteOnly);
            return true;
        });
        window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

        EXPECT_FALSE(newer.isEmpty());
        EXPECT_EQ(readAll(a), newer);
        EXPECT_EQ(listed(), QStringList{a});
        EXPECT_EQ(TFileListModel::statusText(window->fileList().model()->status(0)).toStdString(),
                  "Failed: The source file changed while it was converted; it is kept and its output discarded");
        EXPECT_FALSE(QFileInfo::exists(mp3Of(a)));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        EXPECT_GE(GlobalVars.LogLines.indexOf(QRegularExpression(S(".*source file changed while it was converted.*"))), 0)
            << GlobalVars.LogLines.join(u'\n').toStdString();
    }
}

// An encoder that prints without end keeps a bounded log; one that makes no
// progress (prints nothing, repeats itself, floods for ever) is stopped
// after the set time instead of hanging the run.
TEST_F(BatchRun, FloodingAndSilentEncodersEndTheirFileOnly)
{
    GlobalVars.EncoderTimeout = 2;
    struct Case {
        const char *name;
        QByteArray body;
        const char *reason;
    };
    const Case cases[] = {
        {"lines", "yes 'a line the encoder repeats' | head -n 1000000\n", "more lines of the encoder's output left out"},
        // Taken in pieces as lines of their own, each cut short in the log.
        {"no line end", "head -c 50000000 /dev/zero | tr '\\0' x\n", "^^^ Error Line! ^^^"},
        {"silent", "sleep 60\n", "The encoder made no progress for 2 seconds and was stopped."},
        {"endless flood", "exec yes 'a line the encoder repeats'\n",
         "The encoder made no progress for 2 seconds and was stopped."},
        {"talks without progress", "while :; do echo 'still working'; sleep 0.2; done\n",
         "The encoder made no progress for 2 seconds and was stopped."},
        {"progress that stands still",
         "printf '    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \\n'\n"
         "while :; do printf '     5/40    (12%%)|    0:00/    0:00|    0:00/    0:00|   1.0x|    0:00 \\r'; "
         "sleep 0.1; done\n",
         "The encoder made no progress for 2 seconds and was stopped."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = tone(S("a.wav"), 0.5), b = tone(S("b.wav"), 0.5);
        // The second file is converted by the real encoder once the stand-in has had its turn.
        GlobalVars.Encoder = script(S("lame"), "case \"$*\" in *a.wav*) ;; *) exec /usr/bin/lame \"$@\";; esac\n" + c.body);
        window->fileList().ClearList();
        window->fileList().AddFiles({a, b});
        questions.answerMessageBox(IDNO);
        QElapsedTimer clock;
        clock.start();
        window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();

        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(listed(), QStringList{a});
        expectPlayable(mp3Of(b));
        EXPECT_LT(GlobalVars.LogLines.size(), 400);
        qsizetype characters = 0;
        for (const QString &line : GlobalVars.LogLines)
            characters += line.size();
        EXPECT_LT(characters, 1000000);
        EXPECT_GE(GlobalVars.LogLines.indexOf(QRegularExpression(S(".*") + QRegularExpression::escape(S(c.reason)) + S(".*"))), 0)
            << GlobalVars.LogLines.mid(GlobalVars.LogLines.size() - 8).join(u'\n').left(3000).toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        QFile::remove(mp3Of(b));
    }
}

// Closing the main window during a run asks once; "Yes" stops the run the
// way "Stop now" does, writes the log and then closes the window. Until
// then the main window takes no other input: the list cannot be changed
// under the run.
TEST_F(BatchRun, ClosingTheWindowDuringARunStopsItFirst)
{
    const QString a = tone(S("a.wav"), 60), b = tone(S("b.wav"), 0.5);
    window->fileList().AddFiles({a, b});
    QFile::remove(AppPaths::logFile());
    int step = 0;
    whileRunning([&](TFormProgress &) {
        if (!converting(a))
            return false;
        if (step++ == 0) {
            QWidget *clear = window->toolBar()->widgetForAction(window->toolButton(S("Clear the list")));
            EXPECT_NE(clear, nullptr);
            if (clear)
                QTest::mouseClick(clear, Qt::LeftButton);
            QTest::keyClick(window.get(), Qt::Key_Delete, Qt::ControlModifier);
            EXPECT_EQ(listed(), QStringList({a, b})) << "the list changed during the run";
            questions.answerMessageBox(IDNO);
            window->close(); // "No": the run goes on
            EXPECT_TRUE(window->isVisible());
            return false;
        }
        questions.answerMessageBox(IDYES);
        window->close();
        return true;
    });
    window->toolButton(S("Convert Wav to MP3 (Encode)"))->trigger();
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));

    ASSERT_EQ(questions.messageBoxes.size(), 2);
    EXPECT_EQ(questions.messageBoxes[0].text, S("Stop the run and quit?"));
    EXPECT_EQ(listed(), QStringList({a, b}));
    // The kill was sent; its end notice arrives from the reader when it comes.
    EXPECT_TRUE(waitFor([&] { return !window->batchRun().driver().anyActive(); }, 5000));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(mp3Of(a)));
    EXPECT_TRUE(readAll(AppPaths::logFile()).contains("The run was stopped before"));
    EXPECT_EQ(readAll(AppPaths::listFile()), (a + S("\r\n") + b + S("\r\n")).toUtf8());
}

