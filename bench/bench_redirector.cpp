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
        [&] { return TimeShell("cat " + quoted + " | cat > /dev/null"); },
    });
    std::printf("redirector throughput: 100 MB in %.1f ms, `cat file > /dev/null` in %.1f ms, "
                "ratio %.2f (target <= 1.5)\n",
                best[0], best[1], best[0] / best[1]);
    // Through any pipe the bytes are copied twice more than into /dev/null
    // (into the pipe and out of it); a plain pipe shows that floor.
    std::printf("  for scale: `cat file | cat > /dev/null` in %.1f ms, ratio of the redirector to it %.2f\n",
                best[2], best[0] / best[2]);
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
