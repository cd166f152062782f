// Runs the built program itself, as a user would, from copies of its folder.
#include "app/instancechannel.h"
#include "platform/tagfiles.h"
#include "settings/inifile.h"
#include "support/accurateripfiles.h"
#include "support/discimage.h"
#include "support/fakenotifications.h"
#include "support/lamefixtures.h"
#include "support/privatebus.h"
#include "support/programcopy.h"
#include "support/programdir.h"
#include "support/ripperpagefixture.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The settings of the program copied into `tmp`'s "app" folder.
void writeSettings(const QTemporaryDir &tmp, const QByteArray &ini)
{
    QFile file(tmp.filePath("app/kestrix.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini);
}

TEST(Program, FirstStartInACopyOfTheProgramFolder)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    QProcess p;
    QProcessEnvironment env = programEnvironment(tmp.filePath("home"));
    env.insert("KESTRIX_QUIT_WHEN_SHOWN", "1");
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const IniFile ini(tmp.filePath("app/kestrix.ini"));
    EXPECT_EQ(ini.readString("General", "Description", ""), QStringLiteral("No Description"));
    EXPECT_EQ(IniFile(tmp.filePath("app/sondrik.ini")).readString("System", "Encoder", ""), tmp.filePath("app/lame"));
}

// --help and --version answer on standard output and end the program; no
// window opens, nothing is converted.
TEST(Program, HelpAndVersionAnswerAndEnd)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const struct {
        QStringList arguments;
        QByteArray says;
    } cases[] = {
        {{"--version"}, "kestrix 2.0\n"},
        {{"--help"}, "--paranoia <ON|OFF>"},
        {{"-h", "--encode", tmp.filePath("app")}, "--rip-as <FORMAT>"},
    };
    for (const auto &c : cases) {
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, c.arguments);
        ASSERT_TRUE(p.waitForFinished(10000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_TRUE(c.arguments.first() == "--version" ? out == c.says : out.contains(c.says)) << out.toStdString();
    }
    // Nothing ran: no settings were written beside the program.
    EXPECT_FALSE(QFile::exists(tmp.filePath("app/kestrix.ini")));
}

// Without a display (a server, a script over ssh) a run that closes when done
// and --version still work: nothing is shown, so nothing needs a screen.
TEST(Program, UnwatchedStartsNeedNoDisplay)
{
    QTemporaryDir tmp;
    const QString exe = copyRipper(tmp.filePath("app"));
    const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75}});
    QProcessEnvironment env = programEnvironment(tmp.filePath("home"));
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    for (const QStringList &arguments :
         {QStringList{"--version"}, QStringList{"--cd-image", image.cue, "--rip", "all", "--rip-as", "wav", "--batch"}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, arguments);
        ASSERT_TRUE(p.waitForFinished(60000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(WavData(readFile(tmp.filePath("app/Track1.wav"))) == image.trackBytes(1));
}

TEST(Program, TerminationSignalRunsTheCloseSequence)
{
    for (int sig : {SIGTERM, SIGINT}) {
        QTemporaryDir tmp;
        const QString exe = copyProgram(tmp.filePath("app"));
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {});
        ASSERT_TRUE(p.waitForStarted());
        // The toolbar keys are written once the window has been set up.
        for (int i = 0; i < 300 && !QFileInfo(tmp.filePath("app/sondrik.ini")).exists(); ++i)
            QThread::msleep(20);
        QThread::msleep(300);
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(15000)) << sig;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(p.exitCode(), 0) << sig;
        EXPECT_EQ(IniFile(tmp.filePath("app/sondrik.ini")).readString("General", "Skin", ""), QStringLiteral("Devoir"));
        EXPECT_TRUE(IniFile(tmp.filePath("app/kestrix.ini")).valueExists("Form", "width")) << sig;
    }
}

TEST(Program, ReadOnlyProgramFolderUsesThePerUserFolder)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    QTemporaryDir tmp;
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString exe = copyProgram(tmp.filePath("app"));
    QFile::setPermissions(tmp.filePath("app"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString home = tmp.filePath("home");
    QDir().mkpath(home);
    ASSERT_EQ(::chown(home.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QProcess p;
    QProcessEnvironment env = programEnvironment(home);
    env.insert("KESTRIX_QUIT_WHEN_SHOWN", "1");
    env.insert("XDG_RUNTIME_DIR", home);
    p.setProcessEnvironment(env);
    p.start("setpriv", {"--reuid=" + QString::number(nobody->pw_uid), "--regid=" + QString::number(nobody->pw_gid),
                        "--clear-groups", exe});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath("app/kestrix.ini")));
    EXPECT_TRUE(QFile::exists(home + "/.local/share/kestrix/kestrix.ini"));
    EXPECT_TRUE(QFile::exists(home + "/.local/share/kestrix/sondrik.ini"));
}

// Temporary files of rips left in `dir`.
QStringList ripLeftovers(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral(".kx-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// What the program wrote to standard error as "kestrix: ..." lines.
QStringList programProblems(QProcess &p)
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardError()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("kestrix: ")))
            lines.append(line.mid(9));
    }
    return lines;
}

