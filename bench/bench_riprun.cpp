// Rips a generated disc image of ten one-minute tracks to WAV through the
// program's command line (--cd-image ... --rip all --rip-as wav
// --paranoia on) and compares it in the same run with plain commands:
//   rip time     vs  cd-paranoia -B over the same image, both with
//                paranoia's full checking; and the rip with --paranoia off
//                (each sector read once) vs cd-paranoia -Z -B
//   peak memory  of the ripping program: under 40 MB, and the same ten
//                minutes as one track vs as ten tracks within 5 MB
//   checksums    the rip vs the same rip less the time its checksums (CRC32,
//                AccurateRip v1/v2, peak) take alone over as much sound
// Prints the figures and ratios; exits 1 when a ratio misses its target.
#include "benchimage.h"
#include "benchrun.h"
#include "cd/ripchecksums.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using benchrun::RunResult;

constexpr int kTracks = 10;
constexpr int kTrackSectors = 75 * 60;
constexpr int kSectors = kTracks * kTrackSectors;
constexpr int kRuns = 3;

// The bin and two sheets over it: ten tracks (disc.cue), and the same sound
// as one track (one.cue). cd-paranoia finds the bin by the sheet's name.
bool WriteImage(const QDir &dir)
{
    return benchimage::WriteBin(dir.filePath(QStringLiteral("disc.bin")), kSectors)
        && benchimage::WriteFile(dir.filePath(QStringLiteral("disc.cue")), benchimage::CueSheet(kTracks, kTrackSectors))
        && benchimage::WriteFile(dir.filePath(QStringLiteral("one.cue")), benchimage::CueSheet(1, kSectors));
}

