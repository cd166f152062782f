/*
 * Exercises the process redirector on Linux with real child processes. It covers starting,
 * refusing to start and failed starts; properties locked while a child runs; the order in which
 * standard output, standard error and the end notice arrive; floods, grandchildren, termination
 * and destruction mid-run; argument quoting, folder, environment and priority; failing handlers,
 * chained runs and running out of descriptors. Handlers arrive on the test thread, so every wait
 * goes through PumpUntil, which spins the Qt event loop until a predicate holds or a timeout
 * passes. Recorder hooks all four callbacks and logs each event with the ProcessEnded value seen
 * at that moment. ChildRun pairs one redirector with one recorder for a single run.
 */
#include "batch/commandline.h"
#include "batch/redirector.h"
#include "settings/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Handlers run on this thread, so every wait pumps its event loop.
bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    // The deadline counts from the first call, so a predicate that never holds returns false after
    // about timeoutMs.
    QElapsedTimer clock;
    clock.start();
    // The 5 ms timer makes WaitForMoreEvents wake regularly, so done() and the deadline are
    // rechecked even when no other event arrives.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Pump(int ms)
{
    // The predicate never holds, so this always runs the event loop for about ms milliseconds and
    // delivers whatever the redirector posts meanwhile.
    PumpUntil([] { return false; }, ms);
}

QString Sh(const QString &script)
{
    return BuildCommandLine("sh", {"-c", script});
}

// Alive and not a zombie.
bool ProcessRuns(qint64 pid)
{
    // The state letter follows the last ')' of the command name and a space: in "1234 (sh) S 1
    // ..." close is the ')' and close + 2 is 'S'; a missing file means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

struct Event {
    // processEnded holds sender->ProcessEnded() at the moment the handler ran, which lets the
    // tests check that late output is flagged.
    char kind; // 'O' output, 'E' error output, 'T' terminated, 'X' reader error
    QByteArray data;
    bool processEnded;
};

// Records every event of a redirector in order.
struct Recorder {
    std::vector<Event> events;
    QByteArray out;
    QByteArray err;
    int terminated = 0;
    QString readerError;
    std::function<void(const Event &)> onEvent;

    void Attach(TRedirector &r)
    {
        // Each handler captures this, so a Recorder must stay at the same address while its
        // redirector can call it.
        r.OnData = [this](TRedirector *sender, const char *buffer, quint32 size) {
            Add('O', sender, QByteArray(buffer, size));
        };
        r.OnErrorData = [this](TRedirector *sender, const char *buffer, quint32 size) {
            Add('E', sender, QByteArray(buffer, size));
        };
        r.OnTerminated = [this](TRedirector *sender) { Add('T', sender, {}); };
        r.OnReaderError = [this](TRedirector *sender, const QString &message) {
            readerError = message;
            Add('X', sender, {});
        };
    }

    void Add(char kind, TRedirector *sender, const QByteArray &data)
    {
        events.push_back({kind, data, sender->ProcessEnded()});
        if (kind == 'O')
            out += data;
        else if (kind == 'E')
            err += data;
        else if (kind == 'T')
            ++terminated;
        // onEvent runs inside the redirector's handler, so a test can stall delivery from here.
        if (onEvent)
            onEvent(events.back());
    }

    QByteArray Kinds() const
    {
        // Yields one letter per event in arrival order, e.g. "OET" for output, error output, then
        // the end.
        QByteArray kinds;
        for (const Event &e : events)
            kinds += e.kind;
        return kinds;
    }
};

void ExpectThrows(const std::function<void()> &action, const QString &message)
{
    // Only KError is caught and compared; a run that does not throw is a test failure, and any
    // other exception type propagates.
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message.toStdString();
    } catch (const KError &e) {
        EXPECT_EQ(e.message(), message);
    }
}

// Runs `commandLine` to its end and records what it delivered.
struct ChildRun {
    TRedirector redirector;
    Recorder recorder;