TEST(Program, CommandLineRipExitsNonZeroAndSaysWhichTracksWereNotRipped)
{
    struct Case {
        const char *tracks;
        int exitCode;
        QStringList problems;
        QStringList ripped;
        qint64 binBytes = -1; // the image cut to this size before the program opens it
    };
    // --quiet: the tracks not ripped and the summary of a rip that ran.
    const Case cases[] = {
        {"all", 0, {"Summary: 2 of 2 tracks ripped; AccurateRip: 2 not checked"}, {"Track1.wav", "Track3.wav"}},
        {"1-2",
         1,
         {"Track2: it is a data track, not audio",
          "Summary: 1 of 2 tracks ripped; AccurateRip: 1 not checked; 1 failed"},
         {"Track1.wav"}},
        {"3,4", 1, {"The disc has 3 tracks; there is no track 4."}, {}},
        // Cut inside track 1: its rip must not pass for a shorter track.
        {"1",
         1,
         {"Track1: The image ends at 00:00 of the track's 00:01, so it was not saved.",
          "Summary: 0 of 1 tracks ripped; 1 failed"},
         {},
         50 * 2352},
    };
    for (const Case &c : cases) {
        QTemporaryDir tmp;
        const QString exe = copyRipper(tmp.filePath("app"));
        const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75}, {40, true}, {90}});
        if (c.binBytes >= 0) {
            ASSERT_TRUE(QFile::resize(image.bin, c.binBytes));
        }
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {"--cd-image", image.cue, "--rip", c.tracks, "--rip-as", "wav", "--close-when-done", "--quiet"});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.tracks;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.tracks;
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.tracks;
        EXPECT_EQ(programProblems(p).join(u'\n').toStdString(), c.problems.join(u'\n').toStdString()) << c.tracks;
        const QDir app(tmp.filePath("app"));
        EXPECT_EQ(app.entryList({"Track*"}, QDir::Files), c.ripped) << c.tracks;
        for (const QString &name : c.ripped) {
            QFile wav(app.filePath(name));
            ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
            EXPECT_TRUE(WavData(wav.readAll()) == image.trackBytes(name.mid(5, 1).toInt())) << name.toStdString();
        }
        EXPECT_EQ(ripLeftovers(app.path()), QStringList()) << c.tracks;
    }
}

// A track whose file exists: --overwrite decides, and a headless rip keeps
// the file without calling that a failure.
TEST(Program, CommandLineRipFollowsOverwrite)
{
    struct Case {
        QStringList options;
        bool replaced;
    };
    const Case cases[] = {
        {{"--close-when-done"}, false},
        {{"--batch", "--overwrite", "skip"}, false},
        {{"--close-when-done", "--overwrite", "yes"}, true},
    };
    for (const Case &c : cases) {
        const std::string name = c.options.join(u' ').toStdString();
        QTemporaryDir tmp;
        const QString exe = copyRipper(tmp.filePath("app"));
        const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75}, {75}});
        const QString existing = tmp.filePath("app/Track1.wav");
        {
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept by the user");
        }
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, QStringList{"--cd-image", image.cue, "--rip", "all", "--rip-as", "wav"} + c.options);
        ASSERT_TRUE(p.waitForFinished(60000)) << name;
        EXPECT_EQ(p.exitCode(), 0) << name << p.readAllStandardError().toStdString();
        const QByteArray first = readFile(existing);
        if (c.replaced)
            EXPECT_TRUE(WavData(first) == image.trackBytes(1)) << name;
        else
            EXPECT_EQ(first, QByteArray("kept by the user")) << name;
        EXPECT_TRUE(WavData(readFile(tmp.filePath("app/Track2.wav"))) == image.trackBytes(2)) << name;
        EXPECT_EQ(ripLeftovers(tmp.filePath("app")), QStringList()) << name;
    }
}

