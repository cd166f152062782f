/*
 * Runs external programs with both output streams merged and makes test tones with sox; RunSox and
 * MakeTone both go through RunProgram.
 */
#include "support/lamefixtures.h"

#include <QProcess>

ProgramRun RunProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    ProgramRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // A program that never starts leaves the defaults: exit code -1, not crashed, no output.
    if (!process.waitForStarted(timeoutMs))
        return run;
    // Closing stdin lets a program that reads input see end of file instead of waiting.
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    run.output = process.readAll();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    return run;
}

bool RunSox(const QStringList &args)
{
    const ProgramRun run = RunProgram(QStringLiteral("sox"), args);
    return !run.crashed && run.exitCode == 0;
}

bool MakeTone(const QString &path, double seconds, int channels, int rate)
{
    // Asks sox for a 440 Hz sine at half volume from its null input; for example, 2 seconds at
    // 44100 Hz in stereo gives a 16-bit file of that length.
    return RunSox({QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                   QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"), path,
                   QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                   QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")});
}
