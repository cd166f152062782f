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

// The check made before a run starts: the encoder must be there and able to
// run; otherwise the user is told so and `openOptions` runs the program
// options dialog.
bool CheckEncoderPresent(const std::function<void()> &openOptions);

// A row the run leaves as it is, with the reason it is named with in the log.
struct SkippedFile {
    QString path;
    QString reason; // "it is an MP3 file; an encode run takes WAV and AIFF files"
    // False when nothing is wrong with the row: it is not this run's kind
    // of file, or the user chose to keep its existing output.
    bool error = true;
};

// What to do with an output that exists already.
enum class OverwritePolicy { Ask, Yes, Skip };

// The rows a run converts and those it leaves alone.
struct RunPlan {
    QList<BatchFile> files;
    QList<SkippedFile> skipped;
    bool cancelled = false; // the user cancelled the overwrite question: no run
};

// Decides, before a run starts, what it does with each row: a row that does
// not fit the run's direction (an MP3 in an encode run, anything else in a
// decode run), and a row whose output another row writes already, is
// skipped; an existing output is overwritten or kept as `policy` says, or as
// the user answers (Yes, No = keep it and skip the file, Yes to all, No to
// all; Cancel ends the plan with no run).
RunPlan PlanRun(const QList<BatchFile> &files, bool decode, const OutputDirFunction &outputDir,
                OverwritePolicy policy);
