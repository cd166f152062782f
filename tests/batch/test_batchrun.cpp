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
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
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
    QString outputDir(const QString &sourceFolder) const override { return sourceFolder; }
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
        for (const QString &p : paths) {
            const QFileInfo fi(p);
            host.list.append({fi.absolutePath() + u'/', fi.fileName(), fi.size()});
        }
    }
    // A stand-in encoder that runs the real one, except for inputs whose
    // names say how they are to end.
    void useEndingEncoder()
    {
        const QString p = tools.filePath(S("lame"));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\n"
                "args=(\"$@\"); in=\"${args[-2]}\"; out=\"${args[-1]}\"\n"
                "case \"$in\" in\n"
                "  *exit255*) echo 'Could not find it.' >&2; exit 255;;\n"
                "  *signal*) kill -9 $$;;\n"
                "  *unexpected*) echo 'Something the encoder never says' >&2; exec /usr/bin/lame \"$@\";;\n"
                "  *cut*) /usr/bin/lame \"$@\" 2>&1 | head -c 700 >&2; exit 0;;\n"
                "  *empty*) /usr/bin/lame \"$@\" || exit; : > \"$out\";;\n"
                "  *short*) /usr/bin/lame \"$@\" || exit; truncate -s 2000 \"$out\";;\n"
                "  *) exec /usr/bin/lame \"$@\";;\n"
                "esac\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GlobalVars.Encoder = p;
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
        const char *says; // in the file's log block
    };
    const Ending endings[] = {
        {"good1.wav", "Encoded "},
        {"exit255.wav", "The encoder ended with exit code 255."},
        {"signal.wav", "The encoder was stopped by signal 9."},
        {"unexpected.wav", "^^^ Error Line! ^^^"},
        {"cut.wav", "The encoder stopped before the end of the file."},
        {"empty.wav", "The output is not usable: "},
        {"short.wav", "The output is not complete: "},
        {"good2.wav", "Encoded "},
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
    driver->beginRun(false, &display, 2, host.list);
    driver->startFiles();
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

// What a crash or kill -9 left beside the outputs is removed when the next
// run starts there; nothing else is, and nothing another program writes now.
TEST_F(BatchEngine, LeftoverTemporaryOutputsAreRemovedAtTheStart)
{
    const QString a = tone(S("a.wav"), 0.3);
    auto touch = [&](const QString &name, const QDateTime &when) {
        QFile f(media.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("part");
        f.flush();
        EXPECT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        return f.fileName();
    };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
    const QString leftover = touch(S(".kx-AbC123.part"), before);
    const QString notOurs = touch(S(".kx-short.part"), before);
    const QString other = touch(S(".kx-Other1.mp3"), before);
    list({a});
    driver = std::make_unique<TBatchDriver>(host);
    // Written by another program while this one runs.
    const QString busy = touch(S(".kx-Busy12.part"), QDateTime::currentDateTime().addSecs(60));
    host.over = false;
    driver->beginRun(false, &display, 1, host.list);
    driver->startFiles();
    ASSERT_TRUE(waitFor([&] { return host.over; }, 60000));
    driver->endRun();

    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString &kept : {notOurs, other, busy})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_EQ(GlobalVars.LogLines.first(),
              S("Removed \"%1\", a temporary file an earlier run left behind.").arg(leftover));
    EXPECT_TRUE(host.list.isEmpty());
}
