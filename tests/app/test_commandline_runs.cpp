// Runs started from the command line, run by the built program as a script
// would: they work on exactly what they name, never wait for a person, and
// end with a status that says how it went.
#include "platform/tagfiles.h"
#include "support/foldersnapshot.h"
#include "support/lamefixtures.h"
#include "support/programcopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status = -1;
    bool finished = false;
    QString out;
    QString err;
    qint64 ms = 0;
};

// The program in `exe` run in `folder`; `display` false takes every way to
// a screen away, as on a server or over ssh. `as` is a command that runs
// the program as another user (setpriv and its options).
Outcome run(const QString &exe, const QTemporaryDir &tmp, const QStringList &arguments, const QString &folder,
            bool display = true, const QStringList &as = {}, const QString &searchPath = {})
{
    QProcess p;
    QProcessEnvironment env = programEnvironment(tmp.filePath("home"));
    if (!searchPath.isNull())
        env.insert("PATH", searchPath);
    if (!display) {
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            env.remove(name);
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    if (as.isEmpty())
        p.start(exe, arguments);
    else
        p.start(as.first(), as.mid(1) + QStringList{exe} + arguments);
    Outcome o;
    o.finished = p.waitForFinished(60000);
    if (!o.finished) {
        p.kill();
        p.waitForFinished();
    }
    o.ms = clock.elapsed();
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// A short tone at `path`, its folders made.
bool tone(const QString &path, double seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return MakeTone(path, seconds);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void writeIni(const QTemporaryDir &tmp, const QByteArray &content) { writeFile(tmp.filePath("app/kestrix.ini"), content); }

// Every line a headless start writes is the program's own.
bool onlyProgramLines(const QString &err)
{
    for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith("kestrix: ") && !line.startsWith("Usage: ") && !line.startsWith("See \"kestrix --help\""))
            return false;
    }
    return true;
}

} // namespace

// A start that names a file converts that file: the remembered list is
// neither converted nor changed, also with "delete source" on and outputs
// to be replaced. What it did is said file by file.
TEST(CommandLineRuns, ANamedFileIsConvertedAndTheListIsLeftAlone)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a.wav", 0.3));
    ASSERT_TRUE(tone(music + "/b/three.wav", 0.3));
    writeFile(music + "/a.mp3", "an older MP3 of a");
    const QByteArray list = (music + "/a.wav\r\n" + music + "/b/three.wav\r\n").toUtf8();
    writeFile(tmp.filePath("app/kestrix.lst"), list);
    writeIni(tmp, "[Options]\r\nDelete=1\r\n");

    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        ASSERT_TRUE(tone(music + "/b/three.wav", 0.3));
        QStringList arguments{"--encode", "--close-when-done", "--overwrite", "yes", "b/three.wav"};
        if (quiet)
            arguments << "--quiet";
        const Outcome o = run(exe, tmp, arguments, music);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_GT(QFileInfo(music + "/b/three.mp3").size(), 1000);
        EXPECT_FALSE(QFile::exists(music + "/b/three.wav")) << "its source goes once its MP3 is checked";
        EXPECT_TRUE(QFile::exists(music + "/a.wav")) << "a source that was not named was deleted";
        EXPECT_EQ(readFile(music + "/a.mp3"), QByteArray("an older MP3 of a")) << "an output not named was replaced";
        EXPECT_EQ(readFile(tmp.filePath("app/kestrix.lst")), list) << "the remembered list changed";
        EXPECT_EQ(o.err.contains("kestrix: converted b/three.wav -> b/three.mp3\n"), !quiet) << o.err.toStdString();
        EXPECT_TRUE(o.err.endsWith("kestrix: 1 file converted\n")) << o.err.toStdString();
    }
}

