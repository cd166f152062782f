#pragma once

#include "settings/partfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One file of a run, as the batch run sees it.
struct BatchFile {
    QString folder; // ends with "/"
    QString name;
    qint64 size = -1;
    // The folder (ending with "/") the file was found in when a folder was
    // added or named; empty for a file added on its own.
    QString base = {};
    // What the output's name held when the run was planned (nothing, or the
    // file the user chose to replace): the output takes the name only while
    // it still holds that. Unset for a file no plan went over; its start
    // looks then.
    std::optional<NameHolder> plannedOutput = std::nullopt;
    QString path() const { return folder + name; }
};

// What a run was told beyond the settings (a command line's options).
struct RunOverrides {
    QString outputDir = {}; // empty: the folder the settings say
    bool keepTree = false;  // keep the folder tree also when the settings do not
    bool lameOptionsGiven = false;
    QString lameOptions = {}; // the custom options of this encode run
    int jobs = 0;             // 0: as the settings say
};

// Where a run's outputs go: beside each source, or into one folder, where a
// file found inside a folder that was added keeps its place below that
// folder when `keepTree` is on.
struct OutputPlacement {
    QString folder = {}; // absolute, ending with "/"; empty: beside each source
    bool keepTree = false;

    // The folder a file's output goes to, ending with "/".
    QString folderFor(const BatchFile &file) const;
    bool operator==(const OutputPlacement &) const = default;
};

// The placement the LAME options' output settings give (an output folder
// written by hand, relative or without its "/", is taken as a folder),
// with `overrides` over them.
OutputPlacement PlacementFromSettings(const RunOverrides &overrides = {});

// Makes the one output folder a placement names, with its parents; empty
// when it exists or was made, else why not.
QString PrepareOutputFolder(const OutputPlacement &placement);

// The output path of a file: its output folder, then its name with the
// extension replaced by `ext` (".mp3" or ".wav").
QString OutputPathFor(const BatchFile &file, const QString &ext, const OutputPlacement &placement);

// The encoder setting as an absolute path (LocateEncoder); empty when it
// names no program.
QString EncoderPath();

// Why the encoder cannot run (it is missing, a folder, not a program);
// empty when it can.
QString EncoderProblem();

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
    // Its output exists and is kept: what the file was named for is there.
    bool kept = false;
};

// What to do with an output that exists already.
enum class OverwritePolicy { Ask, Yes, Skip };

// The rows a run converts and those it leaves alone.
struct RunPlan {
    QList<BatchFile> files;
    QList<SkippedFile> skipped;
    bool cancelled = false; // the user cancelled the overwrite question: no run
};

// What a run would do with one file, before anyone is asked.
struct RowPlan {
    enum class Action {
        Convert,   // `outputExists` says whether it replaces a file
        OtherKind, // an MP3 in an encode run, anything else in a decode run
        Itself,    // the output would be the source
        Clash,     // the output of an earlier file (`clashWith`)
        OutputNotAFile, // the output's name is taken by a folder, a pipe, a device (`outputKind`)
    };
    Action action = Action::Convert;
    QString output;
    bool outputExists = false;
    NameHolder outputHolder; // what the output's name holds, for Convert
    QString outputKind = {}; // "a folder", "a named pipe", ... when the output is no plain file
    qsizetype clashWith = -1;
};
QList<RowPlan> PlanRows(const QList<BatchFile> &files, bool decode, const OutputPlacement &placement);

// Decides, before a run starts, what it does with each row: a row that does
// not fit the run's direction (an MP3 in an encode run, anything else in a
// decode run), and a row whose output another row writes already, is
// skipped; an existing output is overwritten or kept as `policy` says, or as
// the user answers (Yes, No = keep it and skip the file, Yes to all, No to
// all; Cancel ends the plan with no run).
RunPlan PlanRun(const QList<BatchFile> &files, bool decode, const OutputPlacement &placement, OverwritePolicy policy);

// A dry run: one line per file, "source -> output: what" (convert, convert:
// replaces the existing output, skip: exists, skip: not this run's kind,
// skip: the output would be the source itself, clash: same output as line
// N, skip: the output is a folder), in the files' order; an existing
// output is replaced only when
// `policy` is Yes.
QStringList DryRunLines(const QList<BatchFile> &files, bool decode, const OutputPlacement &placement,
                        OverwritePolicy policy);
