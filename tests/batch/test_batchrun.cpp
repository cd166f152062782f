// The run engine on its own: a fake list and display around the real driver,
// the real encoder, one and two jobs at once.
#include "batch/batchdriver.h"
#include "batch/batchrun.h"
#include "batch/filerun.h"
#include "batch/infofile.h"
#include "batch/redirector.h"
#include "platform/mp3check.h"
#include "platform/tagfiles.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/partfile.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file list as the driver sees it, in memory.
class FakeHost final : public IBatchHost {
public:
    QList<BatchFile> list;
    bool over = false;
    QString caption;
    QStringList errors;

    void removeFile(const QString &fullPath) override { list.removeAt(indexOf(fullPath)); }
    void moveFileToEnd(const QString &fullPath) override { list.append(list.takeAt(indexOf(fullPath))); }
    void post(std::function<void()> f) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    }
    void runOver() override { over = true; }
    void setRunCaption(const QString &c) override { caption = c; }
    AudioInputInfo scanMp3(const QString &path) override { return ScanMp3File(path); }
    QString copyTags(const QString &source, const QString &output, QString *notice) override
    {
        return CopyTagsUnlessUnsupported(source, output, notice);
    }
    void showError(const QString &message) override { errors << message; }
    // Every state each file was given, in order.
    QHash<QString, QList<FileRunStatus>> statuses;
    void fileStatusChanged(const QString &fullPath, const FileRunStatus &status) override
    {
        statuses[fullPath] << status;
    }

    QStringList paths() const
    {
        QStringList p;
        for (const BatchFile &f : list)
            p << f.path();
        return p;
    }

private:
    qsizetype indexOf(const QString &path) const
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].path() == path)
                return i;
        ADD_FAILURE() << "not listed: " << path.toStdString();
        return 0;
    }
};

// What the run showed, kept as the progress window would.
struct RecordingDisplay final : IRunDisplay {
    QStringList statuses, titles;
    int mostRows = 0;
    int histograms = 0;
    void setVersion(const QString &) override {}
    void setOutput(const QString &) override {}
    void setWorking(const QString &) override {}
    void setStatus(const QString &text, int) override
    {
        if (statuses.isEmpty() || statuses.last() != text)
            statuses << text;
    }
    void setStatusRemaining(const QString &) override {}
    void setBatch(const QString &, int) override {}
    void setElapsed(const QString &) override {}
    void setEstimated(const QString &) override {}
    void setRemaining(const QString &) override {}
    void histogramComplete(const QStringList &) override { ++histograms; }
    void setTitle(const QString &title) override
    {
        if (titles.isEmpty() || titles.last() != title)
            titles << title;
    }
    void setJobs(const QList<RunJobRow> &rows) override { mostRows = std::max(mostRows, int(rows.size())); }
};

class BatchEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadInfoFile(AppPaths::infoFile());
        GlobalVars.Encoder = S("/usr/bin/lame");
        GlobalVars.Priority = 1;
        MP3Settings.DeleteSource = false;
    }

    QString tone(const QString &name, double seconds)
    {
        const QString p = media.filePath(name);
        EXPECT_TRUE(MakeTone(p, seconds)) << p.toStdString();
        return p;
    }
    void list(const QStringList &paths)
    {
        host.list.clear();
        host.statuses.clear();
        for (const QString &p : paths) {
            const QFileInfo fi(p);
            host.list.append({fi.absolutePath() + u'/', fi.fileName(), fi.size()});
        }
    }
    // A stand-in encoder that runs the real one, except for inputs whose
    // names match one of `cases` (the branches of a bash case statement on
    // the input; $in and $out name the input and the output).
    void useEncoderScript(const char *cases)
    {
        const QString p = tools.filePath(S("lame"));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/bash\n"
                           "args=(\"$@\"); in=\"${args[-2]}\"; out=\"${args[-1]}\"\n"
                           "case \"$in\" in\n")
                + cases
                + "  *) exec /usr/bin/lame \"$@\";;\n"
                  "esac\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GlobalVars.Encoder = p;
    }
    // One whose inputs' names say how they are to end.
    void useEndingEncoder()
    {
        useEncoderScript("  *exit255*) echo 'Could not find it.' >&2; exit 255;;\n"
                         "  *signal*) kill -9 $$;;\n"
                         "  *unexpected*) echo 'Something the encoder never says' >&2; exec /usr/bin/lame \"$@\";;\n"
                         "  *cut*) /usr/bin/lame \"$@\" 2>&1 | head -c 700 >&2; exit 0;;\n"
                         "  *empty*) /usr/bin/lame \"$@\" || exit; : > \"$out\";;\n"
                         "  *short*) /usr/bin/lame \"$@\" || exit; truncate -s 2000 \"$out\";;\n");
    }
    // Runs the list through a fresh driver with `jobs` encoders until the run is over.
    void run(int jobs, bool decode = false, const std::function<void(TBatchDriver &)> &during = {})
    {
        host.over = false;
        driver = std::make_unique<TBatchDriver>(host);
        driver->beginRun(decode, &display, jobs, host.list);
        driver->startFiles();
        ASSERT_TRUE(waitFor(
            [&] {
                if (during)
                    during(*driver);
                return host.over;
            },
            120000));
        driver->endRun();
    }
    QStringList leftovers() const
    {
        QStringList found;
        QDirIterator it(media.path(), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString p = it.next();
            if (QFileInfo(p).fileName().startsWith(S(".kx-")))
                found << p;
        }
        return found;
    }
    // The log's blocks, one per file, as lists of lines; the run's summary apart.
    static QList<QStringList> blocks(const QStringList &log)
    {
        QList<QStringList> out{{}};
        for (const QString &line : log) {
            if (line.isEmpty())
                out.append(QStringList());
            else
                out.last().append(line);
        }
        out.removeLast(); // "Encoded n files in ..." and what follows
        return out;
    }

    ProgramDir program;
    QTemporaryDir media;
    QTemporaryDir tools;
    FakeHost host;
    RecordingDisplay display;
    std::unique_ptr<TBatchDriver> driver;
};

} // namespace

// Every way a file can end, with one encoder and with two: what stays listed,
// what is kept, what the log says, and that nothing temporary is left.
TEST_F(BatchEngine, EveryEndingWithOneAndTwoJobs)
{
    useEndingEncoder();
    MP3Settings.DeleteSource = true;
    struct Ending {
        const char *name;
        const char *says;   // in the file's log block
        const char *listed; // the start of the file list's "Failed: ..." reason; null when done
    };
    const Ending endings[] = {
        {"good1.wav", "Encoded ", nullptr},
        {"exit255.wav", "The encoder ended with exit code 255.", "The encoder ended with exit code 255"},
        {"signal.wav", "The encoder was stopped by signal 9.", "The encoder was stopped by signal 9"},
        {"unexpected.wav", "^^^ Error Line! ^^^", "The encoder printed an unexpected message"},
        {"cut.wav", "The encoder stopped before the end of the file.", "The encoder stopped before the end of the file"},
        {"empty.wav", "The output is not usable: ", "The output is not usable: "},
        {"short.wav", "The output is not complete: ", "The output is not complete: "},
        {"good2.wav", "Encoded ", nullptr},
    };
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        QStringList paths;
        for (const Ending &e : endings)
            paths << tone(S(e.name), 1.0);
        list(paths);
        run(jobs);

        const QStringList failed = paths.mid(1, 6);
        if (jobs == 1) {
            EXPECT_EQ(host.paths(), failed);
        } else {
            const QStringList left = host.paths();
            EXPECT_EQ(QSet<QString>(left.begin(), left.end()), QSet<QString>(failed.begin(), failed.end()));
            EXPECT_EQ(display.mostRows, 2);
        }
        for (const QString &f : failed) {
            EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
            EXPECT_FALSE(QFileInfo::exists(QString(f).replace(S(".wav"), S(".mp3")))) << f.toStdString();
        }
        for (const QString &f : {paths.first(), paths.last()}) {
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
            EXPECT_GT(QFileInfo(QString(f).replace(S(".wav"), S(".mp3"))).size(), 1000) << f.toStdString();
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();

        // One block per file, whole: its command first, its verdict in it.
        const QList<QStringList> fileBlocks = blocks(GlobalVars.LogLines);
        ASSERT_EQ(fileBlocks.size(), 8) << GlobalVars.LogLines.join(u'\n').toStdString();
        QSet<QString> seen;
        for (const QStringList &block : fileBlocks) {
            ASSERT_TRUE(block.first().startsWith(S("Command: "))) << block.join(u'\n').toStdString();
            EXPECT_EQ(block.filter(S("Command: ")).size(), 1) << block.join(u'\n').toStdString();
            for (const Ending &e : endings) {
                if (!block.first().contains(S(e.name)))
                    continue;
                seen.insert(S(e.name));
                EXPECT_TRUE(block.join(u'\n').contains(S(e.says))) << e.name << "\n" << block.join(u'\n').toStdString();
            }
        }
        EXPECT_EQ(seen.size(), 8);

        // The file list was told each file's road: waiting, converting with a
        // percentage that only grows, and failed with why; a file that is
        // done leaves the list with its last percentage.
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(endings[i].name);
            const QList<FileRunStatus> road = host.statuses.value(paths[i]);
            ASSERT_GE(road.size(), 2);
            EXPECT_EQ(road.first().state, FileRunStatus::Waiting);
            int percent = -1;
            for (const FileRunStatus &step : road.mid(1, road.size() - (endings[i].listed ? 2 : 1))) {
                EXPECT_EQ(step.state, FileRunStatus::Converting);
                EXPECT_GE(step.percent, percent);
                percent = step.percent;
            }
            EXPECT_GE(percent, 0) << "converting was shown";
            if (endings[i].listed) {
                EXPECT_EQ(road.last().state, FileRunStatus::Failed);
                EXPECT_TRUE(road.last().reason.startsWith(S(endings[i].listed))) << road.last().reason.toStdString();
                EXPECT_FALSE(road.last().reason.endsWith(u'.')) << road.last().reason.toStdString();
            } else {
                EXPECT_EQ(road.last().state, FileRunStatus::Converting);
            }
        }
        // The run keeps the failed files with their reasons, in the order they failed.
        ASSERT_EQ(driver->run()->failures().size(), 6);
        for (const TBatchRun::Failure &f : driver->run()->failures())
            EXPECT_TRUE(failed.contains(f.path)) << f.path.toStdString();
        EXPECT_EQ(GlobalVars.LogLines.last(),
                  S("There were unexpected LAME messages for 6 files, please check log for error messages."));
        for (const QString &f : paths) {
            QFile::remove(f);
            QFile::remove(QString(f).replace(S(".wav"), S(".mp3")));
        }
    }
}