// Nobody is there to answer: what would be a question ends the start with
// its status at once, on a display or without one, and only the program's
// own lines reach standard error.
TEST(CommandLineRuns, HeadlessStartsEndWithTheirStatus)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a.wav", 0.3));
    const struct {
        const char *name;
        QByteArray ini;
        QStringList arguments;
        int status;
        const char *says;
    } cases[] = {
        {"missing encoder", "[System]\r\nEncoder=/nowhere/lame\r\n", {"--encode", "--batch", "a.wav"}, 1,
         "kestrix: The file \"/nowhere/lame\" couldn't be found. Nothing was converted"},
        {"encoder that is a folder", "[System]\r\nEncoder=/tmp\r\n", {"--encode", "--batch", "a.wav"}, 1,
         "is a folder, not a program"},
        {"unknown option", {}, {"--encode", "--batch", "--bogus", "a.wav"}, 2, "kestrix: Unknown option 'bogus'."},
        {"missing file", {}, {"--encode", "--batch", "gone.wav"}, 2, "kestrix: \"gone.wav\" does not exist."},
        {"missing folder", {}, {"--decode", "--batch", "gone/"}, 2, "kestrix: \"gone/\" does not exist."},
        {"no files", {}, {"--encode", "--batch"}, 2, "--encode needs the files"},
        {"bad track list", {}, {"--rip", "0", "--batch"}, 2, "Invalid track list \"0\""},
        {"bad paranoia", {}, {"--rip", "all", "--paranoia", "maybe", "--batch"}, 2, "--paranoia takes on or off"},
        {"refused options", {}, {"--encode", "--batch", "--lame-options", "--bogus", "a.wav"}, 1,
         "The encoder refuses the options \"--bogus\":"},
    };
    for (const auto &c : cases) {
        for (const bool display : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (display ? "" : ", no display"));
            writeIni(tmp, c.ini);
            const Outcome o = run(exe, tmp, c.arguments, music, display);
            ASSERT_TRUE(o.finished) << "the start waited for someone";
            EXPECT_LT(o.ms, 5000);
            EXPECT_EQ(o.status, c.status) << o.err.toStdString();
            EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.says))) << o.err.toStdString();
            EXPECT_EQ(o.err.contains("Usage: "), c.status == 2) << o.err.toStdString();
            EXPECT_TRUE(onlyProgramLines(o.err)) << o.err.toStdString();
            EXPECT_FALSE(QFile::exists(music + "/a.mp3"));
        }
    }
    // A run that works says only its own lines, without a display too.
    writeIni(tmp, {});
    const Outcome o = run(exe, tmp, {"--encode", "--batch", "a.wav"}, music, false);
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(onlyProgramLines(o.err)) << o.err.toStdString();
    EXPECT_GT(QFileInfo(music + "/a.mp3").size(), 1000);
}

// A dry run says what a run would do with each file and writes nothing:
// not the outputs, not their folder, not even the settings file.
TEST(CommandLineRuns, ADryRunWritesNothing)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/tree/x/Track 1.wav", 0.2));
    ASSERT_TRUE(tone(music + "/tree/y/Track 1.wav", 0.2));
    writeFile(music + "/tree/y/old.mp3", "an MP3 of an earlier run");
    const std::string before = FolderSnapshot(tmp.path());
    const Outcome flat = run(exe, tmp, {"--dry-run", "--output-dir", "out", "tree"}, music);
    EXPECT_EQ(flat.status, 0) << flat.err.toStdString();
    const QString out = music + "/out/";
    EXPECT_EQ(flat.out.toStdString(),
              (music + "/tree/x/Track 1.wav -> " + out + "Track 1.mp3: convert\n" + music + "/tree/y/old.mp3 -> " + out
               + "old.mp3: skip: not this run's kind\n" + music + "/tree/y/Track 1.wav -> " + out
               + "Track 1.mp3: clash: same output as line 1\n")
                  .toStdString());
    const Outcome tree = run(exe, tmp, {"--dry-run", "--keep-tree", "--output-dir", "out", "tree"}, music);
    EXPECT_TRUE(tree.out.contains(out + "y/Track 1.mp3: convert\n")) << tree.out.toStdString();
    EXPECT_FALSE(tree.out.contains("clash")) << tree.out.toStdString();
    EXPECT_EQ(FolderSnapshot(tmp.path()), before) << "a dry run wrote something";
}

