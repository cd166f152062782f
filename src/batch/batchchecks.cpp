/*
 * Plans where each batch file's output goes and which files a run converts. PlacementFromSettings
 * picks the output folder, preferring the run's overrides to the saved settings, and OutputPathFor
 * joins that folder with the file's name. PlanRows sorts every file into one action. PlanRun turns
 * those rows into the files to convert and the skipped ones with their reasons, asking the user
 * about outputs that already exist. DryRunLines reads the same rows but never asks.
 */
#include "batch/batchchecks.h"

#include "batch/encodercommand.h"
#include "settings/apppaths.h"
#include "settings/encoderlocation.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

// An empty folder keeps each output beside its source. With keepTree, the part of the file's
// folder below its base is kept: base "/in/", folder "/in/a/b/" and output folder "/out/" give
// "/out/a/b/". A file whose folder is not under its base goes straight into the output folder.
QString OutputPlacement::folderFor(const BatchFile &file) const
{
    if (folder.isEmpty())
        return file.folder;
    if (keepTree && !file.base.isEmpty() && file.folder.startsWith(file.base))
        return folder + file.folder.mid(file.base.size());
    return folder;
}

namespace {

// A relative folder is resolved against the current directory. cleanPath drops any trailing slash,
// so one is added back; callers can then append a file name by plain concatenation.
QString absoluteFolder(const QString &folder)
{
    QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(folder.trimmed()));
    if (!clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}

} // namespace

// An output folder given for this run wins over the saved one. The saved folder is used only when
// the settings do not say to write beside the input. keepTree is on when either the settings or
// the run ask for it.
OutputPlacement PlacementFromSettings(const RunOverrides &overrides)
{
    OutputPlacement placement;
    placement.keepTree = MP3Settings.KeepTree || overrides.keepTree;
    if (!overrides.outputDir.trimmed().isEmpty())
        placement.folder = absoluteFolder(overrides.outputDir);
    else if (!MP3Settings.UseInputDir && !MP3Settings.OutDir.trimmed().isEmpty())
        placement.folder = absoluteFolder(MP3Settings.OutDir);
    return placement;
}

// There is nothing to make when outputs go beside their sources. Otherwise the result is empty on
// success, or else a message naming the folder and the reason.
QString PrepareOutputFolder(const OutputPlacement &placement)
{
    if (placement.folder.isEmpty())
        return {};
    QString why;
    if (MakeFolder(placement.folder, &why))
        return {};
    return QStringLiteral("The output folder \"%1\" cannot be made: %2.").arg(placement.folder, why);
}

QString OutputPathFor(const BatchFile &file, const QString &ext, const OutputPlacement &placement)
{
    // Only the last extension is replaced, so "a.b.wav" becomes "a.b" plus ext. A name with no dot
    // is kept whole.
    const qsizetype dot = file.name.lastIndexOf(u'.');
    const QString base = dot < 0 ? file.name : file.name.left(dot);
    return placement.folderFor(file) + base + ext;
}

QString EncoderPath() { return ResolveEncoderPath(GlobalVars.Encoder, AppPaths::appDir()); }

QString EncoderProblem()
{
    const EncoderLocation encoder = LocateEncoder(GlobalVars.Encoder, AppPaths::appDir(), qEnvironmentVariable("PATH"));
    if (!encoder.problem.isEmpty())
        return encoder.problem;
    // A folder or a file that cannot run would otherwise fail every file.
    return CheckEncoderProgram(encoder.program);
}

// Returns whether the encoder can be used. When it cannot, the user is told, the options are
// opened through openOptions if one is given, and false tells the caller not to start the run.
bool CheckEncoderPresent(const std::function<void()> &openOptions)
{
    const QString problem = EncoderProblem();
    if (problem.isEmpty())
        return true;
    ShowMessageBox(problem + QStringLiteral("\r\nPlease specify in the following options dialog the correct location "
                                            "of LAME."),
                   QStringLiteral("Hint"), mb::OK | mb::ICONWARNING);
    if (openOptions)
        openOptions();
    return false;
}

// Rows match files by index, and the checks run in this order: kind, writing itself, clash, output
// not a plain file. Only the first file to claim an output is recorded in firstRow, so a later one
// becomes a Clash pointing at that row. Files of the other kind, or ones that would overwrite
// themselves, never claim an output. outputExists, outputHolder and outputKind are filled only for
// rows that reach the last branch.
QList<RowPlan> PlanRows(const QList<BatchFile> &files, bool decode, const OutputPlacement &placement)
{
    const QString ext = decode ? QStringLiteral(".wav") : QStringLiteral(".mp3");
    QList<RowPlan> rows;
    rows.reserve(files.size());
    QHash<QString, qsizetype> firstRow; // output -> the row that writes it
    for (const BatchFile &file : files) {
        RowPlan row;
        row.output = OutputPathFor(file, ext, placement);
        const bool isMp3 = file.name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
        // A decode run takes only names ending in ".mp3" in any case; an encode run takes
        // everything else.
        if (decode != isMp3) {
            row.action = RowPlan::Action::OtherKind;
        } else if (row.output == file.path()) {
            row.action = RowPlan::Action::Itself;
        } else if (const auto found = firstRow.constFind(row.output); found != firstRow.constEnd()) {
            row.action = RowPlan::Action::Clash;
            row.clashWith = *found;
        } else {
            firstRow.insert(row.output, rows.size());
            row.outputExists = QFileInfo::exists(row.output);
            row.outputHolder = HolderOfName(row.output);
            // A folder (or a pipe, a device) where the output goes cannot be
            // replaced by it, and keeping it is no output either.
            if (row.outputExists) {
                row.outputKind = NotAPlainFile(row.output);
                if (!row.outputKind.isEmpty())
                    row.action = RowPlan::Action::OutputNotAFile;
            }
        }
        rows.append(row);
    }
    return rows;
}