// Names from the command line too: CD-Text from the sheet, else one release
// from the look-up (a local stand-in server), in the files' names and tags.
TEST(Program, CommandLineRipsAreNamedAndTagged)
{
    QTemporaryDir tmp;
    const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75}, {75}});
    StandInServer server;
    const QString id = AudioDiscId({0, 75}, 150);
    ASSERT_FALSE(id.isEmpty());
    server.answer(200, R"({"releases": [{"id": "rel", "title": "Looked Up", "date": "1999",)"
                       R"( "artist-credit": [{"name": "Someone", "joinphrase": ""}], "media": [{"position": 1,)"
                       R"( "track-count": 2, "discs": [{"id": ")" + id.toLatin1() + R"("}], "tracks": [)"
                       R"({"id": "t1", "title": "First"}, {"id": "t2", "title": "Second"}]}]}]})");
    struct Case {
        bool cdText;
        QString album;
        QStringList titles;
    };
    const Case cases[] = {
        {true, "The Band - Sheet", {"01 - Intro.mp3", "02 - Outro.mp3"}},
        {false, "Someone - Looked Up", {"01 - First.mp3", "02 - Second.mp3"}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString exe = copyRipper(dir.filePath("app"), c.cdText ? QString() : server.address());
        QFile::copy(image.cue, dir.filePath("disc.cue"));
        QFile::copy(image.bin, dir.filePath("disc.bin"));
        if (c.cdText)
            AddCueText(dir.filePath("disc.cue"), {"PERFORMER \"The Band\"", "TITLE \"Sheet\""},
                       {"TITLE \"Intro\"", "TITLE \"Outro\""});
        QProcess p;
        p.setProcessEnvironment(programEnvironment(dir.filePath("home")));
        QStringList arguments{"--cd-image", dir.filePath("disc.cue"), "--rip", "all", "--rip-as", "mp3", "--close-when-done"};
        // The checking settings of a rip from the command line.
        if (c.cdText)
            arguments << "--test-and-copy" << "on" << "--read-offset" << "6";
        p.start(exe, arguments);
        // The stand-in server answers from this process's event loop.
        ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) << c.album.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        for (int t = 0; t < 2; ++t) {
            const QString file = dir.filePath("app/" + c.album + u'/' + c.titles.at(t));
            TTrackTags tags;
            QString error;
            ASSERT_TRUE(ReadTags(file, &tags, &error)) << error.toStdString();
            EXPECT_EQ(tags.album, c.album.section(" - ", 1));
            EXPECT_EQ(tags.track, t + 1);
            EXPECT_EQ(tags.trackTotal, 2);
        }
        if (c.cdText) {
            const QStringList logs = QDir(dir.filePath("app/" + c.album)).entryList({"*.log"});
            ASSERT_EQ(logs.size(), 1);
            const QByteArray log = readFile(dir.filePath("app/" + c.album + u'/' + logs.first()));
            EXPECT_TRUE(log.contains("Read offset: +6")) << log.toStdString();
            EXPECT_EQ(log.count("    Copy OK"), 2) << log.toStdString();
        }
    }
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(Program, ARipStoppedBySignalLeavesNoPartialTrack)
{
    for (int sig : {SIGTERM, SIGKILL}) {
        QTemporaryDir tmp;
        const QString exe = copyRipper(tmp.filePath("app"));
        // Three minutes of MP3: the signal comes long before the end.
        const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75 * 180}});
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {"--cd-image", image.cue, "--rip", "1", "--rip-as", "mp3", "--close-when-done"});
        ASSERT_TRUE(p.waitForStarted());
        const QString app = tmp.filePath("app");
        // The rip's temporary file, grown past what a settings save writes
        // under the same kind of name.
        auto ripping = [&] {
            const QStringList left = ripLeftovers(app);
            return left.size() == 1 && QFileInfo(QDir(app).filePath(left.at(0))).size() > 64 * 1024;
        };
        for (int i = 0; i < 1500 && !ripping(); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(ripping()) << sig;
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(30000)) << sig;
        EXPECT_FALSE(QFile::exists(tmp.filePath("app/Track1.mp3"))) << sig;
        if (sig == SIGKILL) {
            // All a hard kill can leave: one hidden file that says what it is.
            const QStringList left = ripLeftovers(app);
            ASSERT_EQ(left.size(), 1);
            EXPECT_TRUE(QRegularExpression("^\\.kx-[A-Za-z0-9]{6}\\.part$").match(left.at(0)).hasMatch())
                << left.at(0).toStdString();
        } else {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
            EXPECT_EQ(programProblems(p), (QStringList{"Track1: the rip was cancelled during the track",
                                                       "Summary: 0 of 1 tracks ripped, 1 not ripped: stopped"}));
            EXPECT_EQ(ripLeftovers(app), QStringList());
        }
    }
}

// The part file a rip killed outright leaves (in the folder its naming
// pattern made) goes at the next rip into that folder, whose log says so;
// the part file of a rip running meanwhile (held up, so that it is still
// writing) is held by it and stays, and that rip ends whole.
TEST(Program, TheNextRipRemovesThePartFileOfAKilledRipOnly)
{
    QTemporaryDir tmp;
    const QString exe = copyRipper(tmp.filePath("app"));
    // Three minutes: MP3 rips of track 1 are caught long before their end.
    const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75 * 180}, {75}});
    AddCueText(image.cue, {"TITLE \"Sheet\""}, {"TITLE \"Long\"", "TITLE \"Short\""});
    const QString folder = tmp.filePath("out/Sheet");
    const auto rip = [&](QProcess &p, const char *track, const char *format) {
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {"--cd-image", image.cue, "--rip", track, "--rip-as", format, "--output-dir", tmp.filePath("out"),
                      "--name-pattern", "%album%/%track% %title%", "--close-when-done"});
        ASSERT_TRUE(p.waitForStarted());
    };
    const auto size = [&](const QString &name) { return QFileInfo(QDir(folder).filePath(name)).size(); };
    // The part file that is not one of `known`, once it has grown past what
    // a settings save writes.
    const auto newPart = [&](const QStringList &known) {
        QString found;
        EXPECT_TRUE(waitUntil([&] {
            for (const QString &name : ripLeftovers(folder)) {
                if (!known.contains(name) && size(name) > 64 * 1024)
                    found = name;
            }
            return !found.isEmpty();
        }));
        return found;
    };

    QProcess running;
    rip(running, "1", "mp3");
    const QString live = newPart({});
    ASSERT_FALSE(live.isEmpty());
    ::kill(pid_t(running.processId()), SIGSTOP);

    QProcess killed;
    rip(killed, "1", "mp3");
    const QString left = newPart({live});
    ASSERT_FALSE(left.isEmpty());
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    EXPECT_EQ(ripLeftovers(folder).size(), 2);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(left)));

    QProcess next;
    rip(next, "2", "wav");
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(left)));
    EXPECT_TRUE(WavData(readFile(folder + "/02 Short.wav")) == image.trackBytes(2));
    const QString log = QString::fromUtf8(readFile(folder + "/Sheet.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("Removed \"%1/%2\", a temporary file an earlier run left behind.")
                                 .arg(folder, left)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(live)) << log.toStdString();

    ::kill(pid_t(running.processId()), SIGCONT);
    ASSERT_TRUE(running.waitForFinished(60000));
    EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(folder + "/01 Long.mp3").size(), 1000000);
    EXPECT_EQ(ripLeftovers(folder), QStringList());
}

} // namespace

