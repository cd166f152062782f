#include "batch/encodercommand.h"

#include "batch/audiofilecheck.h"
#include "batch/commandline.h"
#include "settings/encoderlocation.h"
#include "settings/logcategories.h"
#include "settings/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {
// How long the encoder may take to try options on a moment of silence.
constexpr int kOptionTrialMilliseconds = 15000;
} // namespace

QString ResolveEncoderPath(const QString &encoder, const QString &appDir)
{
    return LocateEncoder(encoder, appDir, qEnvironmentVariable("PATH")).program;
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

QString CheckEncoderOptions(const QString &program, const QString &options)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("no folder for the encoder's trial: %1").arg(folder.errorString());
    // A tenth of a second of silence, as a CD gives it.
    constexpr quint32 kBytes = 4410 * 4;
    QFile input(folder.filePath(QStringLiteral("trial.wav")));
    if (!input.open(QIODevice::WriteOnly) || input.write(WavHeader(2, 44100, kBytes) + QByteArray(kBytes, '\0')) < 0)
        return QStringLiteral("no file for the encoder's trial: %1").arg(input.errorString());
    input.close();
    const EncoderCommand command =
        BuildEncoderCommand(program, QString(), options, input.fileName(), folder.filePath(QStringLiteral("trial.mp3")));
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(command.program, command.arguments);
    if (!encoder.waitForFinished(kOptionTrialMilliseconds)) {
        encoder.kill();
        encoder.waitForFinished();
        return QStringLiteral("the encoder did not try them (%1)").arg(encoder.errorString());
    }
    if (encoder.exitStatus() == QProcess::NormalExit && encoder.exitCode() == 0)
        return {};
    // Its first lines say what it refused; the usage text after them does not.
    QStringList said = QString::fromLocal8Bit(encoder.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : said)
        line = line.trimmed();
    said.removeIf([](const QString &line) {
        return line.isEmpty() || line.contains(QLatin1String("(http://lame.sf.net)")); // its name and version
    });
    if (said.isEmpty())
        return QStringLiteral("the encoder ended with status %1").arg(encoder.exitCode());
    return said.mid(0, 2).join(QStringLiteral(" ")).left(300);
}

QString CommitOutput(const QString &temporaryPath, const QString &outputPath, const NameHolder &planned)
{
    // At every moment the output path holds either what it held before or
    // the complete new file; and it takes the new one only while it still
    // holds what the run planned against.
    switch (PlaceFinishedFile(temporaryPath, outputPath, planned)) {
    case Placement::Placed:
        return {};
    case Placement::NameChanged:
        return QStringLiteral("The output \"%1\" was changed by another program during the run; the new output "
                              "was discarded and the source kept.")
            .arg(outputPath);
    case Placement::Failed:
        break;
    }
    return QStringLiteral("The output \"%1\" could not be put in place: %2")
        .arg(outputPath, QString::fromLocal8Bit(std::strerror(errno)));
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