// Two jobs make the same files and the same log blocks as one.
TEST_F(BatchEngine, TwoJobsMakeWhatOneMakes)
{
    const QStringList names = {S("a.wav"), S("b.wav"), S("c.wav"), S("d.wav"), S("e.wav")};
    // The same sources for both runs (a new tone would be dithered anew).
    QList<QByteArray> sources;
    for (int i = 0; i < names.size(); ++i)
        sources << ReadAll(tone(names[i], 0.5 + 0.4 * i));
    QMap<int, QMap<QString, QByteArray>> outputs;
    QMap<int, QList<QStringList>> logs;
    for (int jobs : {1, 2}) {
        QStringList paths;
        for (int i = 0; i < names.size(); ++i) {
            QFile f(media.filePath(names[i]));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(sources[i]);
            paths << f.fileName();
        }
        list(paths);
        run(jobs);
        EXPECT_TRUE(host.list.isEmpty());
        for (const QString &p : paths) {
            const QString mp3 = QString(p).replace(S(".wav"), S(".mp3"));
            outputs[jobs][QFileInfo(mp3).fileName()] = QCryptographicHash::hash(ReadAll(mp3), QCryptographicHash::Sha1);
            QFile::remove(mp3);
        }
        QList<QStringList> fileBlocks = blocks(GlobalVars.LogLines);
        // The speed and times of the summary line and the temporary file's
        // name differ from run to run.
        static const QRegularExpression figures(S("^Encoded (\\d+) samples in .*$"));
        static const QRegularExpression temporary(S("\\.kx-\\w{6}\\.part"));
        for (QStringList &block : fileBlocks) {
            for (QString &line : block) {
                line.replace(figures, S("Encoded \\1 samples"));
                line.replace(temporary, S(".kx-?.part"));
            }
        }
        std::sort(fileBlocks.begin(), fileBlocks.end());
        logs[jobs] = fileBlocks;
    }
    EXPECT_EQ(outputs[1], outputs[2]);
    EXPECT_EQ(logs[1], logs[2]);
    EXPECT_EQ(logs[2].size(), names.size());
}