// A run started from a script or a file manager's action with
// --close-when-done: nothing waits on a dialog, every message is a line on
// standard error, and the exit status says how it went.
TEST(Program, HeadlessRunsAnswerFromTheCommandLineAndExitWithTheirStatus)
{
    struct Case {
        const char *name;
        QStringList extra;     // more options
        bool broken;           // a file that cannot be converted is listed too
        bool existing;         // a.mp3 exists before the run
        int exitCode;
        QByteArray aMp3After;  // empty: a new MP3; else its old content
        const char *says;      // in standard error
    };
    const Case cases[] = {
        {"all done", {}, false, false, 0, {}, "2 files converted"},
        {"one fails", {}, true, false, 1, {}, "2 files converted, 1 failed"},
        {"existing output kept", {}, false, true, 0, "old a", "exists and is kept"},
        {"existing output replaced", {"--overwrite", "yes"}, false, true, 0, {}, "2 files converted"},
        {"bad argument", {"--overwrite", "maybe"}, false, false, 2, {}, "--overwrite takes ask, yes or skip."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString exe = copyProgram(tmp.filePath("app"));
        const QString music = tmp.filePath("music");
        QDir().mkpath(music);
        ASSERT_TRUE(MakeTone(music + "/a.wav", 0.5));
        ASSERT_TRUE(MakeTone(music + "/b.wav", 0.5));
        if (c.broken) {
            QFile f(music + "/broken.wav");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not sound at all");
        }
        if (c.existing) {
            QFile f(music + "/a.mp3");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old a");
        }
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, QStringList{"--encode", "--close-when-done"} + c.extra + QStringList{music});
        ASSERT_TRUE(p.waitForFinished(60000)) << "the program waited for something";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        // A failed file is named with why.
        EXPECT_EQ(err.contains(QStringLiteral("Failed \"%1/broken.wav\": ").arg(music)), c.broken) << err.toStdString();
        if (c.exitCode == 2)
            continue;
        // The log is kept also when files failed: nobody was there to be asked.
        EXPECT_TRUE(readFile(tmp.filePath("app/kestrix.log")).contains(c.broken ? "broken.wav" : "b.wav"));
        const QByteArray aMp3 = readFile(music + "/a.mp3");
        if (c.aMp3After.isEmpty()) {
            EXPECT_TRUE(aMp3.startsWith("ID3") || aMp3.startsWith("\xff")) << aMp3.left(8).toHex().toStdString();
        } else {
            EXPECT_EQ(aMp3, c.aMp3After);
        }
        EXPECT_GT(QFileInfo(music + "/b.mp3").size(), 1000);
    }
}

// A termination signal during a run (a logout, Ctrl+C): the run stops, its
// encoders and temporary files go, the log is written, and the program is
// gone within two seconds.
TEST(Program, ASignalDuringARunEndsItCleanly)
{
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        QTemporaryDir tmp;
        const QString exe = copyProgram(tmp.filePath("app"));
        writeSettings(tmp, "[System]\r\nPriority=1\r\nJobs=" + QByteArray::number(jobs) + "\r\n");
        const QString music = tmp.filePath("music");
        QDir().mkpath(music);
        for (const char *name : {"/a.wav", "/b.wav", "/c.wav"})
            ASSERT_TRUE(MakeTone(music + name, 120));
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {"--encode", music});
        ASSERT_TRUE(p.waitForStarted());
        // Every job has its temporary output growing.
        auto growing = [&] {
            const QFileInfoList parts = QDir(music).entryInfoList({".kx-*"}, QDir::Files | QDir::Hidden);
            return parts.size() == jobs
                   && std::all_of(parts.begin(), parts.end(), [](const QFileInfo &f) { return f.size() > 10000; });
        };
        for (int i = 0; i < 1500 && !growing(); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(growing());
        QProcess pgrep;
        pgrep.start("pgrep", {"-P", QString::number(p.processId())});
        pgrep.waitForFinished();
        const QStringList children = QString::fromLatin1(pgrep.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(children.size(), jobs);

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + SIGTERM) << "the run the signal stopped did not get done";
        for (const QString &child : children)
            EXPECT_NE(::kill(pid_t(child.toLongLong()), 0), 0) << "encoder " << child.toStdString() << " still runs";
        EXPECT_TRUE(QDir(music).entryList({".kx-*"}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(QDir(music).entryList({"*.mp3"}, QDir::Files).isEmpty());
        // The files named are the run's, not the list's.
        EXPECT_FALSE(QFile::exists(tmp.filePath("app/kestrix.lst")));
        EXPECT_TRUE(readFile(tmp.filePath("app/kestrix.log")).contains("Command: ")) << "the log of the stopped run";
    }
}

// A termination signal during a headless run (a logout, Ctrl+C, a closed
// terminal): the run stops cleanly, its last line says how far it came, and
// its exit status says a signal stopped it (as a shell says of a program the
// signal ended). The file being converted keeps its source ("delete source"
// is on) and leaves no temporary output.
TEST(Program, ASignalStopsAHeadlessRunAndItsStatusSaysSo)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    writeSettings(tmp, "[System]\r\nJobs=1\r\n[Options]\r\nDelete=1\r\n");
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    // Long enough that the signal comes while the second file is converted.
    ASSERT_TRUE(MakeTone(music + "/b.wav", 120));
    ASSERT_TRUE(MakeTone(music + "/c.wav", 120));
    const QByteArray b = readFile(music + "/b.wav");
    const QByteArray c = readFile(music + "/c.wav");
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto &sc : cases) {
        SCOPED_TRACE(sc.signal);
        QFile::remove(music + "/a.mp3");
        ASSERT_TRUE(MakeTone(music + "/a.wav", 0.5));
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {"--encode", "--close-when-done", music + "/a.wav", music + "/b.wav", music + "/c.wav"});
        // The first file's line: the run is under way.
        QByteArray err;
        QElapsedTimer clock;
        clock.start();
        while (!err.contains("kestrix: converted ") && p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("kestrix: converted ")) << err.toStdString();
        ::kill(pid_t(p.processId()), sc.signal);
        ASSERT_TRUE(p.waitForFinished(15000));
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), sc.status) << err.toStdString();
        EXPECT_TRUE(err.endsWith("\nkestrix: stopped: 1 of 3 files converted\n")) << err.toStdString();
        // No temporary or part file; the file stopped and the one never
        // started are as they were.
        EXPECT_EQ(QDir(music).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{"a.mp3", "b.wav", "c.wav"}));
        EXPECT_TRUE(readFile(music + "/b.wav") == b);
        EXPECT_TRUE(readFile(music + "/c.wav") == c);
    }
}

