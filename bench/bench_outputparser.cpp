// The encoder output parser alone, on real captured lame output (CBR, VBR with
// its histogram rows, and a decode), fed in pipe-sized chunks. Prints the
// parser's rate and its ratio against a plain pass that only finds the line
// ends of the same bytes. Target: at least 500 MB/s.

#include "batch/filerun.h"
#include "batch/outputparser.h"
#include "settings/mp3settings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

// The machine is shared with other work: time what this thread spends.
struct CpuTimer {
    // Set at construction; seconds() is this thread's processor time since then, so other threads
    // and processes do not count.
    double start = now();
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    double seconds() const { return now() - start; }
};

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits at most 300,000 ms, five minutes; whatever was written by then is returned. Merged
    // channels keep output from both streams.
    p.waitForFinished(300000);
    return p.readAll();
}

// Chunks imitate pipe reads: a 10,000-byte output is fed as 4096, 4096 and 1808 bytes.
constexpr qsizetype kChunk = 4096;

double parseAll(const QByteArray &output, bool decode, qint64 rounds)
{
    CpuTimer t;
    for (qint64 r = 0; r < rounds; ++r) {
        // A fresh TFileRun per round, so no parse state carries into the next round.
        TFileRun file;
        for (qsizetype pos = 0; pos < output.size(); pos += kChunk) {
            const QByteArrayView chunk(output.constData() + pos, std::min(kChunk, output.size() - pos));
            decode ? ParseDecodeOutput(file, chunk, false) : ParseEncodeOutput(file, chunk, false);
        }
        decode ? FinishDecodeOutput(file) : FinishEncodeOutput(file);
    }
    return t.seconds();
}

double plainLineEnds(const QByteArray &output, qint64 rounds, qint64 &sink)
{
    CpuTimer t;
    for (qint64 r = 0; r < rounds; ++r) {
        const char *p = output.constData();
        const char *end = p + output.size();
        for (; p < end; ++p)
            sink += (*p == '\r' || *p == '\n');
    }
    return t.seconds();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                               QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"),
                               QStringLiteral("120"), QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")});
    struct Sample {
        const char *name;
        QByteArray output;
        bool decode;
    };
    // Both encodes write the same MP3, so the decode, run last, decodes the VBR file.
    Sample samples[] = {
        {"cbr", run(QStringLiteral("lame"), {QStringLiteral("-b"), QStringLiteral("128"), wav, mp3}), false},
        {"vbr", run(QStringLiteral("lame"), {QStringLiteral("-V"), QStringLiteral("2"), wav, mp3}), false},
        {"decode", run(QStringLiteral("lame"), {QStringLiteral("--decode"), mp3, dir.filePath(QStringLiteral("b.wav"))}), true},
    };
    GlobalVars.EncodeInfoMsgs = {QStringLiteral("LAME 3.100"), QStringLiteral("Using polyphase lowpass filter"),
                                 QStringLiteral("Encoding ")};
    // Each length equals its message's character count, for example 10 for "LAME 3.100".
    GlobalVars.EncodeInfoLengths = {10, 30, 9};
    GlobalVars.DecodeInfoMsgs = {QStringLiteral("input:"), QStringLiteral("output:"), QStringLiteral("skipping ")};
    GlobalVars.DecodeInfoLengths = {6, 7, 9};

    qint64 sink = 0;
    double worst = 1e9;
    for (const Sample &s : samples) {
        if (s.output.size() < 1000) {
            std::fprintf(stderr, "%s: no encoder output captured\n", s.name);
            return 1;
        }
        // Rounds are chosen to parse about 300 MiB: a 50,000-byte output gives 314,572,800 /
        // 50,000 = 6291 rounds, never fewer than 1.
        const qint64 rounds = std::max<qint64>(1, (300LL << 20) / s.output.size());
        const double mb = double(s.output.size()) * double(rounds) / 1e6;
        // A warm-up of one twentieth of the rounds, at least one, before the timed pass.
        parseAll(s.output, s.decode, std::max<qint64>(1, rounds / 20)); // warm-up
        const double parser = parseAll(s.output, s.decode, rounds);
        const double plain = plainLineEnds(s.output, rounds, sink);
        // Rate in decimal MB per processor second; the slowest sample is checked against the 500
        // MB/s target.
        const double rate = mb / parser;
        worst = std::min(worst, rate);
        std::printf("output parser, %-6s (%7lld bytes x %lld): %8.0f MB/s; plain line-end scan %8.0f MB/s; "
                    "ratio parser/plain time %.2f\n",
                    s.name, static_cast<long long>(s.output.size()), static_cast<long long>(rounds), rate, mb / plain,
                    parser / plain);
    }
    std::printf("output parser: slowest %.0f MB/s (target >= 500 MB/s) %s\n", worst, worst >= 500 ? "OK" : "MISSED");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is printed as the kernel gives it, in kilobytes on Linux.
    std::printf("output parser: peak memory %ld KB (whole benchmark process)\n", usage.ru_maxrss);
    std::fprintf(stderr, "(%lld)\n", static_cast<long long>(sink % 2));
    return 0;
}
