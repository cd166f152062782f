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

bool CheckInputOutputDiffer(const QList<BatchFile> &files, const QString &ext, const OutputDirFunction &outputDir)
{
    for (const BatchFile &file : files) {
        const QString output = OutputPathFor(file, ext, outputDir);
        if (output == file.path()) {
            ShowCustomMessageDlg(QStringLiteral("Input file and output file must be different!\r\n\r\n")
                                     + QStringLiteral("Please correct this for \"%1\".").arg(output),
                                 QStringLiteral("Information"), TMsgDlgType::mtInformation, {}, mbOK);
            return false;
        }
    }
    return true;
}

bool CheckOutputsDiffer(const QList<BatchFile> &files, const QString &ext, const OutputDirFunction &outputDir)
{
    QHash<QString, QString> firstInput;
    for (const BatchFile &file : files) {
        const QString output = OutputPathFor(file, ext, outputDir);
        const auto found = firstInput.constFind(output);
        if (found == firstInput.constEnd()) {
            firstInput.insert(output, file.path());
            continue;
        }
        ShowCustomMessageDlg(QStringLiteral("Two files would be written to the same output file!\r\n\r\n")
                                 + QStringLiteral("Please correct this for \"%1\" and \"%2\" (both give \"%3\").")
                                       .arg(*found, file.path(), output),
                             QStringLiteral("Information"), TMsgDlgType::mtInformation, {}, mbOK);
        return false;
    }
    return true;
}

bool ConfirmOverwrite(const QList<BatchFile> &files, const QString &ext, const OutputDirFunction &outputDir)
{
    for (const BatchFile &file : files) {
        const QString output = OutputPathFor(file, ext, outputDir);
        if (!QFileInfo::exists(output))
            continue;
        const int answer = ShowCustomMessageDlg(
            QStringLiteral("File \"%1\" already exists.\r\n\r\nAre you sure you want to overwrite it?").arg(output),
            QStringLiteral("Overwrite file?"), TMsgDlgType::mtConfirmation, {}, mbYes | mbNo | mbCancel | mbYesToAll);
        if (answer == mrYes)
            continue;
        if (answer == mrYesToAll)
            return ShowMessageBox(QStringLiteral("Are you sure to overwrite all existing files?"),
                                  QStringLiteral("Overwrite files?"), mb::YESNOCANCEL | mb::ICONQUESTION | mb::DEFBUTTON2)
                   == IDYES;
        return false;
    }
    return true;
}