    explicit ChildRun(const QString &commandLine)
    {
        recorder.Attach(redirector);
        redirector.SetCommandLine(commandLine);
    }
    bool Finish(int timeoutMs = 10000)
    {
        redirector.Execute();
        // Stops at the end notice or at a reader error, whichever comes first; returns false if
        // neither comes within timeoutMs.
        return PumpUntil([this] { return recorder.terminated > 0 || !recorder.readerError.isEmpty(); }, timeoutMs);
    }
};

TEST(Redirector, StartsEmptyAndBuildsItsCommandLine)
{
    TRedirector r;
    EXPECT_FALSE(r.Active());
    EXPECT_EQ(r.BytesAvailable(), 0u);
    EXPECT_EQ(r.ProcessInfo().processHandle, 0);
    EXPECT_EQ(r.ProcessInfo().processId, 0);
    EXPECT_FALSE(r.ProcessEnded());
    EXPECT_EQ(r.InitialPriority(), rpDefault);
    EXPECT_FALSE(r.DefaultErrorMode());
    EXPECT_FALSE(r.KillOnDestroy);
    EXPECT_FALSE(r.Environment.has_value());
    EXPECT_EQ(r.Thread(), nullptr);

    // Without ApplicationName the command line is returned as set; with it, the program and the
    // arguments are joined by one space.
    r.SetCommandLine("-V");
    EXPECT_EQ(r.GetCommandLine(), "-V");
    r.ApplicationName = "/usr/bin/lame";
    EXPECT_EQ(r.GetCommandLine(), "/usr/bin/lame -V");
}

TEST(Redirector, RefusesToStartWithoutACommandOrTwice)
{
    TRedirector r;
    ExpectThrows([&] { r.Execute(); }, "No commandline to run");
    // Text made only of blanks and tabs counts as no command line.
    r.SetCommandLine("  \t ");
    ExpectThrows([&] { r.Execute(); }, "No commandline to run");
    ExpectThrows([&] { r.Terminate(0); }, "Cannot Terminate an inactive process");

    Recorder rec;
    rec.Attach(r);
    r.SetCommandLine("sleep 5");
    r.Execute();
    // A second Execute while the first child runs throws instead of starting another child.
    ExpectThrows([&] { r.Execute(); }, "Process is already active");
    r.Terminate(0);
    ASSERT_TRUE(PumpUntil([&] { return rec.terminated == 1; }, 5000));
    EXPECT_FALSE(r.Active());
}

TEST(Redirector, FailedStartReportsTheErrorNumberAndLeavesItIdle)
{
    struct Case {
        const char *commandLine;
        const char *directory;
        int error;
    };
    // Each failure surfaces as the errno of the failed start: a missing program, an empty program
    // name or a missing folder give ENOENT, and a file without execute permission gives EACCES.
    const Case cases[] = {
        {"/no/such/program --help", "", ENOENT},
        {"no-such-program-kestrix", "", ENOENT},
        {"\"\" x", "", ENOENT},
        {"sh -c true", "/no/such/folder", ENOENT},
        {"/etc/passwd", "", EACCES},
    };
    for (const Case &c : cases) {
        TRedirector r;
        Recorder rec;
        rec.Attach(r);
        r.SetCommandLine(c.commandLine);
        r.CurrentDirectory = c.directory;
        // The message carries the bare errno number after "Error creating process : ".
        ExpectThrows([&] { r.Execute(); }, QStringLiteral("Error creating process : %1").arg(c.error));
        EXPECT_FALSE(r.Active()) << c.commandLine;
        EXPECT_EQ(r.ProcessInfo().processId, 0);
        EXPECT_EQ(r.Thread(), nullptr);

        // Idle means usable: the next start works.
        r.CurrentDirectory.clear();
        r.SetCommandLine("echo again");
        r.Execute();
        ASSERT_TRUE(PumpUntil([&] { return rec.terminated == 1; }, 5000)) << c.commandLine;
        EXPECT_EQ(rec.out, "again\n");
    }
}