// The end of a run reaches the desktop as a notification, also from a run
// that ends the program.
TEST(Program, TheEndOfARunIsANotification)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
    FakeNotifications notifications;
    ASSERT_TRUE(notifications.registerOn(bus.address()));
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    ASSERT_TRUE(MakeTone(music + "/a.wav", 0.3));
    {
        QFile f(music + "/broken.wav");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no sound");
    }
    QProcess p;
    QProcessEnvironment env = programEnvironment(tmp.filePath("home"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    p.setProcessEnvironment(env);
    p.start(exe, {"--encode", "--close-when-done", music});
    // The stand-in answers from this thread: keep its events going while the program runs.
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(20);
    }
    ASSERT_EQ(p.state(), QProcess::NotRunning);
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(notifications.shown, QStringList{"Kestrix|kestrix|Encoding finished|1 file converted, 1 failed"});
}

// A program folder without its tag module still converts: the files keep
// their sound, and the log says their tags were not copied.
TEST(Program, WithoutTheTagModuleFilesStillConvert)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    ASSERT_TRUE(QFile::remove(tmp.filePath("app/libkestrix_meta.so")));
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    ASSERT_TRUE(MakeTone(music + "/a.wav", 0.5));
    QProcess p;
    p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
    p.start(exe, {"--encode", "--close-when-done", music});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(music + "/a.mp3").size(), 1000);
    EXPECT_TRUE(readFile(tmp.filePath("app/kestrix.log")).contains("The tags of the source were not copied: "));
}

// Without the tag module WAV rips are untagged and the log says so; FLAC
// rips carry their names all the same, and the log says nothing of tags.
TEST(Program, WithoutTheTagModuleFlacRipsAreStillTagged)
{
    for (const char *format : {"wav", "flac"}) {
        QTemporaryDir tmp;
        const QString exe = copyRipper(tmp.filePath("app"));
        ASSERT_TRUE(QFile::remove(tmp.filePath("app/libkestrix_meta.so")));
        const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75}});
        AddCueText(image.cue, {"TITLE \"Sheet\""}, {"TITLE \"Intro\""});
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {"--cd-image", image.cue, "--rip", "all", "--rip-as", format, "--close-when-done"});
        ASSERT_TRUE(p.waitForFinished(60000)) << format;
        EXPECT_EQ(p.exitCode(), 0) << format << p.readAllStandardError().toStdString();
        const bool flac = QByteArray(format) == "flac";
        EXPECT_EQ(readFile(tmp.filePath("app/kestrix.log")).contains("The tracks are not tagged: "), !flac) << format;
        const QStringList files = QDir(tmp.filePath("app/Sheet")).entryList({QStringLiteral("*.") + format});
        ASSERT_EQ(files.size(), 1) << format;
        if (flac) {
            QProcess metaflac;
            metaflac.start("metaflac", {"--show-tag=TITLE", "--show-tag=ALBUM", tmp.filePath("app/Sheet/") + files.first()});
            ASSERT_TRUE(metaflac.waitForFinished(10000));
            EXPECT_EQ(metaflac.readAllStandardOutput(), "TITLE=Intro\nALBUM=Sheet\n");
        }
    }
}

namespace {

// The environment of starts that share one runtime folder, where the
// running program's socket lives.
QProcessEnvironment sharedRuntime(const QTemporaryDir &tmp)
{
    QProcessEnvironment env = programEnvironment(tmp.filePath("home"));
    const QString run = tmp.filePath("run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", run);
    return env;
}

QString socketOf(const QTemporaryDir &tmp, const QString &exe)
{
    return TInstanceChannel::SocketPath(tmp.filePath("run"), QFileInfo(exe).absolutePath());
}

// Starts the program that holds the folder's place; true once it listens.
bool startFirst(QProcess &p, const QString &exe, const QTemporaryDir &tmp, const QStringList &args = {})
{
    p.setProcessEnvironment(sharedRuntime(tmp));
    p.start(exe, args);
    if (!p.waitForStarted())
        return false;
    const QString socket = socketOf(tmp, exe);
    for (int i = 0; i < 1500 && !QFile::exists(socket); ++i)
        QThread::msleep(10);
    return QFile::exists(socket);
}

// A later start from `folder`: true when it ended by itself at once with
// status 0 (a start with a window of its own would not end).
bool laterStart(const QString &exe, const QTemporaryDir &tmp, const QStringList &args, const QString &folder = {},
                QString *err = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(sharedRuntime(tmp));
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(exe, args);
    const bool ended = p.waitForFinished(15000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Still running a moment later.
bool runsOn(QProcess &p) { return p.state() != QProcess::NotRunning && !p.waitForFinished(100); }

void endProgram(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
    }
}

} // namespace

// A file manager's "Convert to MP3" while the program is open: the later
// start hands its files and its run to the open window and ends; the open
// one converts them. A start with no run only adds its files; a headless
// start, whose caller waits for its own status, does its work itself.
TEST(Program, ALaterStartHandsItsFilesAndRunToTheOpenProgram)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    for (const char *name : {"/a.wav", "/b.wav", "/c.wav"})
        ASSERT_TRUE(MakeTone(music + name, 0.3));
    QProcess first;
    ASSERT_TRUE(startFirst(first, exe, tmp));
    const QString list = tmp.filePath("app/kestrix.lst");

