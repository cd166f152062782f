// Measures the child-process redirector against plain commands doing the
// same work in the same run:
//  (a) 100 MB of output read through the redirector (`cat file`) against
//      `cat file > /dev/null`;
//  (b) 500 short children started one after another, each from the end
//      notice of the one before, against a shell loop running /bin/true 500
//      times (the external program: the shell's built-in `true` starts no
//      process at all).
// Each side runs several times, taking turns; the best time counts, so that
// a busy machine disturbs the ratio as little as possible.
//
// For (a) it also times two readers of the same child's pipe written in plain
// C: one that reads into a buffer (what any reader must do) and one that
// hands the pipe's pages to /dev/null without copying them (splice), the
// least any pipe can cost. `cat file > /dev/null` copies each byte once;
// through a pipe the child copies it a second time, so even the splice
// reader is well above `cat`, and that floor is printed beside the target.

#include "batch/commandline.h"
#include "batch/redirector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr qint64 kBytes = 100 * 1024 * 1024;
constexpr int kChildren = 500;
// Rounds: (a) is short, (b) takes seconds per round.
constexpr int kThroughputRounds = 15;
constexpr int kChildrenRounds = 3;

double TimeShell(const QByteArray &script)
{
    QElapsedTimer clock;
    clock.start();
    if (std::system(script.constData()) != 0)
        std::fprintf(stderr, "command failed: %s\n", script.constData());
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done` holds.
void RunUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(1);
    if (!done())
        loop.exec();
}

double TimeThroughput(const QString &file)
{
    TRedirector redirector;
    qint64 received = 0;
    bool ended = false;
    redirector.OnData = [&](TRedirector *, const char *, quint32 size) { received += size; };
    redirector.OnErrorData = redirector.OnData;
    redirector.OnTerminated = [&](TRedirector *) { ended = true; };
    redirector.SetCommandLine(BuildCommandLine("cat", {file}));
    QElapsedTimer clock;
    clock.start();
    redirector.Execute();
    RunUntil([&] { return ended; });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (received != kBytes)
        std::fprintf(stderr, "lost output: %lld of %lld bytes\n", received, kBytes);
    return ms;
}

// `cat file` into a 1 MB pipe (as the redirector sets it up), drained by a
// plain loop: read() into a buffer, or splice() into /dev/null.
double TimePlainPipe(const QString &file, bool copy)
{
    QElapsedTimer clock;
    clock.start();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const QByteArray path = QFile::encodeName(file);
    char *argv[] = {const_cast<char *>("cat"), const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    qint64 received = 0;
    if (spawned == 0) {
        if (copy) {
            std::vector<char> buffer(1 << 20);
            for (ssize_t n; (n = ::read(fds[0], buffer.data(), buffer.size())) > 0;)
                received += n;
        } else {
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            for (ssize_t n; (n = ::splice(fds[0], nullptr, null, nullptr, 1 << 20, 0)) > 0;)
                received += n;
            ::close(null);
        }
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (received != kBytes)
        std::fprintf(stderr, "plain pipe reader lost output: %lld of %lld bytes\n", received, kBytes);
    return ms;
}

double TimeChildren()
{
    TRedirector redirector;
    int started = 0;
    int ended = 0;
    redirector.SetCommandLine("/bin/true");
    // As the batch driver does: the end handler posts the start of the next.
    redirector.OnTerminated = [&](TRedirector *sender) {
        ++ended;
        if (started < kChildren)
            QTimer::singleShot(0, [&, sender] {
                ++started;
                sender->Execute();
            });
    };
    QElapsedTimer clock;
    clock.start();
    ++started;
    redirector.Execute();
    RunUntil([&] { return ended == kChildren; });
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs every measure in turn, round after round, so that all meet the same
// load, and keeps the best time of each.
std::vector<double> BestOf(int rounds, const std::vector<std::function<double()>> &measures)
{
    std::vector<double> best(measures.size(), 1e300);
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < measures.size(); ++i)
            best[i] = std::min(best[i], measures[i]());
    return best;
}

void BenchThroughput(const QString &file)
{
    const QByteArray quoted = "'" + QFile::encodeName(file) + "'";
    TimeShell("cat " + quoted + " > /dev/null"); // into the page cache
    const std::vector<double> best = BestOf(kThroughputRounds, {
        [&] { return TimeThroughput(file); },
        [&] { return TimeShell("cat " + quoted + " > /dev/null"); },
        [&] { return TimePlainPipe(file, true); },
        [&] { return TimePlainPipe(file, false); },
    });
    std::printf("redirector throughput: 100 MB in %.1f ms, `cat file > /dev/null` in %.1f ms, "
                "ratio %.2f (target <= 1.5)%s\n",
                best[0], best[1], best[0] / best[1], best[0] / best[1] > 1.5 ? "  MISSED" : "");
    std::printf("  the same child's pipe read by a plain read() loop: %.1f ms (ratio %.2f to `cat`); "
                "the redirector is %.2f of it\n",
                best[2], best[2] / best[1], best[0] / best[2]);
    std::printf("  the least a pipe costs, its pages spliced to /dev/null uncopied: %.1f ms, "
                "ratio %.2f to `cat`\n",
                best[3], best[3] / best[1]);
}

void BenchChildren()
{
    const std::vector<double> best = BestOf(kChildrenRounds, {
        TimeChildren,
        [] { return TimeShell("i=0; while [ $i -lt 500 ]; do /bin/true; i=$((i+1)); done"); },
    });
    std::printf("redirector start-up: %d children in %.1f ms, shell loop running /bin/true in %.1f ms, "
                "ratio %.2f (target <= 2)\n",
                kChildren, best[0], best[1], best[0] / best[1]);
}

} // namespace

// Arguments: none for both measures, or "throughput" or "children".
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    const QString file = dir.filePath("data.bin");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131 + i / 7) & 0xff);
        for (qint64 written = 0; written < kBytes; written += block.size())
            out.write(block);
    }
    if (only.isEmpty() || only == "throughput")
        BenchThroughput(file);
    if (only.isEmpty() || only == "children")
        BenchChildren();
    std::fflush(stdout);
    return 0;
}