// The output folder of a run is made when missing; one that cannot be made
// fails the run before any file, with the reason. With the tree kept, the
// files of a tree keep their places below it and never clash.
TEST(CommandLineRuns, OutputFoldersAreMadeAndTheTreeIsKept)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    for (const char *name : {"/tree/x/Track 1.wav", "/tree/y/Track 1.wav", "/tree/y/z/Track 1.wav", "/tree/Track 1.wav"})
        ASSERT_TRUE(tone(music + name, 0.2));
    writeFile(music + "/afile", {});

    const Outcome cannot = run(exe, tmp, {"--encode", "--batch", "--output-dir", "afile/out", "tree"}, music);
    EXPECT_EQ(cannot.status, 1) << cannot.err.toStdString();
    EXPECT_TRUE(cannot.err.contains("cannot be made")) << cannot.err.toStdString();
    EXPECT_TRUE(cannot.err.contains("is not a folder")) << cannot.err.toStdString();

    const Outcome kept =
        run(exe, tmp, {"--encode", "--batch", "--keep-tree", "--jobs", "2", "--output-dir", "new/mp3", "tree"}, music);
    EXPECT_EQ(kept.status, 0) << kept.err.toStdString();
    EXPECT_TRUE(kept.err.contains("4 files converted")) << kept.err.toStdString();
    for (const char *name : {"/new/mp3/x/Track 1.mp3", "/new/mp3/y/Track 1.mp3", "/new/mp3/y/z/Track 1.mp3",
                             "/new/mp3/Track 1.mp3"})
        EXPECT_GT(QFileInfo(music + name).size(), 1000) << name;

    // The settings' own output folder, written by hand without its "/", is
    // a folder too; without the tree kept, the second "Track 1" clashes.
    writeIni(tmp, ("[General]\r\nUseInputDir=0\r\nOutDir=" + music + "/flat\r\n").toUtf8());
    const Outcome flat = run(exe, tmp, {"--encode", "--batch", "tree/x", "tree/y"}, music);
    EXPECT_EQ(flat.status, 1) << flat.err.toStdString();
    EXPECT_GT(QFileInfo(music + "/flat/Track 1.mp3").size(), 1000);
    EXPECT_TRUE(flat.err.contains("is written from")) << flat.err.toStdString();
    EXPECT_FALSE(QFile::exists(music + "/flatTrack 1.mp3"));
}

// A source the user may read but not write (mode 0444, or another user's
// file) is converted like any other: its tags are read from it, and only the
// output is written. Root writes files of any mode, so as root the program
// runs as an ordinary user.
TEST(CommandLineRuns, ReadOnlySourcesAreConvertedWithTheirTags)
{
    QStringList as;
    const passwd *user = nullptr;
    if (::geteuid() == 0) {
        user = ::getpwnam("nobody");
        if (!user || QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "needs setpriv and the user nobody to run the program as an ordinary user";
        as = QStringList{"setpriv", "--reuid=" + QString::number(user->pw_uid),
                         "--regid=" + QString::number(user->pw_gid), "--clear-groups"};
    }
    QTemporaryDir tmp;
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), open));
    const QString exe = copyProgram(tmp.filePath("app"));
    ASSERT_TRUE(QFile::setPermissions(tmp.filePath("app"), open));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a.wav", 0.3));
    ASSERT_TRUE(tone(music + "/b.aiff", 0.3));
    ASSERT_TRUE(tone(music + "/c.src.wav", 0.3));
    ASSERT_EQ(RunProgram("lame", {"--quiet", music + "/c.src.wav", music + "/c.mp3"}).exitCode, 0);
    QFile::remove(music + "/c.src.wav");
    // The user's own folders; from root, the sources stay root's, so that
    // they are another user's files as well as read-only ones.
    for (const QString &folder : {music, tmp.filePath("home")}) {
        QDir().mkpath(folder);
        if (user) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user->pw_uid, user->pw_gid), 0);
        }
    }

    const struct {
        const char *source;
        TTagFormat format;
        const char *output;
    } files[] = {
        {"a.wav", TTagFormat::Wav, "a.mp3"},
        {"b.aiff", TTagFormat::Aiff, "b.mp3"},
        {"c.mp3", TTagFormat::Mp3, "c.wav"},
    };
    QHash<QString, QByteArray> sources;
    for (const auto &f : files) {
        const QString source = music + u'/' + QString::fromUtf8(f.source);
        TTrackTags tags;
        tags.title = QString::fromUtf8(f.source);
        tags.artist = QStringLiteral("Nobody's Band");
        tags.track = 3;
        QString error;
        ASSERT_TRUE(TagFileWriter().WriteTags(source, f.format, tags, &error)) << error.toStdString();
        ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ReadOther));
        sources.insert(source, readFile(source));
    }

    const Outcome encoded = run(exe, tmp, {"--encode", "--close-when-done", "a.wav", "b.aiff"}, music, true, as);
    ASSERT_TRUE(encoded.finished);
    EXPECT_EQ(encoded.status, 0) << encoded.err.toStdString();
    const Outcome decoded = run(exe, tmp, {"--decode", "--close-when-done", "c.mp3"}, music, true, as);
    ASSERT_TRUE(decoded.finished);
    EXPECT_EQ(decoded.status, 0) << decoded.err.toStdString();

    for (const auto &f : files) {
        SCOPED_TRACE(f.source);
        TTrackTags tags;
        QString error;
        ASSERT_TRUE(ReadTags(music + u'/' + QString::fromUtf8(f.output), &tags, &error)) << error.toStdString();
        EXPECT_EQ(tags.title, QString::fromUtf8(f.source));
        EXPECT_EQ(tags.artist, QStringLiteral("Nobody's Band"));
        EXPECT_EQ(tags.track, 3);
    }
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        EXPECT_EQ(readFile(it.key()), it.value()) << it.key().toStdString() << " changed";
}