// A tagged WAV's tags go into its MP3, and an MP3's back into the WAV it is
// decoded to; a file without tags gives none. Every output is still checked
// whole, tags and all.
TEST_F(BatchEngine, TagsGoWithTheSoundBothWays)
{
    TTrackTags tags;
    tags.title = S("Sørensen's \"Air\"");
    tags.artist = S("Ann & Bo");
    tags.album = S("Nights");
    tags.year = S("1997");
    tags.genre = S("Jazz");
    tags.track = 3;
    tags.trackTotal = 12;
    const QString tagged = tone(S("tagged.wav"), 1.0), plain = tone(S("plain.wav"), 1.0);
    QString error;
    ASSERT_TRUE(TagFileWriter().WriteTags(tagged, TTagFormat::Wav, tags, &error)) << error.toStdString();
    list({tagged, plain});
    run(2);
    ASSERT_TRUE(host.list.isEmpty()) << GlobalVars.LogLines.join(u'\n').toStdString();

    TTrackTags read;
    ASSERT_TRUE(ReadTags(media.filePath(S("tagged.mp3")), &read, &error)) << error.toStdString();
    EXPECT_EQ(read, tags);
    ASSERT_TRUE(ReadTags(media.filePath(S("plain.mp3")), &read, &error)) << error.toStdString();
    EXPECT_TRUE(read.isEmpty());

    // And back: the WAVs are made anew from the MP3s.
    QFile::remove(tagged);
    QFile::remove(plain);
    list({media.filePath(S("tagged.mp3")), media.filePath(S("plain.mp3"))});
    run(1, true);
    ASSERT_TRUE(host.list.isEmpty()) << GlobalVars.LogLines.join(u'\n').toStdString();
    ASSERT_TRUE(ReadTags(tagged, &read, &error)) << error.toStdString();
    EXPECT_EQ(read, tags);
    EXPECT_TRUE(CheckWavOutput(tagged).ok()) << CheckWavOutput(tagged).error.toStdString();
    ASSERT_TRUE(ReadTags(plain, &read, &error)) << error.toStdString();
    EXPECT_TRUE(read.isEmpty());
}

// Stop now kills every encoder and leaves every file as it was; when done
// lets the files in flight finish and starts no other.
TEST_F(BatchEngine, StopNowAndWhenDoneWithTwoJobs)
{
    MP3Settings.DeleteSource = true;
    const QStringList paths = {tone(S("long1.wav"), 120), tone(S("long2.wav"), 120), tone(S("short.wav"), 0.3)};
    list(paths);
    driver = std::make_unique<TBatchDriver>(host);
    const QString kept = S("/m/kept.wav");
    driver->beginRun(false, &display, 2, host.list, {{kept, S("its output \"/m/kept.mp3\" exists and is kept"), false}});
    driver->startFiles();
    ASSERT_EQ(host.statuses.value(kept).size(), 1);
    EXPECT_EQ(host.statuses.value(kept)[0].state, FileRunStatus::Skipped);
    EXPECT_EQ(host.statuses.value(kept)[0].reason, S("its output \"/m/kept.mp3\" exists and is kept"));
    QList<qint64> children;
    ASSERT_TRUE(waitFor([&] {
        const auto files = driver->filesInFlight();
        if (files.size() != 2 || !files[0]->frameTableSeen || !files[1]->frameTableSeen)
            return false;
        for (const TFileRun *f : files)
            children << f->redirector->ProcessInfo().processId;
        return true;
    }));
    driver->endRun();
    for (qint64 child : children)
        EXPECT_TRUE(waitFor([&] { return ::kill(pid_t(child), 0) != 0; }, 5000)) << child;
    EXPECT_FALSE(driver->anyActive());
    EXPECT_EQ(host.paths(), paths);
    // Stopped in the middle, or never started: the list says so, or nothing.
    EXPECT_EQ(host.statuses.value(paths[0]).last().state, FileRunStatus::Stopped);
    EXPECT_EQ(host.statuses.value(paths[1]).last().state, FileRunStatus::Stopped);
    EXPECT_EQ(host.statuses.value(paths[2]).last().state, FileRunStatus::None);
    for (const QString &p : paths)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.paths(), paths) << "late notices change nothing";

    // When done: the two long files were started; both finish, the third waits.
    const QStringList shorter = {tone(S("one.wav"), 4), tone(S("two.wav"), 4), tone(S("three.wav"), 0.3)};
    list(shorter);
    run(2, false, [](TBatchDriver &d) {
        if (d.filesInFlight().size() == 2)
            d.setStopWhenDone(true);
    });
    EXPECT_EQ(host.paths(), QStringList{shorter[2]});
    EXPECT_EQ(host.statuses.value(shorter[2]).last().state, FileRunStatus::None) << "it waits no more";
    EXPECT_FALSE(QFileInfo::exists(shorter[0]));
    EXPECT_FALSE(QFileInfo::exists(shorter[1]));
    EXPECT_FALSE(QFileInfo::exists(S("three.mp3")));
    EXPECT_TRUE(QFileInfo::exists(shorter[2]));
    EXPECT_TRUE(GlobalVars.LogLines.filter(S("Command: ")).size() == 2);
}

