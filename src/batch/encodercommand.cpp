#include "batch/encodercommand.h"

#include "batch/commandline.h"
#include "settings/logcategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString ResolveEncoderPath(const QString &encoder, const QString &appDir)
{
    if (encoder.startsWith(QLatin1String("..")) || !encoder.contains(QLatin1Char('/')))
        return QDir::cleanPath(QDir(appDir).absoluteFilePath(encoder));
    return QDir::cleanPath(QFileInfo(encoder).absoluteFilePath());
}

EncoderCommand BuildEncoderCommand(const QString &encoder, const QString &appDir, const QString &options,
                                   const QString &inputPath, const QString &outputPath)
{
    EncoderCommand cmd;
    cmd.program = ResolveEncoderPath(encoder, appDir);
    const QString input = QFileInfo(inputPath).absoluteFilePath();
    const QString output = QFileInfo(outputPath).absoluteFilePath();
    cmd.arguments = SplitArguments(options);
    cmd.arguments << input << output;
    cmd.commandLine = QuoteProgram(cmd.program) + options + QLatin1Char(' ') + QuoteArgument(input) + QLatin1Char(' ')
                      + QuoteArgument(output);
    return cmd;
}

QString CheckEncoderProgram(const QString &program)
{
    const QFileInfo fi(program);
    if (!fi.exists())
        return QStringLiteral("The encoder \"%1\" does not exist.").arg(program);
    if (fi.isDir())
        return QStringLiteral("The encoder \"%1\" is a folder, not a program.").arg(program);
    if (!fi.isExecutable())
        return QStringLiteral("The encoder \"%1\" is not an executable program.").arg(program);
    return {};
}

QString CommitOutput(const QString &temporaryPath, const QString &outputPath)
{
    // rename() replaces the old output atomically: at every moment the output
    // path holds either the earlier file or the complete new one.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(outputPath).constData()) != 0)
        return QStringLiteral("The output \"%1\" could not be put in place: %2")
            .arg(outputPath, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

void DiscardTemporaryOutput(const QString &temporaryPath)
{
    if (temporaryPath.isEmpty())
        return;
    QFile file(temporaryPath);
    // The run goes on either way: a leftover is removed by the next run.
    if (!file.remove() && file.exists())
        qCWarning(lcBatch, "Cannot remove the temporary output %s: %s", qUtf8Printable(temporaryPath),
                  qUtf8Printable(file.errorString()));
}
