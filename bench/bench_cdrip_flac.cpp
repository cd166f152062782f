// Rips a generated disc image of ten one-minute tracks to FLAC (level 5,
// full checking) and compares the time with plain commands doing the same
// work in the same run:
//   FLAC rip  vs  cd-paranoia piped into flac -5, track by track
//   FLAC rip  vs  cd-paranoia -B to WAV files, then flac -5 over them
// The pipeline runs reader and encoder side by side on two processors; the
// batch reads everything, then encodes, as the rip does in one thread. Both
// wall and processor time are printed; the target is on the pipeline's wall
// time.
#include "benchimage.h"
#include "cd/cdrip.h"
#include "platform/cdparanoia.h"
#include "platform/flacenc.h"

#include "benchtiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Each run rips, pipes and batches all ten tracks; the rip checks TrackCount against this, and the
// batch expects one WAV per track.
constexpr int kTracks = 10;
// At 75 sectors per second each track is 4500 sectors, one minute; the disc is 10 × 4500 / 75 =
// 600 s of sound.
constexpr int kTrackSectors = 75 * 60;
constexpr int kRuns = 3;

bool WriteImage(const QString &bin, const QString &cue)
{
    // The same track length goes to both the image and the cue sheet, so the cue's tracks line up
    // with the data's.
    return benchimage::WriteBin(bin, kTracks * kTrackSectors, kTrackSectors)
        && benchimage::WriteFile(cue, benchimage::CueSheet(kTracks, kTrackSectors));
}