// The run's figures: bytes of the files that ended and each file's share of
// its own bytes; the summary at the end.
TEST(BatchRunFigures, BatchPercentEstimateAndSummary)
{
    TBatchRun run(false, {{S("/m/"), S("a.wav"), 1000}, {S("/m/"), S("b.wav"), 2000}, {S("/m/"), S("c.wav"), 1000}},
                  100.0);
    BatchFile f;
    ASSERT_TRUE(run.takeNext(f));
    TFileRun a;
    a.bytes = f.size;
    run.fileEnded(a, true);
    ASSERT_TRUE(run.takeNext(f));
    TFileRun b;
    b.bytes = f.size;
    b.percent = 50;
    // 1000 + 1000 of 4000 bytes after one minute: two minutes in all.
    const TBatchRun::Figures fig = run.figures({&b}, 100.0 + 60.0 / 86400);
    EXPECT_EQ(fig.bytesDone, 2000);
    EXPECT_EQ(fig.percent, 50);
    EXPECT_EQ(FormatRunTime(fig.estimated), S("0:02:00"));
    EXPECT_EQ(FormatRunTime(fig.estimated - fig.elapsed), S("0:01:00"));
    run.fileEnded(b, false);
    EXPECT_EQ(run.summary(100.0 + 61.0 / 86400),
              QStringList({QString(), S("Encoded one file in 0:01:01"),
                           S("There was an unexpected LAME message for one file, please check log for error messages.")}));

    TBatchRun empty(true, {{S("/m/"), S("z.mp3"), 0}}, 1.0);
    EXPECT_EQ(empty.figures({}, 2.0).percent, 0) << "no division by an empty total";
    EXPECT_LT(empty.figures({}, 2.0).estimated, 0);
}

// The question after a run with failures names the first five files with
// why, counts the rest, and says where the log is.
TEST(BatchRunFigures, TheFailureQuestionNamesTheFailedFiles)
{
    const QString log = S("/home/u/.local/share/kestrix/kestrix.log");
    for (const int failed : {1, 5, 7}) {
        SCOPED_TRACE(failed);
        QList<BatchFile> files;
        for (int i = 1; i <= failed; ++i)
            files.append({S("/m/"), S("f%1.wav").arg(i), 10});
        TBatchRun run(false, files, 1.0);
        BatchFile f;
        while (run.takeNext(f)) {
            TFileRun file;
            file.input = f.path();
            run.fileEnded(file, false, f.name == S("f2.wav") ? QString() : S("why ") + f.name);
        }
        const QStringList lines = FailedRunQuestion(run, log).split(u'\n');
        EXPECT_EQ(lines.first(), failed == 1 ? S("One file was not converted:") : S("%1 files were not converted:").arg(failed));
        EXPECT_EQ(lines.at(2), S("    f1.wav: why f1.wav"));
        if (failed > 1) {
            EXPECT_EQ(lines.at(3), S("    f2.wav")) << "no reason, no colon";
        }
        EXPECT_EQ(lines.filter(S(".wav")).size(), std::min(failed, 5));
        EXPECT_EQ(lines.contains(S("    and 2 more")), failed == 7);
        EXPECT_EQ(lines.at(lines.size() - 2), S("The log with the details is saved as \"%1\".").arg(log));
        EXPECT_EQ(lines.last(), S("Do you want to view the log?"));
    }
}