TEST(Redirector, PropertiesThatCannotChangeWhileAChildRuns)
{
    TRedirector r;
    Recorder rec;
    rec.Attach(r);
    // Everything may change while idle.
    r.SetDefaultErrorMode(true);
    r.SetInitialPriority(rpIdle);
    r.SetCommandLine("sleep 5");
    r.Execute();

    // Setting a different command line while active throws; setting one that matches ignoring case
    // is accepted and stored as given.
    ExpectThrows([&] { r.SetCommandLine("sleep 6"); }, "Cannot change Commandline while process is active");
    r.SetCommandLine("SLEEP 5"); // the same text in another case
    EXPECT_EQ(r.CommandLine(), "SLEEP 5");
    ExpectThrows([&] { r.SetDefaultErrorMode(false); }, "Cannot change DefaultErrorMode while process is active");
    // Setting the value it already has is accepted while active.
    r.SetDefaultErrorMode(true);
    ExpectThrows([&] { r.SetInitialPriority(rpIdle); }, "Cannot change InititalPriority while process is active");
    r.KillOnDestroy = true; // plain fields stay settable
    r.Terminate(0);
    ASSERT_TRUE(PumpUntil([&] { return rec.terminated == 1; }, 5000));
    // Once the end notice has come, the locked properties can be changed again.
    r.SetCommandLine("true");
    r.SetInitialPriority(rpNormal);
}

TEST(Redirector, SilentChildGivesOneEndNoticeAndNoData)
{
    ChildRun run("true");
    ASSERT_TRUE(run.Finish());
    // The extra pumping shows that nothing follows the single end notice.
    Pump(300);
    EXPECT_EQ(run.recorder.Kinds(), "T");
    EXPECT_FALSE(run.redirector.Active());
    EXPECT_TRUE(run.redirector.ProcessEnded());
    EXPECT_TRUE(run.redirector.LastExit().known);
    EXPECT_EQ(run.redirector.LastExit().exitCode, 0);
    // The process handle is back to zero after the end, and the exit code of the finished child is
    // still available.
    EXPECT_EQ(run.redirector.ProcessInfo().processHandle, 0);
}

TEST(Redirector, LastOutputComesBeforeTheEndWithProcessEndedSet)
{
    // The child is quiet until just before it exits, so all of its output is read after the exit
    // was seen, and every event must carry ProcessEnded set.
    ChildRun run(Sh("sleep 0.3; printf 'last words'; printf ' and more' >&2; exit 3"));
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.recorder.Kinds(), "OET");
    for (const Event &e : run.recorder.events)
        EXPECT_TRUE(e.processEnded) << e.kind;
    EXPECT_EQ(run.recorder.out, "last words");
    EXPECT_EQ(run.recorder.err, " and more");
    EXPECT_EQ(run.redirector.LastExit().exitCode, 3);

    // Execute clears it again.
    run.redirector.SetCommandLine("sleep 1");
    // A new Execute resets ProcessEnded to false before the new child produces anything.
    run.redirector.Execute();
    EXPECT_FALSE(run.redirector.ProcessEnded());
    run.redirector.Terminate();
    ASSERT_TRUE(PumpUntil([&] { return run.recorder.terminated == 2; }, 5000));
}

// While the first chunk's handler keeps the reader waiting, the child writes
// to standard error and then to standard output. The reader finishes its pass
// (standard error) before it starts the next one with standard output.
TEST(Redirector, KeepsTheOrderWithinAndAcrossPasses)
{
    struct Case {
        const char *script;
        const char *expected;
    };
    // With the first handler stalling 500 ms, the expected strings show that each pass reads
    // standard output before standard error: X comes from output, so the same pass goes on to
    // error (E) and the next pass returns to output (O); Y comes from error, which ends its pass,
    // so the next pass yields O and then E.
    const Case cases[] = {
        {"printf X; sleep 0.1; printf E >&2; printf O; sleep 0.2", "X E O"},
        {"printf Y >&2; sleep 0.1; printf E >&2; printf O; sleep 0.2", "Y O E"},
    };
    for (const Case &c : cases) {
        ChildRun run(Sh(c.script));
        bool first = true;
        // Only the first delivered chunk sleeps; the other events are recorded at once.
        run.recorder.onEvent = [&](const Event &) {
            if (first)
                QThread::msleep(500);
            first = false;
        };
        ASSERT_TRUE(run.Finish());
        QStringList seen;
        for (const Event &e : run.recorder.events)
            if (e.kind != 'T')
                seen << QString::fromLatin1(e.data);
        EXPECT_EQ(seen.join(u' '), c.expected) << c.script;
        EXPECT_EQ(run.recorder.terminated, 1);
    }
}

