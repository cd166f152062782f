#include "batch/encodercommand.h"

#include "batch/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString ResolveEncoderPath(const QString &encoder, const QString &appDir)
{
    if (encoder.startsWith(QLatin1String("..")) || !encoder.contains(QLatin1Char('/')))
        return QDir::cleanPath(QDir(appDir).absoluteFilePath(encoder));
    return QDir::cleanPath(QFileInfo(encoder).absoluteFilePath());
}

QString CreateTemporaryOutput(const QString &outputPath, QString *error)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString folder = QFileInfo(outputPath).absolutePath();
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral(".kx-");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        const QString candidate = folder + QLatin1Char('/') + name + QStringLiteral(".part");
        // Created here, exclusively and with the user's usual permissions,
        // so that no other file can sit at the name the encoder writes to.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("No file can be written in the output folder \"%1\": %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(lastError)));
    return {};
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
    if (!temporaryPath.isEmpty())
        QFile::remove(temporaryPath);
}