// True only when the program ran to a normal end with exit code 0; both outputs are discarded, and
// waitForFinished(-1) waits with no time limit. An empty workDir leaves the child in this
// process's working directory.
bool Run(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sums the sizes of the files in dir matching pattern, without descending into subfolders; a
// missing or empty folder gives 0.
qint64 FolderBytes(const QString &dir, const QString &pattern)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(dir).entryInfoList({pattern}, QDir::Files))
        total += f.size();
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString paranoia = QStandardPaths::findExecutable(QStringLiteral("cd-paranoia"));
    const QString flac = QStandardPaths::findExecutable(QStringLiteral("flac"));
    if (paranoia.isEmpty() || flac.isEmpty()) {
        std::fprintf(stderr, "bench_cdrip_flac: cd-paranoia and flac are needed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("disc.bin"));
    const QString cue = dir.filePath(QStringLiteral("disc.cue"));
    if (!WriteImage(bin, cue)) {
        std::fprintf(stderr, "bench_cdrip_flac: cannot write the image\n");
        return 1;
    }
    // One folder per method, so each method's output is measured on its own; batch is also
    // cd-paranoia -B's working directory, where it writes its WAVs.
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString piped = dir.filePath(QStringLiteral("piped"));
    const QString batch = dir.filePath(QStringLiteral("batch"));
    for (const QString &d : {ours, piped, batch})
        QDir().mkpath(d);

    TCdParanoiaLibrary lib;
    TLibFlacEncoder encoder;
    TCDRIP rip(lib);
    rip.SelectDrive(lib.AddImageDrive(cue));
    rip.SetJitterCorrect(true);
    rip.SetFlacEncoder(&encoder);
    rip.SetWriteFLAC(true);
    rip.SetFlacLevel(5);
    if (rip.TrackCount() != kTracks) {
        std::fprintf(stderr, "bench_cdrip_flac: the image has %d tracks, not %d\n", rip.TrackCount(), kTracks);
        return 1;
    }

    BestTime ripTime;
    BestTime pipeTime;
    BestTime batchTime;
    // Shared by all three measurements: once false, every later `ok && ...` stays false, the batch
    // commands are skipped, and the loop ends after the current run.
    bool ok = true;
    for (int run = 0; run < kRuns && ok; ++run) {
        // The rip runs in this process, so its processor time is this process's; the two command
        // methods run in children, hence RUSAGE_CHILDREN.
        ripTime.measure(RUSAGE_SELF, [&] {
            for (int t = 1; t <= kTracks; ++t) {
                rip.RipTrack(static_cast<quint16>(t), QDir(ours).filePath(QStringLiteral("Track%1.flac").arg(t)));
                ok = ok && rip.LastRipOutcome() == TRipOutcome::Complete;
            }
        });
        pipeTime.measure(RUSAGE_CHILDREN, [&] {
            for (int t = 1; t <= kTracks; ++t) {
                QProcess reader;
                QProcess encoderProcess;
                // Both processes are started before either is waited on, so the reader's output
                // flows into flac's input while both run.
                reader.setStandardOutputProcess(&encoderProcess);
                reader.setStandardErrorFile(QProcess::nullDevice());
                encoderProcess.setStandardErrorFile(QProcess::nullDevice());
                reader.start(paranoia, {QStringLiteral("-d"), cue, QStringLiteral("--"), QString::number(t),
                                        QStringLiteral("-")});
                // flac reads the sound from "-", its standard input; -f lets each run overwrite
                // the file the run before wrote.
                encoderProcess.start(flac, {QStringLiteral("-5"), QStringLiteral("-s"), QStringLiteral("-f"),
                                            QStringLiteral("-o"),
                                            QDir(piped).filePath(QStringLiteral("track%1.flac").arg(t)),
                                            QStringLiteral("-")});
                ok = ok && reader.waitForFinished(-1) && encoderProcess.waitForFinished(-1)
                     && encoderProcess.exitCode() == 0;
            }
        });
        batchTime.measure(RUSAGE_CHILDREN, [&] {
            // The folder is emptied first, so the WAV list below holds only this run's files and
            // not the last run's WAVs or FLACs.
            for (const QFileInfo &f : QDir(batch).entryInfoList(QDir::Files))
                QFile::remove(f.filePath());
            ok = ok && Run(paranoia, {QStringLiteral("-B"), QStringLiteral("-d"), cue}, batch);
            QStringList args{QStringLiteral("-5"), QStringLiteral("-s"), QStringLiteral("-f")};
            for (const QFileInfo &f : QDir(batch).entryInfoList({QStringLiteral("*.wav")}, QDir::Files))
                args.append(f.filePath());
            // Three options plus one WAV per track, 3 + 10 = 13 arguments; a missing or extra WAV
            // fails the run.
            ok = ok && args.size() == 3 + kTracks && Run(flac, args);
        });
    }
    if (!ok) {
        std::fprintf(stderr, "bench_cdrip_flac: a run failed\n");
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so / 1024 gives MB; it is this process's peak, which
    // includes the rip but not the children.
    const double peakMb = usage.ru_maxrss / 1024.0;
    const double audio = kTracks * kTrackSectors / 75.0;
    const double mb = 1024.0 * 1024.0;

    std::printf("bench_cdrip_flac: %d x 60 s image to FLAC level 5, full checking, best of %d runs\n", kTracks, kRuns);
    // Real-time factor is sound seconds over wall seconds: 600 s ripped in 6 s prints 100x.
    std::printf("  FLAC rip                     %7.3f s wall %7.3f s cpu  (%4.0fx real time)  %.1f MB\n", ripTime.wall,
                ripTime.cpu, audio / ripTime.wall, FolderBytes(ours, QStringLiteral("*.flac")) / mb);
    std::printf("  cd-paranoia | flac -5        %7.3f s wall %7.3f s cpu                      %.1f MB\n", pipeTime.wall,
                pipeTime.cpu, FolderBytes(piped, QStringLiteral("*.flac")) / mb);
    std::printf("  cd-paranoia -B; flac -5      %7.3f s wall %7.3f s cpu                      %.1f MB\n",
                batchTime.wall, batchTime.cpu, FolderBytes(batch, QStringLiteral("*.flac")) / mb);
    // The target is checked by eye against the wall ratio only; the program exits 0 either way.
    std::printf("  ratio FLAC rip / cd-paranoia | flac -5    %.2f wall, %.2f cpu  (target <= 1.10 wall)\n",
                ripTime.wall / pipeTime.wall, ripTime.cpu / pipeTime.cpu);
    std::printf("  ratio FLAC rip / cd-paranoia -B; flac -5  %.2f wall, %.2f cpu\n", ripTime.wall / batchTime.wall,
                ripTime.cpu / batchTime.cpu);
    std::printf("  peak memory %.1f MB\n", peakMb);
    return 0;
}