// The encoder setting names a program. A relative one is never looked for in
// the folder the program was started in: a "lame" left there by someone else
// never runs, whatever PATH holds.
TEST(CommandLineRuns, TheEncoderIsNeverTakenFromTheCurrentFolder)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    const QString marker = tmp.filePath("planted encoder ran");
    ASSERT_TRUE(tone(music + "/a.wav", 0.2));
    writeFile(music + "/lame", ("#!/bin/sh\ntouch '" + marker + "'\nexec /usr/bin/lame \"$@\"\n").toUtf8());
    ASSERT_TRUE(QFile::setPermissions(music + "/lame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString system = "/usr/bin:/bin";
    const struct {
        const char *name;
        QByteArray ini;
        QString searchPath;
        int status;
        const char *says;
    } cases[] = {
        {"default encoder, \".\" first on PATH", {}, ".:" + system, 0, "kestrix: 1 file converted"},
        {"default encoder, empty entry first on PATH", {}, ":" + system, 0, "kestrix: 1 file converted"},
        {"a bare name is looked up on PATH", "[System]\r\nEncoder=lame\r\n", system, 0, "kestrix: 1 file converted"},
        {"a bare name, PATH of the current folder only", "[System]\r\nEncoder=lame\r\n", ".::music", 1,
         "The file \"lame\" couldn't be found"},
        {"./lame", "[System]\r\nEncoder=./lame\r\n", system, 1, "The encoder \"./lame\" is a relative path"},
        {"arguments", "[System]\r\nEncoder=lame -V2\r\n", system, 1,
         "The encoder \"lame -V2\" is a command, not a program's path"},
        {"absolute path with options", "[System]\r\nEncoder=/usr/bin/lame --preset standard\r\n", system, 1,
         "is a command, not a program's path"},
        {"shell words", "[System]\r\nEncoder=$(which lame)\r\n", system, 1, "is a command, not a program's path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        QFile::remove(music + "/a.mp3");
        writeIni(tmp, c.ini);
        const Outcome o = run(exe, tmp, {"--encode", "--batch", "a.wav"}, music, true, {}, c.searchPath);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.says))) << o.err.toStdString();
        EXPECT_FALSE(QFile::exists(marker)) << "the encoder in the current folder ran";
        EXPECT_EQ(QFileInfo(music + "/a.mp3").size() > 1000, c.status == 0);
    }
}

