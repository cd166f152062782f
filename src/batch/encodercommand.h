#pragma once

#include <QString>
#include <QStringList>

struct NameHolder;

// The command line of one encoder run, built without touching the disk
// (except to pick a free temporary name).

// The encoder's absolute path as LocateEncoder finds it on PATH; empty when
// the setting cannot name a program (EncoderProblem says why).
QString ResolveEncoderPath(const QString &encoder, const QString &appDir);

struct EncoderCommand {
    QString program;        // absolute encoder path
    QStringList arguments;  // options, then the absolute input and output paths
    QString commandLine;    // the same as one line, for the log and the redirector
};

// `options` is the option text of the settings (every option led by a blank)
// or " --decode". Input and output are made absolute, since the encoder reads
// a name that begins with "-" as an option.
EncoderCommand BuildEncoderCommand(const QString &encoder, const QString &appDir, const QString &options,
                                   const QString &inputPath, const QString &outputPath);

// Why `program` (an absolute path) cannot serve as the encoder, or empty when
// it can: it must be an existing, executable file, not a folder.
QString CheckEncoderProgram(const QString &program);

// Tries the encoder's `options` (as BuildEncoderCommand takes them) on a
// moment of silence before a run uses them: empty when the encoder takes
// them, else what it said when it refused them (or why it could not be
// asked).
QString CheckEncoderOptions(const QString &program, const QString &options);

// Puts a verified temporary output in place of `outputPath` in one step
// (an earlier output is replaced only now), as long as `outputPath` still
// holds what the run planned against (`planned`: nothing, or the file it
// was told to replace). Returns empty on success, else the reason; the
// temporary file is then left for DiscardTemporaryOutput.
QString CommitOutput(const QString &temporaryPath, const QString &outputPath, const NameHolder &planned);
// Removes the temporary output of a failed or stopped file; the real output
// path is not touched.
void DiscardTemporaryOutput(const QString &temporaryPath);