    // A start without a run adds its files to the list.
    EXPECT_TRUE(laterStart(exe, tmp, {music + "/b.wav"}));
    EXPECT_TRUE(waitUntil([&] { return readFile(list).contains((music + "/b.wav").toUtf8()); }));
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(music + "/b.mp3")) << "no run was asked for";

    // A run converts what it names (relative to the later start's own
    // folder), and only that: the list is neither converted nor changed.
    // Its options go with it.
    QString err;
    EXPECT_TRUE(laterStart(exe, tmp, {"--encode", "--output-dir", "out", "a.wav"}, music, &err)) << err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(music + "/out/a.mp3").size() > 1000; }))
        << "the open program did not encode";
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(music + "/b.mp3")) << "a file of the list was converted";
    EXPECT_TRUE(readFile(list).contains((music + "/b.wav").toUtf8()));
    EXPECT_FALSE(readFile(list).contains("a.wav"));

    // Outside input that is not a request is refused; the program goes on listening.
    bool taken = true;
    QString reason;
    EXPECT_TRUE(TInstanceChannel::Exchange(socketOf(tmp, exe), QByteArray("KXIR\x01\0\0\0\x08run=play", 17), 10000,
                                           &taken, &reason));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(reason.isEmpty());

    QProcess headless;
    headless.setProcessEnvironment(sharedRuntime(tmp));
    headless.start(exe, {"--encode", "--close-when-done", music + "/c.wav"});
    headless.waitForFinished(60000);
    const QString said = QString::fromLocal8Bit(headless.readAllStandardError());
    EXPECT_EQ(headless.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("converted")) << said.toStdString();
    EXPECT_GT(QFileInfo(music + "/c.mp3").size(), 1000);

    EXPECT_TRUE(runsOn(first));
    endProgram(first);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(socketOf(tmp, exe))) << "the socket goes with the program";
}

// A start the open program refuses (a named pipe where a file goes: reading
// it would hold the program) says why and ends with status 1; nothing shows
// in the open window, which takes and runs the starts after it.
TEST(Program, ARefusedStartSaysWhyAndTheOpenProgramTakesTheNext)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    ASSERT_TRUE(MakeTone(music + "/a.wav", 0.3));
    const QString pipe = music + "/pipe.wav";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess first;
    ASSERT_TRUE(startFirst(first, exe, tmp));

    for (const QStringList &arguments : {QStringList{"--encode", pipe}, QStringList{pipe}}) {
        QProcess refused;
        refused.setProcessEnvironment(sharedRuntime(tmp));
        refused.start(exe, arguments);
        ASSERT_TRUE(refused.waitForFinished(15000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(refused.exitCode(), 1);
        EXPECT_EQ(programProblems(refused),
                  QStringList{"the program already running refused the request: \"" + pipe
                              + "\" is a named pipe, not a file or folder."});
    }
    QString err;
    EXPECT_TRUE(laterStart(exe, tmp, {"--encode", music + "/a.wav"}, {}, &err)) << err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(music + "/a.mp3").size() > 1000; })) << "the next start was not run";
    EXPECT_TRUE(runsOn(first));
    endProgram(first);
}

// A process of the user nobody listening on the socket's name, holding the
// lock beside it as the program that has the place would: what a start
// sends it comes out of received(). (Only root can start one.)
class ForeignListener {
public:
    explicit ForeignListener(const QString &socket)
    {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            return;
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        const QByteArray path = QFile::encodeName(socket);
        const QByteArray lock = path + ".lock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        int report[2];
        if (::pipe(report) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Bound by root in the root's folder, listening as nobody: the
            // socket's peer is the user that listens.
            ::close(report[0]);
            const int held = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (held < 0 || ::flock(held, LOCK_EX) != 0 || fd < 0
                || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
                || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 || ::listen(fd, 4) != 0)
                ::_exit(1);
            [[maybe_unused]] ssize_t n = ::write(report[1], "R", 1);
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                char buffer[4096];
                while (client >= 0 && (n = ::read(client, buffer, sizeof(buffer))) > 0)
                    n = ::write(report[1], buffer, size_t(n));
                ::close(client);
            }
        }
        ::close(report[1]);
        m_report = report[0];
        char ready = 0;
        m_listening = m_pid > 0 && ::read(m_report, &ready, 1) == 1 && ready == 'R';
        ::fcntl(m_report, F_SETFL, O_NONBLOCK);
    }
    ~ForeignListener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0)
            ::close(m_report);
    }
    bool listening() const { return m_listening; }
    QByteArray received()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_report, buffer, sizeof(buffer))) > 0)
            m_received.append(buffer, n);
        return m_received;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    bool m_listening = false;
    QByteArray m_received;
};