TEST(Redirector, FloodOnBothStreamsLosesNothing)
{
    // Both streams get the same numbers at the same time, so a reader that drained one stream at a
    // time could let the other one's pipe fill and stall the child.
    constexpr int kLines = 3500000; // about 27 MB on each stream
    ChildRun run(Sh(QStringLiteral("seq 1 %1 >&2 & seq 1 %1; wait").arg(kLines)));
    ASSERT_TRUE(run.Finish(120000));
    QByteArray expected;
    expected.reserve(30 * 1024 * 1024);
    // Builds what seq prints, one number and a newline per line.
    for (int i = 1; i <= kLines; ++i) {
        expected += QByteArray::number(i);
        expected += '\n';
    }
    ASSERT_GT(expected.size(), 25 * 1024 * 1024);
    EXPECT_TRUE(run.recorder.out == expected) << "stdout differs, got " << run.recorder.out.size();
    EXPECT_TRUE(run.recorder.err == expected) << "stderr differs, got " << run.recorder.err.size();
    EXPECT_EQ(run.recorder.events.back().kind, 'T');
    EXPECT_EQ(run.recorder.terminated, 1);
    // Both streams were read while they were being written.
    const QByteArray kinds = run.recorder.Kinds();
    // More than one chunk per stream shows both were drained while the child was still writing,
    // not only after it ended.
    EXPECT_GT(kinds.count('O'), 1);
    EXPECT_GT(kinds.count('E'), 1);
}

TEST(Redirector, GrandchildHoldingThePipeDoesNotKeepTheRunAlive)
{
    struct Case {
        const char *script;
    };
    // A quiet grandchild, and one that keeps writing into the inherited pipe.
    const Case cases[] = {
        {"sleep 30 & echo $! >&2; echo parent-done"},
        {"yes grandchild & echo $! >&2; sleep 0.2; echo parent-done"},
    };
    for (const Case &c : cases) {
        ChildRun run(Sh(c.script));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(run.Finish(5000)) << c.script;
        // The end must come from the shell's exit, well before the 30 s grandchild goes away.
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_TRUE(run.recorder.out.contains("parent-done\n")) << c.script;
        const qint64 grandchild = run.recorder.err.trimmed().toLongLong();
        ASSERT_GT(grandchild, 0);
        if (QByteArray(c.script).startsWith("yes")) {
            // With our ends closed the writer gets SIGPIPE and goes.
            EXPECT_TRUE(PumpUntil([&] { return !ProcessRuns(grandchild); }, 3000));
        } else {
            ::kill(pid_t(grandchild), SIGKILL);
        }
        Pump(200);
        EXPECT_EQ(run.recorder.terminated, 1);
    }
}