// The best time and the highest peak memory of `runs` runs.
RunResult Best(const std::function<RunResult()> &run, int runs = kRuns)
{
    RunResult best;
    best.seconds = 1e30;
    for (int i = 0; i < runs; ++i) {
        const RunResult r = run();
        if (!r.ok)
            return r;
        best.ok = true;
        best.seconds = std::min(best.seconds, r.seconds);
        best.peakMb = std::max(best.peakMb, r.peakMb);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString paranoia = QStandardPaths::findExecutable(QStringLiteral("cd-paranoia"));
    if (paranoia.isEmpty()) {
        std::fprintf(stderr, "bench_riprun: cd-paranoia is needed\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    if (!WriteImage(dir)) {
        std::fprintf(stderr, "bench_riprun: cannot write the image\n");
        return 1;
    }
    const QString exe = benchrun::ProgramCopy(dir, "[MusicBrainz]\r\nLook Up=0\r\n[AccurateRip]\r\nLook Up=0\r\n");
    if (exe.isEmpty()) {
        std::fprintf(stderr, "bench_riprun: cannot copy the program from %s\n", KESTRIX_BIN_DIR);
        return 1;
    }
    dir.mkpath(QStringLiteral("home"));
    dir.mkpath(QStringLiteral("paranoia"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QStringList env{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HOME=") + home,
                          QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
                          QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config")};

    const auto rip = [&](const QString &cue, int tracks, bool checked = true) {
        return [&, cue, tracks, checked] {
            RunResult r = benchrun::Run(exe,
                              {QStringLiteral("--cd-image"), dir.filePath(cue), QStringLiteral("--rip"),
                               QStringLiteral("all"), QStringLiteral("--rip-as"), QStringLiteral("wav"),
                               QStringLiteral("--paranoia"), checked ? QStringLiteral("on") : QStringLiteral("off"),
                               QStringLiteral("--overwrite"), QStringLiteral("yes"), QStringLiteral("--close-when-done")},
                              dir.path(), env);
            // Every track in full, beside the program.
            const QStringList wavs = QDir(dir.filePath(QStringLiteral("app"))).entryList({QStringLiteral("*.wav")}, QDir::Files);
            qint64 bytes = 0;
            for (const QString &w : wavs) {
                // The data chunk's size, from the header (tags follow the sound).
                QFile wav(dir.filePath(QStringLiteral("app/") + w));
                const QByteArray header = wav.open(QIODevice::ReadOnly) ? wav.read(44) : QByteArray();
                if (header.size() == 44 && header.mid(36, 4) == "data")
                    bytes += qFromLittleEndian<quint32>(header.constData() + 40);
                wav.close();
                wav.remove();
            }
            if (r.ok && (wavs.size() != tracks || bytes != 2352LL * kSectors))
                std::fprintf(stderr, "bench_riprun: the rip left %lld files of %lld bytes\n",
                             static_cast<long long>(wavs.size()), static_cast<long long>(bytes));
            r.ok = r.ok && wavs.size() == tracks && bytes == 2352LL * kSectors;
            return r;
        };
    };
    const RunResult ten = Best(rip(QStringLiteral("disc.cue"), kTracks));
    const RunResult one = Best(rip(QStringLiteral("one.cue"), 1));
    const RunResult tenUnchecked = Best(rip(QStringLiteral("disc.cue"), kTracks, false));
    // Batch mode: one file per track, as the rip writes them.
    const auto plainRun = [&](const QStringList &mode) {
        return [&, mode] {
            const QString out = dir.filePath(QStringLiteral("paranoia"));
            const RunResult r = benchrun::Run(paranoia,
                                    mode + QStringList{QStringLiteral("-B"), QStringLiteral("-d"),
                                                       dir.filePath(QStringLiteral("disc.cue")), QStringLiteral("1-")},
                                    out, {});
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            return r;
        };
    };
    const RunResult plain = Best(plainRun({}));
    const RunResult unchecked = Best(plainRun({QStringLiteral("-Z")}));

    // The checksums alone over as much sound, a track held in memory fed
    // ten times in the rip's chunks of a second.
    QFile in(dir.filePath(QStringLiteral("disc.bin")));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray track = in.read(qint64(kTrackSectors) * 2352);
    double checksums = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        for (int n = 0; n < kTracks; ++n) {
            TTrackChecksums sums;
            sums.Start(qint64(kTrackSectors) * 588, n == 0, n == kTracks - 1);
            for (qsizetype at = 0; at < track.size(); at += 75 * 2352)
                sums.Add(reinterpret_cast<const uint8_t *>(track.constData() + at),
                         static_cast<size_t>(std::min<qsizetype>(75 * 2352, track.size() - at)));
            if (sums.Frames() != qint64(kTrackSectors) * 588)
                return 1;
        }
        checksums = std::min(checksums, t.nsecsElapsed() / 1e9);
    }

    if (!ten.ok || !one.ok || !tenUnchecked.ok || !plain.ok || !unchecked.ok) {
        std::fprintf(stderr,
                     "bench_riprun: a run failed (ten tracks %d, one track %d, unchecked %d, cd-paranoia %d / -Z %d)\n",
                     ten.ok, one.ok, tenUnchecked.ok, plain.ok, unchecked.ok);
        return 1;
    }
    const double audio = kSectors / 75.0;
    const double ratio = ten.seconds / plain.seconds;
    const double growth = ten.peakMb - one.peakMb;
    const double checksumRatio = ten.seconds / std::max(ten.seconds - checksums, 1e-9);
    std::printf("bench_riprun: %d x 60 s image to WAV through the command line, best of %d runs\n", kTracks, kRuns);
    std::printf("  rip, ten tracks    %7.3f s  (%5.0fx real time)  peak %.1f MB\n", ten.seconds, audio / ten.seconds,
                ten.peakMb);
    std::printf("  rip, one track     %7.3f s  (%5.0fx real time)  peak %.1f MB\n", one.seconds, audio / one.seconds,
                one.peakMb);
    std::printf("  rip, paranoia off  %7.3f s  (%5.0fx real time)  peak %.1f MB\n", tenUnchecked.seconds,
                audio / tenUnchecked.seconds, tenUnchecked.peakMb);
    std::printf("  cd-paranoia -B     %7.3f s  (%5.0fx real time)  peak %.1f MB\n", plain.seconds,
                audio / plain.seconds, plain.peakMb);
    std::printf("  cd-paranoia -Z -B  %7.3f s  (%5.0fx real time)  peak %.1f MB\n", unchecked.seconds,
                audio / unchecked.seconds, unchecked.peakMb);
    std::printf("  checksums alone    %7.3f s\n", checksums);
    std::printf("  ratio rip / cd-paranoia -B            %.2f  (target <= 1.00)\n", ratio);
    std::printf("  ratio rip, paranoia off / -Z -B       %.2f  (the same checking on both sides)\n",
                tenUnchecked.seconds / unchecked.seconds);
    std::printf("  peak memory                           %.1f MB  (target < 40 MB)\n", ten.peakMb);
    std::printf("  ten tracks - one track                %+.1f MB  (target within 5 MB)\n", growth);
    std::printf("  ratio rip / rip less checksums        %.3f  (target <= 1.05)\n", checksumRatio);
    const bool met = ratio <= 1.0 && ten.peakMb < 40 && std::abs(growth) <= 5 && checksumRatio <= 1.05;
    return met ? 0 : 1;
}