// Where another user could put a socket in the place of the program's (a
// runtime folder others may write) or has one there (a process of another
// user listening on its name), nothing is handed over: no program listens,
// no start sends, and each start converts what it was asked to itself.
TEST(Program, StartsRunOnTheirOwnWhereTheSocketIsNotSafe)
{
    for (const bool foreignListener : {false, true}) {
        SCOPED_TRACE(foreignListener ? "another user listens" : "anyone may write the folder");
        QTemporaryDir tmp;
        const QString exe = copyProgram(tmp.filePath("app"));
        const QString music = tmp.filePath("music");
        QDir().mkpath(music);
        ASSERT_TRUE(MakeTone(music + "/a.wav", 0.3));
        const QProcessEnvironment env = sharedRuntime(tmp);
        std::unique_ptr<ForeignListener> listener;
        QProcess first;
        if (foreignListener) {
            if (::geteuid() != 0)
                continue;
            listener = std::make_unique<ForeignListener>(socketOf(tmp, exe));
            ASSERT_TRUE(listener->listening());
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(tmp.filePath("run")).constData(), 01777), 0);
            // The first start finds no place to listen in.
            first.setProcessEnvironment(env);
            first.start(exe, {});
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(tmp.filePath("app/sondrik.ini")); }));
        }
        QProcess later;
        later.setProcessEnvironment(env);
        later.start(exe, {"--encode", music + "/a.wav"});
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(music + "/a.mp3").size() > 1000; }));
        EXPECT_TRUE(runsOn(later)) << "the start handed its run over: " << later.readAllStandardError().toStdString();
        const QString said = QString::fromLocal8Bit(later.readAllStandardError());
        EXPECT_TRUE(said.contains(foreignListener ? "is held by a process of another user"
                                                  : "other users may enter the runtime folder"))
            << said.toStdString();
        if (listener)
            EXPECT_EQ(listener->received(), QByteArray()) << "the start sent its request to another user";
        else
            EXPECT_FALSE(QFile::exists(socketOf(tmp, exe))) << "the program listens where others may write";
        endProgram(later);
        endProgram(first);
    }
}

// A run handed over while the open program runs another waits for it to end.
TEST(Program, AHandedRunWaitsForTheRunGoingOn)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    writeSettings(tmp, "[System]\r\nPriority=1\r\nJobs=1\r\n");
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    ASSERT_TRUE(MakeTone(music + "/long.wav", 240));
    ASSERT_TRUE(MakeTone(music + "/short.wav", 0.3));
    QProcess first;
    ASSERT_TRUE(startFirst(first, exe, tmp, {"--encode", music + "/long.wav"}));
    const auto running = [&] { return !QDir(music).entryList({".kx-*"}, QDir::Files | QDir::Hidden).isEmpty(); };
    ASSERT_TRUE(waitUntil(running));

    EXPECT_TRUE(laterStart(exe, tmp, {"--encode", music + "/short.wav"}));
    EXPECT_TRUE(running()) << "the long run ended before the test could hand the short one over";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(music + "/short.mp3").size() > 1000; }, 120000))
        << "the handed run never started";
    // It started once the long run was over, not beside it.
    EXPECT_LE(QFileInfo(music + "/long.mp3").lastModified(), QFileInfo(music + "/short.mp3").lastModified());
    EXPECT_GT(QFileInfo(music + "/long.mp3").size(), 1000);
    endProgram(first);
}

// Ten starts at the same moment (a file manager opening ten selections):
// one of them takes the place and opens the window, the nine others hand
// their files to it and end; the window lists all ten.
TEST(Program, ManyStartsAtOnceShareOneWindow)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    QStringList files;
    for (int i = 1; i <= 10; ++i) {
        files << music + QStringLiteral("/f%1.wav").arg(i);
        ASSERT_TRUE(MakeTone(files.last(), 0.1));
    }
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const QString &file : files) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(sharedRuntime(tmp));
        starts.back()->start(exe, {file});
    }
    const auto ended = [&] {
        return std::count_if(starts.begin(), starts.end(), [](const std::unique_ptr<QProcess> &p) {
            return p->state() == QProcess::NotRunning || p->waitForFinished(10);
        });
    };
    ASSERT_TRUE(waitUntil([&] { return ended() == 9; }, 60000)) << ended() << " of the starts ended";
    for (const auto &p : starts) {
        if (p->state() == QProcess::NotRunning) {
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
    }
    const QString list = tmp.filePath("app/kestrix.lst");
    EXPECT_TRUE(waitUntil([&] {
        const QByteArray listed = readFile(list);
        return std::all_of(files.begin(), files.end(), [&](const QString &f) { return listed.contains(f.toUtf8()); });
    }, 30000)) << readFile(list).toStdString();
    QThread::msleep(300);
    EXPECT_EQ(ended(), 9) << "a second window opened";
    for (const auto &p : starts)
        endProgram(*p);
}

// --new-instance opens a window of its own and leaves the place to the open one.
TEST(Program, NewInstanceOpensASecondProgram)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    QProcess first;
    ASSERT_TRUE(startFirst(first, exe, tmp));
    QProcess second;
    second.setProcessEnvironment(sharedRuntime(tmp));
    second.start(exe, {"--new-instance"});
    EXPECT_FALSE(second.waitForFinished(3000))
        << "the second program ended: " << second.readAllStandardError().toStdString();
    // The open program still takes later starts.
    EXPECT_TRUE(laterStart(exe, tmp, {}));
    EXPECT_TRUE(runsOn(first));
    EXPECT_TRUE(runsOn(second));
    endProgram(second);
    endProgram(first);
}