TEST(Redirector, TerminateKillsTheWholeGroupAndStillReportsTheEnd)
{
    ChildRun run(Sh("sleep 30 & echo $!; echo ready >&2; wait"));
    run.redirector.Execute();
    // Waiting for the marker on standard error makes sure the shell has started its grandchild and
    // written its pid.
    ASSERT_TRUE(PumpUntil([&] { return run.recorder.err.contains("ready"); }, 5000));
    const qint64 grandchild = run.recorder.out.trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    const qint64 child = run.redirector.ProcessInfo().processId;
    ASSERT_TRUE(ProcessRuns(child));
    QElapsedTimer clock;
    clock.start();
    // The zero argument is passed as is; the test only relies on the child ending with SIGKILL and
    // the grandchild going with it.
    run.redirector.Terminate(0);
    EXPECT_TRUE(run.redirector.Active()); // returns at once; the end comes as a notice
    ASSERT_TRUE(PumpUntil([&] { return run.recorder.terminated == 1; }, 5000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(run.redirector.Active());
    EXPECT_TRUE(run.redirector.LastExit().signalled);
    EXPECT_EQ(run.redirector.LastExit().signal, SIGKILL);
    // The grandchild dies too, so the kill reached the whole process group and not only the shell.
    EXPECT_TRUE(PumpUntil([&] { return !ProcessRuns(grandchild); }, 3000));
    EXPECT_EQ(run.recorder.Kinds().back(), 'T');
}

TEST(Redirector, KillOnDestroyKillsTheChildWithoutAnEndNotice)
{
    for (const bool killOnDestroy : {true, false}) {
        auto r = std::make_unique<TRedirector>();
        Recorder rec;
        rec.Attach(*r);
        r->KillOnDestroy = killOnDestroy;
        // exec makes the sleeping program keep the shell's pid, so the printed pid is the process
        // whose fate is checked.
        r->SetCommandLine(Sh("echo $$; exec sleep 3"));
        r->Execute();
        ASSERT_TRUE(PumpUntil([&] { return rec.out.endsWith('\n'); }, 5000));
        const qint64 child = rec.out.trimmed().toLongLong();
        ASSERT_TRUE(ProcessRuns(child));
        // The QPointer turns null when the reader thread object is destroyed, which shows whether
        // the destructor took its reader down.
        QPointer<TRedirectorThread> reader = r->Thread();
        ASSERT_FALSE(reader.isNull());
        QElapsedTimer clock;
        clock.start();
        // Destruction must return within 500 ms although the child still has about 3 s to run.
        r.reset();
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_TRUE(reader.isNull()) << "the reader outlived the redirector";
        Pump(300);
        // Destroying the redirector never delivers an end notice, whether or not the child was
        // killed.
        EXPECT_EQ(rec.terminated, 0);
        if (killOnDestroy) {
            EXPECT_TRUE(PumpUntil([&] { return !ProcessRuns(child); }, 2000));
        } else {
            // Without KillOnDestroy the child is left alone, so the test kills it itself.
            EXPECT_TRUE(ProcessRuns(child)) << "left running without KillOnDestroy";
            ::kill(pid_t(child), SIGKILL);
        }
    }
}

// The reader may be anywhere when the redirector goes: waiting for the
// handler that destroys it, or blocked on a hand-over that has been posted
// but not yet run. Neither may hang or reach the freed redirector.
TEST(Redirector, DestroyingMidOutputNeitherHangsNorTouchesTheFreedObject)
{
    for (const bool fromHandler : {true, false}) {
        for (const bool killOnDestroy : {true, false}) {
            // A raw pointer is used because in one case the handler deletes the redirector itself
            // and the test must not delete it again.
            TRedirector *r = new TRedirector;
            r->KillOnDestroy = killOnDestroy;
            int chunks = 0;
            QPointer<TRedirectorThread> reader;
            r->OnData = [&](TRedirector *sender, const char *, quint32) {
                ++chunks;
                if (fromHandler && chunks == 3) {
                    // Deleting the sender inside its own data handler, on the third chunk, is the
                    // first way the redirector can go away.
                    delete sender;
                    r = nullptr;
                }
            };
            // Any end notice after the redirector is gone counts as a failure.
            r->OnTerminated = [&](TRedirector *) { ADD_FAILURE() << "end notice after destruction"; };
            // The flooding child keeps the reader busy, so it always has a hand-over pending when
            // the redirector is destroyed.
            r->SetCommandLine("yes flood");
            r->Execute();
            reader = r->Thread();
            if (fromHandler) {
                ASSERT_TRUE(PumpUntil([&] { return r == nullptr; }, 5000));
            } else {
                ASSERT_TRUE(PumpUntil([&] { return chunks >= 3; }, 5000));
                // Let the reader post its next hand-over without running it.
                QThread::msleep(50);
                QElapsedTimer clock;
                clock.start();
                delete r;
                r = nullptr;
                EXPECT_LT(clock.elapsed(), 500);
            }
            const int seen = chunks;
            Pump(300); // a posted hand-over still in the queue must do nothing
            // A queued hand-over run after the delete must not call the handler, so the chunk
            // count stays the same.
            EXPECT_EQ(chunks, seen);
            EXPECT_TRUE(reader.isNull());
        }
    }
}

TEST(Redirector, HostileArgumentsReachTheChildByteForByte)
{
    // Each argument holds quotes, shell syntax, wildcards, a leading dash, backslashes, non-ASCII
    // text, control characters or nothing at all; a shell that saw any of it unquoted would change
    // the bytes or create the marker file.
    const QStringList args = {
        "with blank",
        "",
        "say \"hi\" now",
        "$(touch /tmp/kestrix-pwned)",
        "`touch /tmp/kestrix-pwned`",
        "a;b && c | d > /tmp/kestrix-pwned",
        "*",
        "-leading-dash",
        "/music/-track.wav",
        "Björk – Jóga ♫ 日本.wav",
        "back\\slash\\",
        "\\\"",
        "tab\tnew\nline",
    };
    // Removing the marker first means that its presence afterwards could only come from this run.
    QFile::remove("/tmp/kestrix-pwned");
    // printf reuses its format for every argument, so each argument comes out followed by one NUL
    // byte and the output can be compared byte for byte.
    ChildRun run(BuildCommandLine("printf", QStringList{"%s\\0"} + args));
    ASSERT_TRUE(run.Finish());
    QByteArray expected;
    for (const QString &arg : args)
        expected += arg.toUtf8() + '\0';
    EXPECT_EQ(run.recorder.out, expected);
    EXPECT_TRUE(run.recorder.err.isEmpty()) << run.recorder.err.constData();
    EXPECT_FALSE(QFile::exists("/tmp/kestrix-pwned"));

    // The form the batch driver builds: program unquoted, paths quoted.
    const QString in = "/tmp/My \"Music\"/-in $(x).wav";
    const QString out = "/tmp/Ünïcode `o` ;*.mp3";
    // Here the program and the format are written raw and only the two paths go through
    // QuoteArgument.
    ChildRun driver("/usr/bin/printf %s\\0 " + QuoteArgument(in) + u' ' + QuoteArgument(out));
    ASSERT_TRUE(driver.Finish());
    EXPECT_EQ(driver.recorder.out, in.toUtf8() + '\0' + out.toUtf8() + '\0');
}

TEST(Redirector, RunsInTheGivenFolderWithTheGivenEnvironment)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/a folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    ChildRun run(Sh("pwd; echo \"$KESTRIX_VALUE\"; echo \"${HOME:-nohome}\""));
    run.redirector.CurrentDirectory = folder;
    // The list replaces the whole environment: HOME is missing from it, so the child prints the
    // fallback, which shows nothing was inherited.
    run.redirector.Environment = QStringList{"KESTRIX_VALUE=a b", "PATH=/usr/bin:/bin"};
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.recorder.out, (folder + "\na b\nnohome\n").toUtf8());

    // Without them the child has ours.
    ChildRun plain(Sh("pwd"));
    ASSERT_TRUE(plain.Finish());
    // Without CurrentDirectory or Environment the child runs in the test's current folder.
    EXPECT_EQ(plain.recorder.out, (QDir::currentPath() + "\n").toUtf8());

    // ApplicationName is the program; the command line holds the arguments.
    ChildRun app("[%s] one \"two three\"");
    app.redirector.ApplicationName = "/usr/bin/printf";
    ASSERT_TRUE(app.Finish());
    // printf applies "[%s]" to each argument, so "[one][two three]" shows that the quoted pair
    // stayed one argument.
    EXPECT_EQ(app.recorder.out, "[one][two three]");
}