// The encoder's times come in the window's one format.
TEST(BatchRunFigures, EncoderTimesInTheWindowsFormat)
{
    const struct {
        const char *printed, *shown;
    } cases[] = {{"0:07", "0:00:07"}, {" 12:34 ", "0:12:34"}, {"1:02:03", "1:02:03"}, {"0:00", "0:00:00"},
                 {"?", "?"}, {"", ""}, {"1:x", "1:x"}, {"1:2:3:4", "1:2:3:4"}};
    for (const auto &c : cases)
        EXPECT_EQ(EncoderTimeText(S(c.printed)), S(c.shown)) << c.printed;
}

// What a crash or kill -9 left beside the outputs is removed when the next
// run starts there, however recent; nothing else is, and nothing being
// written now: another program holds the lock on its file, or has handed it
// to its encoder, which holds it after that program was killed. The run's
// own encoder is handed the lock on its output in the same way.
TEST_F(BatchEngine, LeftoverTemporaryOutputsAreRemovedAtTheStart)
{
    // Long enough for its encoder to be looked at while it runs.
    const QString a = tone(S("a.wav"), 30);
    auto touch = [&](const QString &name) {
        QFile f(media.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("part");
        return f.fileName();
    };
    const QString notOurs = touch(S(".kx-short.part"));
    const QString other = touch(S(".kx-Other1.mp3"));
    list({a});
    driver = std::make_unique<TBatchDriver>(host);
    // Left while this program was already running.
    const QString leftover = touch(S(".kx-AbC123.part"));
    PartFileHold busyHold;
    const QString busy = CreateTemporaryBeside(media.filePath(S("b.mp3")), busyHold);
    PartFileHold orphanHold;
    const QString orphan = CreateTemporaryBeside(media.filePath(S("c.mp3")), orphanHold);
    TRedirector orphanEncoder;
    orphanEncoder.KillOnDestroy = true;
    orphanEncoder.InheritedDescriptor = orphanHold.descriptor();
    orphanEncoder.SetCommandLine(S("sleep 60"));
    orphanEncoder.Execute();
    orphanHold.release();

    host.over = false;
    driver->beginRun(false, &display, 1, host.list);
    driver->startFiles();
    const std::vector<const TFileRun *> running = driver->filesInFlight();
    ASSERT_EQ(running.size(), 1u);
    ASSERT_TRUE(running.front()->started);
    const qint64 encoder = running.front()->redirector->ProcessInfo().processId;
    EXPECT_EQ(QFileInfo(S("/proc/%1/fd/3").arg(encoder)).symLinkTarget(), running.front()->temporary);
    ASSERT_TRUE(waitFor([&] { return host.over; }, 60000));
    driver->endRun();

    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString &kept : {notOurs, other, busy, orphan})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_EQ(GlobalVars.LogLines.filter(S("earlier run")),
              QStringList{S("Removed \"%1\", a temporary file an earlier run left behind.").arg(leftover)});
    EXPECT_TRUE(host.list.isEmpty());

    // Once their holders are gone, they are leftovers too.
    orphanEncoder.Terminate();
    ASSERT_TRUE(waitFor([&] { return !orphanEncoder.Active(); }));
    busyHold.release();
    EXPECT_EQ(RemoveLeftoverParts({media.path()}).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(busy));
    EXPECT_FALSE(QFileInfo::exists(orphan));
}

namespace {

// The samples a WAV's data chunk holds, per channel.
qint64 WavFrames(const QString &path) { return CheckWavOutput(path).frames; }

} // namespace

