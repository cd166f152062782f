#include "batch/encodercommand.h"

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

QString QuoteArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            out += c;
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
            out += c;
        }
        backslashes = 0;
    }
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString TemporaryOutputPath(const QString &outputPath)
{
    const QFileInfo fi(outputPath);
    const QString base = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".kestrix-part");
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

QStringList SplitOptions(const QString &options)
{
    QStringList out;
    QString current;
    bool inArgument = false, quoted = false;
    const qsizetype n = options.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = options[i];
        if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument)
                out << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('\\')) {
            qsizetype k = i;
            while (k < n && options[k] == QLatin1Char('\\'))
                ++k;
            const qsizetype count = k - i;
            if (k < n && options[k] == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2) {
                    current += QLatin1Char('"');
                    i = k;
                } else {
                    i = k - 1;
                }
            } else {
                current += QString(count, QLatin1Char('\\'));
                i = k - 1;
            }
        } else if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < n && options[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else {
            current += c;
        }
    }
    if (inArgument)
        out << current;
    return out;
}

EncoderCommand BuildEncoderCommand(const QString &encoder, const QString &appDir, const QString &options,
                                   const QString &inputPath, const QString &outputPath)
{
    EncoderCommand cmd;
    cmd.program = ResolveEncoderPath(encoder, appDir);
    const QString input = QFileInfo(inputPath).absoluteFilePath();
    const QString output = QFileInfo(outputPath).absoluteFilePath();
    cmd.arguments = SplitOptions(options);
    cmd.arguments << input << output;
    // The program name is split by simpler rules (no escapes): quote it only
    // when it holds a blank.
    const bool quoteProgram = cmd.program.contains(QLatin1Char(' ')) || cmd.program.contains(QLatin1Char('\t'));
    cmd.commandLine = (quoteProgram ? QLatin1Char('"') + cmd.program + QLatin1Char('"') : cmd.program) + options
                      + QLatin1Char(' ') + QuoteArgument(input) + QLatin1Char(' ') + QuoteArgument(output);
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
