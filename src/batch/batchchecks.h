#pragma once

#include <QList>
#include <QString>
#include <functional>

// One row of the file list as the batch run sees it.
struct BatchFile {
    QString folder; // ends with "/"
    QString name;
    qint64 size = -1;
    QString path() const { return folder + name; }
};

// The output folder of a source folder (the file list's GetOutputDir).
using OutputDirFunction = std::function<QString(const QString &sourceFolder)>;

// The output path of a row: its output folder, then its name with the
// extension replaced by `ext` (".mp3" or ".wav").
QString OutputPathFor(const BatchFile &file, const QString &ext, const OutputDirFunction &outputDir);

// The encoder path made absolute: a path that begins with ".." or has no
// folder part is taken relative to the program folder.
QString EncoderPath();

// The checks made before a run starts; each asks or tells the user through
// the installed questions and returns whether the run may start.
// `openOptions` runs the program options dialog.
bool CheckEncoderPresent(const std::function<void()> &openOptions);
bool CheckInputOutputDiffer(const QList<BatchFile> &files, const QString &ext, const OutputDirFunction &outputDir);
// Two rows whose outputs would be the same file (a.wav and a.aiff in one folder).
bool CheckOutputsDiffer(const QList<BatchFile> &files, const QString &ext, const OutputDirFunction &outputDir);
bool ConfirmOverwrite(const QList<BatchFile> &files, const QString &ext, const OutputDirFunction &outputDir);