// With delete source on, a source goes only when its output holds exactly
// its samples: every MPEG version, both ways, and an output that is 529
// samples short (the decoder's delay, 66 ms at 8 kHz) keeps its source.
TEST_F(BatchEngine, SourcesAreDeletedOnlyForOutputsOfExactlyTheirLength)
{
    MP3Settings.DeleteSource = true;
    // The real encoder, except that an output named "short" loses its last 529 samples.
    useEncoderScript("  *short*.wav) sox \"$in\" \"$in.cut.wav\" trim 0 -529s && /usr/bin/lame \"${@:1:$#-2}\" \"$in.cut.wav\" \"$out\"; r=$?; rm -f \"$in.cut.wav\"; exit $r;;\n"
                     "  *short*.mp3) /usr/bin/lame \"$@\" || exit; sox -t wav \"$out\" -t wav \"$out.cut\" trim 0 -529s && mv \"$out.cut\" \"$out\";;\n");
    struct Case {
        int rate;
        const char *options; // for making the MP3 to decode
    };
    const Case cases[] = {{44100, ""}, {48000, ""}, {32000, ""}, {22050, ""}, {24000, ""},
                          {16000, ""}, {11025, ""}, {12000, ""}, {8000, ""}, {8000, "-b 8"}};
    QStringList wavs, mp3s;
    for (const Case &c : cases) {
        const QString base = S("r%1%2").arg(c.rate).arg(*c.options ? S("-b8") : QString());
        const QString wav = media.filePath(base + S(".wav"));
        ASSERT_TRUE(MakeTone(wav, 0.77, 2, c.rate));
        const QString mp3 = media.filePath(S("from-") + base + S(".mp3"));
        QStringList args = QString::fromUtf8(c.options).split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(RunProgram(S("/usr/bin/lame"), args << wav << mp3).exitCode, 0);
        wavs << wav;
        mp3s << mp3;
    }
    ASSERT_TRUE(MakeTone(media.filePath(S("short8k.wav")), 0.77, 2, 8000));
    ASSERT_EQ(RunProgram(S("/usr/bin/lame"), {S("-b"), S("8"), media.filePath(S("short8k.wav")), media.filePath(S("short8k.mp3"))}).exitCode, 0);
    mp3s << media.filePath(S("short8k.mp3"));
    wavs << media.filePath(S("short-enc8k.wav"));
    ASSERT_TRUE(MakeTone(wavs.last(), 0.77, 2, 8000));
    QFile::rename(media.filePath(S("short8k.wav")), media.filePath(S("kept-short8k.wav")));

    // Decoding: each MP3's output holds what the decoder counts in it.
    QHash<QString, qint64> counted;
    for (const QString &mp3 : mp3s)
        counted[mp3] = ScanMp3File(mp3).frames;
    list(mp3s);
    run(2, true);
    for (const QString &mp3 : mp3s) {
        SCOPED_TRACE(mp3.toStdString());
        const QString wav = QString(mp3).replace(S(".mp3"), S(".wav"));
        if (mp3.contains(S("short"))) {
            EXPECT_TRUE(QFileInfo::exists(mp3));
            EXPECT_FALSE(QFileInfo::exists(wav));
            EXPECT_EQ(host.statuses.value(mp3).last().state, FileRunStatus::Failed);
            EXPECT_TRUE(host.statuses.value(mp3).last().reason.startsWith(S("The output is not complete")));
        } else {
            EXPECT_FALSE(QFileInfo::exists(mp3));
            EXPECT_EQ(WavFrames(wav), counted[mp3]);
        }
    }

    // Encoding the WAVs the MP3s were made from.
    QHash<QString, qint64> lengths;
    for (const QString &wav : wavs)
        lengths[wav] = WavFrames(wav);
    list(wavs);
    run(2);
    for (const QString &wav : wavs) {
        SCOPED_TRACE(wav.toStdString());
        const QString mp3 = QString(wav).replace(S(".wav"), S(".mp3"));
        if (wav.contains(S("short"))) {
            EXPECT_TRUE(QFileInfo::exists(wav));
            EXPECT_FALSE(QFileInfo::exists(mp3));
        } else {
            EXPECT_FALSE(QFileInfo::exists(wav));
            const AudioInputInfo out = ScanMp3File(mp3);
            EXPECT_TRUE(out.lengthExact);
            EXPECT_EQ(out.frames, lengths[wav]);
        }
    }
}