// A program killed outright leaves its socket behind: the next start takes
// the place all the same, and the starts after it come to it.
TEST(Program, ASocketLeftByACrashDoesNotStopAStart)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    ASSERT_TRUE(MakeTone(music + "/a.wav", 0.3));
    QProcess crashed;
    ASSERT_TRUE(startFirst(crashed, exe, tmp));
    QThread::msleep(500);
    ::kill(pid_t(crashed.processId()), SIGKILL);
    crashed.waitForFinished();
    ASSERT_TRUE(QFile::exists(socketOf(tmp, exe)));

    QProcess next;
    next.setProcessEnvironment(sharedRuntime(tmp));
    next.start(exe, {});
    EXPECT_FALSE(next.waitForFinished(3000)) << "the start after the crash ended: "
                                              << next.readAllStandardError().toStdString();
    EXPECT_TRUE(laterStart(exe, tmp, {music + "/a.wav"}));
    EXPECT_TRUE(waitUntil([&] { return readFile(tmp.filePath("app/kestrix.lst")).contains("a.wav"); }));
    EXPECT_TRUE(runsOn(next));
    endProgram(next);
}

// A rip into a folder and under names of its own: the folder is made, the
// tracks and their log go there and the settings keep theirs. A rip nobody
// watches names each track as it ends, with the verdict of a slow
// AccurateRip stand-in, and ends with the summary; --quiet keeps the
// summary only. A folder that cannot be made rips nothing.
TEST(Program, CommandLineRipToAFolderOfItsOwnTellsEachTrack)
{
    QTemporaryDir database;
    StandInServer server;
    server.serveFolder(database.path());
    // The answer comes long after the tracks are read.
    server.delayAnswers(1500);
    const QStringList toFolder{"--output-dir", "out/new", "--name-pattern", "%track% %title%"};
    const struct {
        const char *name;
        QStringList options;
        int exitCode;
        QStringList lines; // %1: the test's folder
        QStringList files;
    } cases[] = {
        {"told",
         toFolder,
         0,
         {"ripped Track 1 -> out/new/01 Intro.wav (Accurate, confidence 12)",
          "ripped Track 2 -> out/new/02 Outro.wav (Accurate, confidence 12)",
          "Summary: 2 of 2 tracks ripped; AccurateRip: 2 accurate"},
         {"01 Intro.wav", "02 Outro.wav", "Sheet.log"}},
        {"quiet", toFolder + QStringList{"--quiet"}, 0, {"Summary: 2 of 2 tracks ripped; AccurateRip: 2 accurate"},
         {"01 Intro.wav", "02 Outro.wav", "Sheet.log"}},
        {"cannot be made",
         {"--output-dir", "disc.cue/new"},
         1,
         {"The output folder \"disc.cue/new\" cannot be made: \"%1/disc.cue\" is not a folder."},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString exe = copyRipper(tmp.filePath("app"));
        {
            QFile ini(tmp.filePath("app/kestrix.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[MusicBrainz]\r\nLook Up=0\r\n[AccurateRip]\r\nServer=" + server.address().toUtf8()
                      + "\r\nTimeout=10\r\n[CD Ripper]\r\nDestination=" + tmp.filePath("stored").toUtf8()
                      + "\r\nNaming Pattern=%title%\r\n");
        }
        const DiscImage image = DiscImage::write(tmp.path(), "disc", {{75}, {90}});
        AddCueText(image.cue, {"TITLE \"Sheet\""}, {"TITLE \"Intro\"", "TITLE \"Outro\""});
        ASSERT_TRUE(PublishDiscImage(database.path(), image,
                                     {ImageTrackSums(image, 1).first, ImageTrackSums(image, 2).second}, 12));
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.setWorkingDirectory(tmp.path());
        p.start(exe, QStringList{"--cd-image", image.cue, "--rip", "all", "--rip-as", "wav", "--close-when-done"}
                         + c.options);
        // The stand-in answers from this process's event loop.
        ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_EQ(programProblems(p).join(u'\n').toStdString(),
                  c.lines.join(u'\n').replace("%1", tmp.path()).toStdString());
        const QDir out(tmp.filePath("out/new"));
        EXPECT_EQ(out.entryList(QDir::Files), c.files);
        if (!c.files.isEmpty()) {
            for (int t = 1; t <= 2; ++t)
                EXPECT_TRUE(WavData(readFile(out.filePath(c.files.at(t - 1)))) == image.trackBytes(t)) << t;
            EXPECT_TRUE(readFile(out.filePath("Sheet.log")).contains("Summary: 2 of 2 tracks ripped"));
        }
        // No track went anywhere else, and the settings say what they said.
        int tracks = 0;
        for (QDirIterator it(tmp.path(), {"*.wav"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++tracks;
        EXPECT_EQ(tracks, c.files.filter(".wav").size());
        const IniFile ini(tmp.filePath("app/kestrix.ini"));
        EXPECT_EQ(ini.readString("CD Ripper", "Destination", ""), tmp.filePath("stored"));
        EXPECT_EQ(ini.readString("CD Ripper", "Naming Pattern", ""), QStringLiteral("%title%"));
    }
}
