#include "batch/batchchecks.h"

#include "batch/encodercommand.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"

#include <QFileInfo>
#include <QHash>

QString OutputPathFor(const BatchFile &file, const QString &ext, const OutputDirFunction &outputDir)
{
    const qsizetype dot = file.name.lastIndexOf(u'.');
    const QString base = dot < 0 ? file.name : file.name.left(dot);
    return outputDir(file.folder) + base + ext;
}

QString EncoderPath() { return ResolveEncoderPath(GlobalVars.Encoder, AppPaths::appDir()); }

bool CheckEncoderPresent(const std::function<void()> &openOptions)
{
    const QString encoder = EncoderPath();
    QString problem;
    if (!QFileInfo::exists(encoder))
        problem = QStringLiteral("The file \"%1\" couldn't be found.\r\nPlease specify in the following options "
                                 "dialog the correct location of LAME.")
                      .arg(GlobalVars.Encoder);
    else if (const QString reason = CheckEncoderProgram(encoder); !reason.isEmpty())
        // A folder or a file that cannot run would otherwise fail every file.
        problem = reason + QStringLiteral("\r\nPlease specify in the following options dialog the correct location "
                                          "of LAME.");
    if (problem.isEmpty())
        return true;
    ShowMessageBox(problem, QStringLiteral("Hint"), mb::OK | mb::ICONWARNING);
    if (openOptions)
        openOptions();
    return false;
}

RunPlan PlanRun(const QList<BatchFile> &files, bool decode, const OutputDirFunction &outputDir,
               OverwritePolicy policy)
{
    RunPlan plan;
    const QString ext = decode ? QStringLiteral(".wav") : QStringLiteral(".mp3");
    QHash<QString, QString> firstInput; // output -> the row that writes it
    bool askAgain = policy == OverwritePolicy::Ask;
    bool overwriteRest = policy == OverwritePolicy::Yes;
    for (const BatchFile &file : files) {
        const bool isMp3 = file.name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
        // A folder dropped for an encode run holds the MP3s of the last one
        // too: they are simply not this run's files.
        if (decode != isMp3) {
            plan.skipped.append({file.path(),
                                 decode ? QStringLiteral("it is not an MP3 file; a decode run takes MP3 files")
                                        : QStringLiteral("it is an MP3 file; an encode run takes WAV and AIFF files"),
                                 false});
            continue;
        }
        const QString output = OutputPathFor(file, ext, outputDir);
        if (output == file.path()) {
            plan.skipped.append({file.path(), QStringLiteral("its output would be the file itself"), false});
            continue;
        }
        if (const auto found = firstInput.constFind(output); found != firstInput.constEnd()) {
            plan.skipped.append(
                {file.path(), QStringLiteral("its output \"%1\" is written from \"%2\" already").arg(output, *found)});
            continue;
        }
        firstInput.insert(output, file.path());
        if (!overwriteRest && QFileInfo::exists(output)) {
            int answer = askAgain ? mrNone : mrNo;
            if (askAgain)
                answer = ShowCustomMessageDlg(
                    QStringLiteral("File \"%1\" already exists.\r\n\r\nAre you sure you want to overwrite it?").arg(output),
                    QStringLiteral("Overwrite file?"), TMsgDlgType::mtConfirmation, {},
                    mbYes | mbNo | mbCancel | mbYesToAll | mbNoToAll);
            if (answer == mrYesToAll) {
                if (ShowMessageBox(QStringLiteral("Are you sure to overwrite all existing files?"),
                                   QStringLiteral("Overwrite files?"), mb::YESNOCANCEL | mb::ICONQUESTION | mb::DEFBUTTON2)
                    != IDYES) {
                    plan.cancelled = true;
                    return plan;
                }
                overwriteRest = true;
            } else if (answer == mrNo || answer == mrNoToAll) {
                askAgain = askAgain && answer == mrNo;
                plan.skipped.append({file.path(), QStringLiteral("its output \"%1\" exists and is kept").arg(output), false});
                continue;
            } else if (answer != mrYes) {
                plan.cancelled = true;
                return plan;
            }
        }
        plan.files.append(file);
    }
    return plan;
}