// A source whose length cannot be measured (a WAV holding an MP3, named
// .mp3) is converted, and kept with its row saying why.
TEST_F(BatchEngine, AnUnmeasuredSourceConvertsAndIsKept)
{
    MP3Settings.DeleteSource = true;
    const QString wav = tone(S("inner.wav"), 1.0);
    const QString inner = media.filePath(S("inner.mp3"));
    ASSERT_EQ(RunProgram(S("/usr/bin/lame"), {wav, inner}).exitCode, 0);
    const QByteArray frames = ReadAll(inner);
    QByteArray riff = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt " + QByteArray("\x10\0\0\0\x55\0\x02\0", 8)
                      + QByteArray("\x44\xac\0\0\x80\x3e\0\0\x01\0\0\0", 12) + "data" + QByteArray(4, '\0') + frames;
    qToLittleEndian<quint32>(quint32(riff.size() - 8), riff.data() + 4);
    qToLittleEndian<quint32>(quint32(frames.size()), riff.data() + 40);
    const QString wrapped = media.filePath(S("wrapped.mp3"));
    {
        QFile f(wrapped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(riff);
    }
    list({wrapped});
    run(1, true);
    EXPECT_TRUE(QFileInfo::exists(wrapped));
    EXPECT_GT(WavFrames(media.filePath(S("wrapped.wav"))), 0);
    EXPECT_EQ(host.paths(), QStringList{wrapped}) << "its row stays";
    const FileRunStatus last = host.statuses.value(wrapped).last();
    EXPECT_EQ(last.state, FileRunStatus::Kept);
    EXPECT_TRUE(last.reason.contains(S("could not be measured"))) << last.reason.toStdString();
    EXPECT_TRUE(GlobalVars.LogLines.join(u'\n').contains(S("was kept: it is a WAV or AIFF file")));
    EXPECT_EQ(driver->run()->filesDone, 1);
}

// Tags and notes before the sound are no sound: a WAV with 10,000 INFO
// entries and an AIFF with a 1 MB annotation convert to MP3s that hold
// exactly their sound, and their sources go as any other's.
TEST_F(BatchEngine, MetadataBeforeTheSoundIsNotEncoded)
{
    MP3Settings.DeleteSource = true;
    const QByteArray plain = ReadAll(tone(S("plain.wav"), 1.0));
    const qsizetype fmtAt = plain.indexOf("fmt "), dataAt = plain.indexOf("data");
    ASSERT_TRUE(fmtAt > 0 && dataAt > fmtAt);
    const QByteArray fmt = plain.mid(fmtAt, 24);
    const QByteArray pcm = plain.mid(dataAt + 8);
    ASSERT_EQ(pcm.size(), 44100 * 4);
    auto le = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    auto be = [](quint32 v) { QByteArray b(4, '\0'); qToBigEndian(v, b.data()); return b; };
    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString p = media.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return p;
    };

    QByteArray entries;
    for (int i = 0; i < 10000; ++i)
        entries += "ICMT" + le(2) + QByteArray("x\0", 2);
    const QByteArray infoList = "LIST" + le(quint32(entries.size() + 4)) + "INFO" + entries;
    const QByteArray wavBody = "WAVE" + fmt + infoList + "data" + le(quint32(pcm.size())) + pcm;
    const QString wav = write(S("notes.wav"), "RIFF" + le(quint32(wavBody.size())) + wavBody);

    QByteArray bigEndian = pcm;
    for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    // 44100 Hz as an 80-bit extended float.
    const QByteArray rate("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    const QByteArray comm = "COMM" + be(18) + QByteArray("\0\x02", 2) + be(44100) + QByteArray("\0\x10", 2) + rate;
    const QByteArray anno = "ANNO" + be(1 << 20) + QByteArray(1 << 20, 'n');
    const QByteArray ssnd = "SSND" + be(quint32(bigEndian.size() + 8)) + be(0) + be(0) + bigEndian;
    const QByteArray aiffBody = "AIFF" + comm + anno + ssnd;
    const QString aiff = write(S("annotated.aiff"), "FORM" + be(quint32(aiffBody.size())) + aiffBody);

    for (const QString &source : {wav, aiff}) {
        const AudioInputInfo info = CheckInputFile(source);
        ASSERT_TRUE(info.ok()) << info.error.toStdString();
        EXPECT_EQ(info.frames, 44100);
        EXPECT_TRUE(NeedsPlainCopy(info)) << source.toStdString();
    }
    EXPECT_FALSE(NeedsPlainCopy(CheckInputFile(media.filePath(S("plain.wav")))));

    list({wav, aiff});
    run(2);
    for (const TBatchRun::Failure &f : driver->run()->failures())
        ADD_FAILURE() << f.path.toStdString() << ": " << f.reason.toStdString();
    for (const QString &source : {wav, aiff}) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_FALSE(QFileInfo::exists(source)) << "its output holds its sound, so it goes";
        const AudioInputInfo out = ScanMp3File(QString(source).replace(QRegularExpression(S("\\.aiff?$|\\.wav$")), S(".mp3")));
        EXPECT_EQ(out.frames, 44100);
    }
    EXPECT_EQ(leftovers(), QStringList());
}