// What cannot be converted is named with why, and a run that converts
// nothing does not end as if it had: a pipe, a device, a folder without
// sound, a link to nothing, only files of the other kind, an output name
// taken by a folder.
TEST(CommandLineRuns, SpecialSourcesAndRunsThatConvertNothingFail)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a.wav", 0.2));
    ASSERT_TRUE(tone(music + "/b.wav", 0.2));
    ASSERT_EQ(::mkfifo(QFile::encodeName(music + "/pipe.wav").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", music + "/null.wav"));
    ASSERT_TRUE(QFile::link(music + "/nothing.wav", music + "/gone.wav"));
    ASSERT_TRUE(QDir().mkpath(music + "/empty"));
    ASSERT_TRUE(QDir().mkpath(music + "/mp3s"));
    writeFile(music + "/mp3s/x.mp3", "an MP3 of an earlier run");
    ASSERT_TRUE(QDir().mkpath(music + "/b.mp3"));
    const struct {
        const char *name;
        QStringList arguments;
        int status;
        QStringList says;
        bool aConverted;
    } cases[] = {
        {"named pipe", {"pipe.wav"}, 1, {"Skipped \"pipe.wav\": it is a named pipe"}, false},
        {"device", {"null.wav"}, 1, {"Skipped \"null.wav\": it is a device"}, false},
        {"folder without sound", {"empty"}, 1, {"Skipped \"empty\": it is a folder without a file"}, false},
        {"link to nothing", {"gone.wav"}, 2, {"\"gone.wav\" does not exist"}, false},
        {"only the other kind", {"mp3s"}, 1, {"Skipped \"mp3s/x.mp3\": it is an MP3 file"}, false},
        {"output name is a folder", {"b.wav"}, 1, {"Skipped \"b.wav\": its output", "b.mp3\" is a folder"}, false},
        {"output name is a folder, replacing", {"--overwrite", "yes", "b.wav"}, 1, {"b.mp3\" is a folder"}, false},
        {"one good file among them", {"pipe.wav", "a.wav", "null.wav", "b.wav"}, 1,
         {"Skipped \"pipe.wav\": it is a named pipe", "Skipped \"null.wav\": it is a device", "b.mp3\" is a folder",
          "kestrix: 1 file converted, 3 skipped"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(music + "/a.mp3");
        const Outcome o = run(exe, tmp, QStringList{"--encode", "--batch"} + c.arguments, music);
        ASSERT_TRUE(o.finished) << "the start waited on a special file";
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        for (const QString &line : c.says)
            EXPECT_TRUE(o.err.contains(line)) << line.toStdString() << "\n" << o.err.toStdString();
        EXPECT_FALSE(o.err.contains("There are no files")) << o.err.toStdString();
        EXPECT_EQ(QFileInfo(music + "/a.mp3").size() > 1000, c.aConverted);
        EXPECT_TRUE(QFileInfo(music + "/b.mp3").isDir());
        EXPECT_TRUE(onlyProgramLines(o.err)) << o.err.toStdString();
    }

    // A source that goes away before its turn fails, named.
    ASSERT_TRUE(tone(music + "/long.wav", 30));
    ASSERT_TRUE(tone(music + "/c.wav", 0.2));
    QProcess p;
    p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
    p.setWorkingDirectory(music);
    p.start(exe, {"--encode", "--batch", "--jobs", "1", "long.wav", "c.wav"});
    QElapsedTimer clock;
    clock.start();
    while (QDir(music).entryList({".kx-*"}, QDir::Files | QDir::Hidden).isEmpty() && clock.elapsed() < 30000)
        p.waitForFinished(20);
    ASSERT_TRUE(QFile::remove(music + "/c.wav"));
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Failed \"c.wav\": ")) << err.toStdString();
    EXPECT_TRUE(err.contains("1 file converted, 1 failed")) << err.toStdString();
}

// An encoder that floods its output for ever, or stalls without progress,
// fails its file after the set time; the run says so in its status.
TEST(CommandLineRuns, EncodersThatFloodOrStallFailTheRun)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a.wav", 0.2));
    const struct {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"flood", "exec yes 'LAME 3.100 64bits (http://lame.sf.net)'\n"},
        {"stall", "echo 'LAME 3.100 64bits (http://lame.sf.net)'\nexec sleep 600\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString encoder = tmp.filePath(QString::fromUtf8(c.name));
        writeFile(encoder, "#!/bin/sh\n" + c.body);
        ASSERT_TRUE(QFile::setPermissions(encoder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeIni(tmp, ("[System]\r\nEncoder=" + encoder + "\r\nEncoderTimeout=2\r\n").toUtf8());
        const Outcome o = run(exe, tmp, {"--encode", "--batch", "a.wav"}, music);
        ASSERT_TRUE(o.finished) << "the run waited on its encoder";
        EXPECT_LT(o.ms, 30000);
        EXPECT_EQ(o.status, 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("Failed \"a.wav\": The encoder made no progress for 2 seconds and was stopped."))
            << o.err.left(2000).toStdString();
        EXPECT_FALSE(QFile::exists(music + "/a.mp3"));
        EXPECT_TRUE(QDir(music).entryList({".kx-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A data file the program reads at start, overwritten with random bytes,
// ends the start with its name; nothing is read from it or converted.
TEST(CommandLineRuns, ADataFileOfRandomBytesEndsTheStart)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a.wav", 0.2));
    const QByteArray info = readFile(tmp.filePath("app/kestrix.dat"));
    QByteArray noise(4096, '\0');
    quint32 x = 12345;
    for (char &b : noise) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    for (const char *name : {"kestrix.ini", "sondrik.ini", "kestrix.lst", "kestrix.dat"}) {
        SCOPED_TRACE(name);
        const QString file = tmp.filePath("app/") + QString::fromLatin1(name);
        writeFile(file, noise);
        for (const QStringList &arguments : {QStringList{"--encode", "--batch", "a.wav"}, QStringList{"--dry-run", "a.wav"}}) {
            const Outcome o = run(exe, tmp, arguments, music);
            ASSERT_TRUE(o.finished);
            EXPECT_EQ(o.status, 1) << o.err.toStdString();
            EXPECT_TRUE(o.err.contains("\"" + file + "\" cannot be used: it is not a text file")) << o.err.toStdString();
            EXPECT_FALSE(QFile::exists(music + "/a.mp3"));
        }
        EXPECT_EQ(readFile(file), noise) << "the file was changed";
        if (QLatin1String(name) == QLatin1String("kestrix.dat"))
            writeFile(file, info);
        else
            QFile::remove(file);
    }
}

// Names a line-based list or the encoder's messages cannot carry as they
// are: a line break converts, and its message is still the encoder's own; a
// name that is not UTF-8 is refused, named, never passed over in silence.
TEST(CommandLineRuns, NamesWithLineBreaksOrNotUtf8)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    ASSERT_TRUE(tone(music + "/a\nb.wav", 0.2));
    ASSERT_TRUE(tone(music + "/tree/c\r\nd.wav", 0.2));
    const QByteArray list = (music + "/elsewhere.wav\r\n").toUtf8();
    writeFile(tmp.filePath("app/kestrix.lst"), list);

    const Outcome named = run(exe, tmp, {"--encode", "--batch", "a\nb.wav", "tree"}, music);
    EXPECT_EQ(named.status, 0) << named.err.toStdString();
    EXPECT_TRUE(named.err.contains("2 files converted")) << named.err.toStdString();
    EXPECT_GT(QFileInfo(music + "/a\nb.mp3").size(), 1000);
    EXPECT_GT(QFileInfo(music + "/tree/c\r\nd.mp3").size(), 1000);
    EXPECT_EQ(readFile(tmp.filePath("app/kestrix.lst")), list);

    const Outcome back = run(exe, tmp, {"--decode", "--batch", "--output-dir", "back", "a\nb.mp3"}, music);
    EXPECT_EQ(back.status, 0) << back.err.toStdString();
    EXPECT_TRUE(back.err.contains("1 file converted")) << back.err.toStdString();
    EXPECT_GT(QFileInfo(music + "/back/a\nb.wav").size(), 1000);

    // Bytes that are not UTF-8, in a folder and named on the command line
    // (through a shell, which passes the bytes as they are).
    const QByteArray raw = QFile::encodeName(music) + "/odd/\xff\xfe name.wav";
    ASSERT_TRUE(QDir().mkpath(music + "/odd"));
    ASSERT_TRUE(tone(music + "/odd/plain.wav", 0.2));
    ASSERT_EQ(::rename(QFile::encodeName(music + "/odd/plain.wav").constData(), raw.constData()), 0);
    const Outcome folder = run(exe, tmp, {"--encode", "--batch", "odd"}, music);
    EXPECT_EQ(folder.status, 1) << folder.err.toStdString();
    EXPECT_TRUE(folder.err.contains(" name.wav")) << folder.err.toStdString();
    EXPECT_TRUE(folder.err.contains("not valid")) << folder.err.toStdString();
    const Outcome argument = run(exe, tmp, {"--encode", "--batch"}, music, true,
                                 {"/bin/sh", "-c", "exec \"$0\" \"$@\" \"$(printf 'odd/\\377\\376 name.wav')\""});
    EXPECT_NE(argument.status, 0) << argument.err.toStdString();
    EXPECT_TRUE(argument.err.contains(" name.wav")) << argument.err.toStdString();
    EXPECT_TRUE(argument.err.contains("not valid UTF-8")) << argument.err.toStdString();
    EXPECT_EQ(::access(raw.constData(), F_OK), 0) << "the source is gone";
    EXPECT_TRUE(QDir(music + "/odd").entryList({"*.mp3", ".kx-*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "an output or leftover was made";
    ::unlink(raw.constData()); // a name the temporary folder cannot remove
}
