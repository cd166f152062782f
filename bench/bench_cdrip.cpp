// Rips a generated ten-minute disc image and compares the time with plain
// commands doing the same work in the same run:
//   WAV rip  vs  cd-paranoia reading the image to a WAV (both with full checking)
//   WAV rip  vs  cat of the .bin into a file
//   MP3 rip  vs  cd-paranoia piped into lame with the same settings
//   WAV rip  vs  the same rip less the time its checksums (CRC32, AccurateRip
//            v1/v2, peak) take alone over the same sound (read block by block,
//            less the reads' own time)
// and prints the ratios and the peak memory of this process.
#include "benchimage.h"
#include "cd/cdrip.h"
#include "cd/ripchecksums.h"
#include "platform/cdparanoia.h"
#include "platform/lameenc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSectors = 75 * 60 * 10;
constexpr int kRuns = 3;

bool WriteImage(const QString &bin, const QString &cue)
{
    return benchimage::WriteBin(bin, kSectors) && benchimage::WriteFile(cue, benchimage::CueSheet(1, kSectors));
}

double Best(const std::function<bool()> &work, int runs = kRuns)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

bool Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString paranoia = QStandardPaths::findExecutable(QStringLiteral("cd-paranoia"));
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    if (paranoia.isEmpty() || lame.isEmpty() || cat.isEmpty()) {
        std::fprintf(stderr, "bench_cdrip: cd-paranoia, lame and cat are needed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("disc.bin"));
    const QString cue = dir.filePath(QStringLiteral("disc.cue"));
    if (!WriteImage(bin, cue)) {
        std::fprintf(stderr, "bench_cdrip: cannot write the image\n");
        return 1;
    }

    TCdParanoiaLibrary lib;
    TLameCoder coder(LameEncLibrary());
    TCDRIP rip(lib);
    rip.SetCoder(&coder);
    const int drive = lib.AddImageDrive(cue);
    rip.SelectDrive(drive);
    rip.SetJitterCorrect(true);
    rip.SetWriteWAV(true);
    if (rip.TrackCount() != 1) {
        std::fprintf(stderr, "bench_cdrip: the image has no track\n");
        return 1;
    }

    const QString ourWav = dir.filePath(QStringLiteral("Track1.wav"));
    const QString theirWav = dir.filePath(QStringLiteral("paranoia.wav"));
    const QString catOut = dir.filePath(QStringLiteral("cat.raw"));
    const QString ourMp3 = dir.filePath(QStringLiteral("Track1.mp3"));
    const QString theirMp3 = dir.filePath(QStringLiteral("pipeline.mp3"));

    const double tRipWav = Best([&] {
        rip.SetEncode(false);
        rip.RipTrack(1, ourWav);
        return QFile(ourWav).size() == 44 + 2352LL * kSectors;
    });
    const double tParanoia = Best([&] {
        return Run(paranoia, {QStringLiteral("-d"), cue, QStringLiteral("--"), QStringLiteral("1"), theirWav});
    });
    const double tCat = Best([&] {
        QProcess p;
        p.setStandardOutputFile(catOut);
        p.start(cat, {bin});
        return p.waitForFinished(-1) && p.exitCode() == 0;
    });
    const double tRipMp3 = Best([&] {
        rip.SetEncode(true);
        rip.RipTrack(1, ourWav);
        return QFile(ourMp3).size() > 0;
    }, 2);
    // The component's defaults: 128 kbit/s CBR, stereo, CRC, normal quality, no tag frame.
    const double tPipeline = Best([&] {
        QProcess reader;
        QProcess encoder;
        reader.setStandardOutputProcess(&encoder);
        reader.setStandardErrorFile(QProcess::nullDevice());
        encoder.setStandardErrorFile(QProcess::nullDevice());
        reader.start(paranoia, {QStringLiteral("-d"), cue, QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("-")});
        encoder.start(lame, {QStringLiteral("-q"), QStringLiteral("5"), QStringLiteral("-b"), QStringLiteral("128"),
                             QStringLiteral("-m"), QStringLiteral("s"), QStringLiteral("-p"), QStringLiteral("-t"),
                             QStringLiteral("-"), theirMp3});
        const bool ok = reader.waitForFinished(-1) && encoder.waitForFinished(-1);
        return ok && encoder.exitCode() == 0 && QFile(theirMp3).size() > 0;
    }, 2);

    // The checksums over the image's sound, block by block as the rip
    // reads it, less the time the same reads of the image (from the page
    // cache) take alone.
    std::vector<char> block(75 * 2352);
    const auto readImage = [&](TTrackChecksums *sums) {
        QFile in(bin);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        qint64 got = 0;
        qint64 total = 0;
        while ((got = in.read(block.data(), static_cast<qint64>(block.size()))) > 0) {
            if (sums)
                sums->Add(reinterpret_cast<const uint8_t *>(block.data()), static_cast<size_t>(got));
            total += got;
        }
        return total == 2352LL * kSectors;
    };
    const double tReads = Best([&] { return readImage(nullptr); });
    const double tChecksummedReads = Best([&] {
        TTrackChecksums sums;
        sums.Start(qint64(kSectors) * 588, true, true);
        return readImage(&sums) && sums.Frames() == qint64(kSectors) * 588;
    });
    const double tChecksums = std::max(tChecksummedReads - tReads, 0.0);

    if (tRipWav < 0 || tParanoia < 0 || tCat < 0 || tRipMp3 < 0 || tPipeline < 0 || tReads < 0 || tChecksummedReads < 0) {
        std::fprintf(stderr, "bench_cdrip: a run failed\n");
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;

    const double audio = kSectors / 75.0;
    std::printf("bench_cdrip: 10-minute image, best of %d runs (MP3: 2)\n", kRuns);
    std::printf("  WAV rip            %7.3f s  (%5.0fx real time)\n", tRipWav, audio / tRipWav);
    std::printf("  cd-paranoia -> WAV %7.3f s  (%5.0fx real time)\n", tParanoia, audio / tParanoia);
    std::printf("  cat .bin           %7.3f s\n", tCat);
    std::printf("  MP3 rip            %7.3f s\n", tRipMp3);
    std::printf("  cd-paranoia | lame %7.3f s\n", tPipeline);
    std::printf("  ratio WAV rip / cd-paranoia      %.2f  (target <= 1.20)\n", tRipWav / tParanoia);
    std::printf("  ratio WAV rip / cat              %.2f\n", tRipWav / tCat);
    std::printf("  ratio MP3 rip / cd-paranoia|lame %.2f  (target <= 1.10)\n", tRipMp3 / tPipeline);
    std::printf("  checksums alone    %7.3f s\n", tChecksums);
    std::printf("  ratio WAV rip / WAV rip less checksums %.3f  (target <= 1.05)\n",
                tRipWav / std::max(tRipWav - tChecksums, 1e-9));
    std::printf("  peak memory %.1f MB  (target < 64 MB)\n", peakMb);
    return 0;
}