TEST(Redirector, PriorityMapsToNiceValues)
{
    errno = 0;
    // getpriority can legitimately return -1, so errno, cleared beforehand, tells a failure apart
    // from a real value.
    const int ours = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    // Raising needs privileges; without them the child stays at ours.
    const bool mayRaise = geteuid() == 0;
    struct Case {
        TRedirectorPriority priority;
        int expected;
    };
    // Idle maps to nice 19; High and Realtime lower the nice value by 5 and 10, clamped at -20,
    // but only with root; otherwise those and Default and Normal keep the test's own value.
    const Case cases[] = {
        {rpDefault, ours},
        {rpIdle, 19},
        {rpNormal, ours},
        {rpHigh, mayRaise ? std::max(ours - 5, -20) : ours},
        {rpRealtime, mayRaise ? std::max(ours - 10, -20) : ours},
    };
    for (const Case &c : cases) {
        // Field 19 of /proc/<pid>/stat is the process's nice value, read here for the shell
        // itself.
        ChildRun run(Sh("sleep 0.1; cut -d' ' -f19 /proc/$$/stat"));
        run.redirector.SetInitialPriority(c.priority);
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(run.recorder.out.trimmed().toInt(), c.expected) << int(c.priority);
    }
}

TEST(Redirector, FailingHandlerStopsTheReaderAndIsReported)
{
    ChildRun run(Sh("echo $$; exec sleep 30"));
    run.redirector.OnData = [](TRedirector *, const char *buffer, quint32 size) {
        // The handler throws on the first chunk, whose text is the child's pid, so the pid can be
        // recovered from the reported message.
        throw KError("handler broke on " + QString::fromLatin1(buffer, size).trimmed());
    };
    ASSERT_TRUE(run.Finish());
    EXPECT_TRUE(run.recorder.readerError.startsWith("handler broke on "));
    const qint64 child = run.recorder.readerError.section(' ', -1).toLongLong();
    EXPECT_FALSE(run.redirector.Active());
    // The child was started to sleep 30 s, so its death within 2 s shows that the reader error
    // also ended it.
    EXPECT_TRUE(PumpUntil([&] { return !ProcessRuns(child); }, 2000));
    Pump(200);
    // A reader error replaces the end notice; none is sent.
    EXPECT_EQ(run.recorder.terminated, 0);

    // And the redirector is usable again.
    run.recorder = Recorder{};
    run.recorder.Attach(run.redirector);
    run.redirector.SetCommandLine("echo fine");
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.recorder.out, "fine\n");
}