RunPlan PlanRun(const QList<BatchFile> &files, bool decode, const OutputPlacement &placement, OverwritePolicy policy)
{
    RunPlan plan;
    const QList<RowPlan> rows = PlanRows(files, decode, placement);
    // These two flags carry answers from one file to the next. Yes to all, once confirmed, sets
    // overwriteRest so no later file is asked about. No to all clears askAgain, so every later
    // existing output is kept without a question.
    bool askAgain = policy == OverwritePolicy::Ask;
    bool overwriteRest = policy == OverwritePolicy::Yes;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const BatchFile &file = files.at(i);
        const RowPlan &row = rows.at(i);
        switch (row.action) {
        case RowPlan::Action::OtherKind:
            // A folder dropped for an encode run holds the MP3s of the last
            // one too: they are simply not this run's files.
            plan.skipped.append({file.path(),
                                 decode ? QStringLiteral("it is not an MP3 file; a decode run takes MP3 files")
                                        : QStringLiteral("it is an MP3 file; an encode run takes WAV and AIFF files"),
                                 false});
            continue;
        case RowPlan::Action::Itself:
            plan.skipped.append({file.path(), QStringLiteral("its output would be the file itself"), false});
            continue;
        case RowPlan::Action::Clash:
            plan.skipped.append({file.path(), QStringLiteral("its output \"%1\" is written from \"%2\" already")
                                                  .arg(row.output, files.at(row.clashWith).path())});
            continue;
        case RowPlan::Action::OutputNotAFile:
            plan.skipped.append({file.path(), QStringLiteral("its output \"%1\" is %2, not a file it can replace")
                                                  .arg(row.output, row.outputKind)});
            continue;
        case RowPlan::Action::Convert:
            break;
        }
        if (!overwriteRest && row.outputExists) {
            // When not asking, the answer starts as mrNo, so under policy No every existing output
            // is kept and its file skipped.
            int answer = askAgain ? mrNone : mrNo;
            if (askAgain)
                answer = ShowCustomMessageDlg(
                    QStringLiteral("File \"%1\" already exists.\r\n\r\nAre you sure you want to overwrite it?")
                        .arg(row.output),
                    QStringLiteral("Overwrite file?"), TMsgDlgType::mtConfirmation, {},
                    mbYes | mbNo | mbCancel | mbYesToAll | mbNoToAll);
            if (answer == mrYesToAll) {
                // Yes to all needs a second confirmation. Any answer but Yes cancels the whole
                // run, and the files gathered so far are returned with cancelled set.
                if (ShowMessageBox(QStringLiteral("Are you sure to overwrite all existing files?"),
                                   QStringLiteral("Overwrite files?"), mb::YESNOCANCEL | mb::ICONQUESTION | mb::DEFBUTTON2)
                    != IDYES) {
                    plan.cancelled = true;
                    return plan;
                }
                overwriteRest = true;
            } else if (answer == mrNo || answer == mrNoToAll) {
                askAgain = askAgain && answer == mrNo;
                plan.skipped.append(
                    {file.path(), QStringLiteral("its output \"%1\" exists and is kept").arg(row.output), false, true});
                continue;
            } else if (answer != mrYes) {
                plan.cancelled = true;
                return plan;
            }
        }
        plan.files.append(file);
        // The file carries the holder of its output name as it was seen while planning.
        plan.files.last().plannedOutput = row.outputHolder;
    }
    return plan;
}

// Uses the same rows as PlanRun but asks nothing. An existing output is shown as replaced only
// under policy Yes; under Ask or No it is shown as skipped. A clash names the earlier row by its
// 1-based line number.
QStringList DryRunLines(const QList<BatchFile> &files, bool decode, const OutputPlacement &placement,
                        OverwritePolicy policy)
{
    const QList<RowPlan> rows = PlanRows(files, decode, placement);
    QStringList lines;
    lines.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const RowPlan &row = rows.at(i);
        QString what;
        switch (row.action) {
        case RowPlan::Action::OtherKind:
            what = QStringLiteral("skip: not this run's kind");
            break;
        case RowPlan::Action::Itself:
            what = QStringLiteral("skip: the output would be the source itself");
            break;
        case RowPlan::Action::Clash:
            what = QStringLiteral("clash: same output as line %1").arg(row.clashWith + 1);
            break;
        case RowPlan::Action::OutputNotAFile:
            what = QStringLiteral("skip: the output is %1").arg(row.outputKind);
            break;
        case RowPlan::Action::Convert:
            what = !row.outputExists                  ? QStringLiteral("convert")
                   : policy == OverwritePolicy::Yes ? QStringLiteral("convert: replaces the existing output")
                                                    : QStringLiteral("skip: exists");
            break;
        }
        lines.append(QStringLiteral("%1 -> %2: %3").arg(files.at(i).path(), row.output, what));
    }
    return lines;
}