// The batch driver starts the next file from a message posted by the end
// handler; each child's output must arrive with it and in order.
TEST(Redirector, ChildrenStartedFromTheEndNoticeFollowEachOther)
{
    TRedirector r;
    QByteArray out;
    int started = 0;
    int ended = 0;
    // Each start numbers its child, so the expected output is 1 to 20 in order.
    const auto startNext = [&] {
        r.SetCommandLine(QStringLiteral("echo %1").arg(++started));
        r.Execute();
    };
    r.OnData = [&](TRedirector *, const char *buffer, quint32 size) { out.append(buffer, size); };
    r.OnTerminated = [&](TRedirector *) {
        ++ended;
        if (started < 20)
            QTimer::singleShot(0, startNext);
    };
    startNext();
    ASSERT_TRUE(PumpUntil([&] { return ended == 20; }, 20000));
    QByteArray expected;
    for (int i = 1; i <= 20; ++i)
        expected += QByteArray::number(i) + '\n';
    EXPECT_EQ(out, expected);
}

} // namespace

namespace {

// The output parser treats what arrives after the end was seen as complete
// (nothing is held back, progress is not throttled), so the encoder's last
// lines, written in a burst right before it exits, must come with
// ProcessEnded set.
TEST(Redirector, RealEncoderLastLinesArriveWithTheEnd)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("in put.wav");
    const QString mp3 = dir.filePath("out put.mp3");
    // Makes an 8 s 44.1 kHz stereo 16-bit sine file whose name contains a space, as input for the
    // encoder.
    ChildRun sox(BuildCommandLine("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "8", "sine", "440"}));
    ASSERT_TRUE(sox.Finish(30000));
    ASSERT_TRUE(QFile::exists(wav)) << sox.recorder.err.constData();

    ChildRun lame("/usr/bin/lame -b 128 " + QuoteArgument(wav) + u' ' + QuoteArgument(mp3));
    ASSERT_TRUE(lame.Finish(60000));
    QByteArray beforeEnd;
    QByteArray afterEnd;
    for (const Event &e : lame.recorder.events)
        (e.processEnded ? afterEnd : beforeEnd) += e.data;
    // The final progress line must be among the bytes delivered after the end was seen, and never
    // before it.
    EXPECT_TRUE(afterEnd.contains("(100%)")) << afterEnd.constData();
    EXPECT_FALSE(beforeEnd.contains("(100%)")) << beforeEnd.constData();
    // The encoded file must exceed 100000 bytes, which shows the encoder ran to completion.
    EXPECT_GT(QFileInfo(mp3).size(), 100000);
}

} // namespace

namespace {

QList<int> OpenDescriptorList()
{
    QList<int> fds;
    // Each entry of /proc/self/fd is named after an open descriptor number, and System is needed
    // because the entries are symbolic links.
    for (const QString &name : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System))
        fds << name.toInt();
    return fds;
}

int OpenDescriptors()
{
    return int(OpenDescriptorList().size());
}

// Running out of descriptors at each pipe names that pipe, leaves the
// redirector idle and leaks nothing.
TEST(Redirector, PipeCreationFailuresNameThePipeAndLeakNothing)
{
    TRedirector r;
    Recorder rec;
    rec.Attach(r);
    r.SetCommandLine("echo ok");
    // Warm up, so that lazily opened descriptors (Qt's wake-ups) exist.
    r.Execute();
    ASSERT_TRUE(PumpUntil([&] { return rec.terminated == 1; }, 5000));
    Pump(100);
    const int before = OpenDescriptors();

    // Fill the holes in the descriptor table, so that a limit of n leaves
    // exactly n minus the highest open descriptor minus one free.
    const QList<int> open = OpenDescriptorList();
    const int highest = *std::max_element(open.begin(), open.end());
    QList<int> fillers;
    for (;;) {
        // open returns the lowest free number, so repeated calls fill every hole up to highest;
        // the first one above highest is closed and ends the loop.
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (fd > highest) {
            ::close(fd);
            break;
        }
        fillers << fd;
    }
    const int withFillers = OpenDescriptors();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct Case {
        int freeSlots;
        const char *message;
    };
    // Each pipe needs two descriptors: one free slot fails the first pipe, three let it through
    // and fail the second, five fail the third. With highest 9 and three free slots the limit is
    // 13; the first pipe takes 10 and 11, and only 12 is left for the second.
    const Case cases[] = {
        {1, "Error on STDIN pipe creation : "},
        {3, "Error on STDOUT pipe creation : "},
        {5, "Error on STDERR pipe creation : "},
    };
    for (const Case &c : cases) {
        rlimit low = saved;
        // Every number up to highest is taken by the fillers, so a limit of highest + 1 +
        // freeSlots leaves exactly freeSlots numbers free.
        low.rlim_cur = rlim_t(highest + 1 + c.freeSlots);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        QString message;
        try {
            r.Execute();
        } catch (const KError &e) {
            message = e.message();
        }
        // The limit is restored before any check, so later steps never run under the lowered
        // limit.
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_EQ(message, QString::fromLatin1(c.message) + QString::number(EMFILE));
        EXPECT_FALSE(r.Active());
        // A failed start must close the pipes it had already made, leaving the count as it was
        // with the fillers.
        EXPECT_EQ(OpenDescriptors(), withFillers) << c.message;
    }
    for (const int fd : fillers)
        ::close(fd);

    // After the fillers are closed, a normal run must work and leave the count where the warm-up
    // left it.
    r.Execute();
    ASSERT_TRUE(PumpUntil([&] { return rec.terminated == 2; }, 5000));
    Pump(100);
    EXPECT_EQ(OpenDescriptors(), before) << "a finished child left descriptors open";
}

} // namespace
