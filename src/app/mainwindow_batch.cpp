// Encode and decode runs of the main window: the checks before a run, the
// progress window's modal loop and what follows the run (log, shutdown).
// The file-by-file work is TBatchDriver's.
#include "app/application.h"
#include "app/formutils.h"
#include "app/headlessquestions.h"
#include "app/mainwindow.h"
#include "batch/batchchecks.h"
#include "batch/batchdriver.h"
#include "batch/batchrun.h"
#include "batch/poweractions.h"
#include "batch/ui/filelistmodel.h"
#include "batch/ui/logwindow.h"
#include "batch/ui/progresswindow.h"
#include "batch/ui/shutdownwindow.h"
#include "platform/mp3check.h"
#include "platform/notifications.h"
#include "platform/tagfiles.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/ui/optionsdialog.h"
#include "settings/utilfuncs.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }
} // namespace

// The main window as the batch driver sees it.
class TFormMain::BatchHost final : public IBatchHost {
public:
    explicit BatchHost(TFormMain &window) : m_window(window) {}

    // The list file is rewritten (and synced to disk) at most once a second
    // during a run, and once more when it ends: with thousands of short files
    // a rewrite per file costs more than the encoder does.
    void removeFile(const QString &fullPath) override
    {
        const qsizetype row = m_window.FileListModel->list().indexOf(fullPath);
        if (row < 0)
            return;
        m_window.FileListModel->removeRowAt(int(row));
        listChanged();
    }
    void moveFileToEnd(const QString &fullPath) override
    {
        const qsizetype row = m_window.FileListModel->list().indexOf(fullPath);
        if (row < 0)
            return;
        m_window.FileListModel->moveToEnd(int(row));
        listChanged();
    }
    // Writes the list file when it has changes not yet written; throws KError.
    void saveList()
    {
        if (!m_listDirty)
            return;
        m_listDirty = false;
        m_lastSave.start();
        m_window.SaveFileList();
    }
    QString outputDir(const QString &sourceFolder) const override { return m_window.GetOutputDir(sourceFolder); }
    void post(std::function<void()> f) override
    {
        QMetaObject::invokeMethod(&m_window, std::move(f), Qt::QueuedConnection);
    }
    void runOver() override
    {
        if (m_window.FormProgress)
            m_window.FormProgress->RunEnded();
    }
    void setRunCaption(const QString &caption) override
    {
        if (m_window.FormProgress)
            m_window.FormProgress->setCaption(caption);
    }
    AudioInputInfo scanMp3(const QString &path) override { return ScanMp3File(path); }
    QString copyTags(const QString &source, const QString &output, QString *notice) override
    {
        return CopyTagsUnlessUnsupported(source, output, notice);
    }
    void showError(const QString &message) override { ShowErrorMessage(message); }
    void fileStatusChanged(const QString &fullPath, const FileRunStatus &status) override
    {
        m_window.FileListModel->setStatus(fullPath, status);
    }

private:
    void listChanged()
    {
        m_listDirty = true;
        if (!m_lastSave.isValid() || m_lastSave.elapsed() >= 1000)
            saveList();
    }

    TFormMain &m_window;
    bool m_listDirty = false;
    QElapsedTimer m_lastSave;
};

TFormMain::~TFormMain() { FormDestroy(); }

void TFormMain::FormDestroy()
{
    // The driver goes first: it kills its encoders and discards what a
    // stopped file left behind.
    m_batch.reset();
}

void TFormMain::connectBatchCommands()
{
    auto host = std::make_unique<BatchHost>(*this);
    m_listHost = host.get();
    m_batchHost = std::move(host);
    m_batch = std::make_unique<TBatchDriver>(*m_batchHost);

    connect(ActionEncode, &QAction::triggered, this, &TFormMain::ActionEncodeExecute);
    connect(ActionDecode, &QAction::triggered, this, &TFormMain::ActionDecodeExecute);
    connect(ActionOptions, &QAction::triggered, this, &TFormMain::ActionOptionsExecute);
    for (QAction *a : {menuItem(S("Wav MP3 Converter"), S("Convert Wav to MP3 (Encode)")),
                       toolButton(S("Convert Wav to MP3 (Encode)"))})
        connect(a, &QAction::triggered, this, &TFormMain::ActionEncodeExecute);
    for (QAction *a : {menuItem(S("Wav MP3 Converter"), S("Convert Mp3 to Wav (Decode)")),
                       toolButton(S("Convert MP3 to Wav (Decode)"))})
        connect(a, &QAction::triggered, this, &TFormMain::ActionDecodeExecute);
    setProgressWindowProvider([this]() -> QWidget * { return FormProgress; });
}

void TFormMain::ActionOptionsExecute() { ExecuteOptions(this); }

void TFormMain::ActionEncodeExecute() { convert(false); }

void TFormMain::ActionDecodeExecute() { convert(true); }

QList<BatchFile> TFormMain::listedFiles() const
{
    QList<BatchFile> files;
    const TFileList &list = FileListModel->list();
    files.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TFileItem &item = list.at(i);
        files.append({item.FilePath, item.FileName, item.FileSize});
    }
    return files;
}

OverwritePolicy TFormMain::overwritePolicy() const
{
    if (m_options.overwrite == QLatin1String("yes"))
        return OverwritePolicy::Yes;
    if (m_options.overwrite == QLatin1String("skip") || (m_options.overwrite.isEmpty() && m_options.headless))
        return OverwritePolicy::Skip;
    return OverwritePolicy::Ask;
}

void TFormMain::convert(bool decode)
{
    // The toolbar and menu call this directly, also while a run or a
    // question is already open; one run at a time.
    if (FormProgress)
        return;
    if (!CheckEncoderPresent([this] { ActionOptionsExecute(); })) {
        m_exitStatus = 1;
        return;
    }
    const QList<BatchFile> files = listedFiles();
    if (files.isEmpty()) {
        ShowMessageBox(decode ? S("There are no files to decode!") : S("There are no files to encode!"), S("Hint"),
                       mb::OK | mb::ICONWARNING);
        return;
    }
    const RunPlan plan =
        PlanRun(files, decode, [this](const QString &folder) { return GetOutputDir(folder); }, overwritePolicy());
    if (plan.cancelled)
        return;
    if (plan.files.isEmpty()) {
        // Nothing is left to convert: the reasons are the whole answer.
        QStringList lines;
        for (const SkippedFile &f : plan.skipped) {
            lines << S("\"%1\": %2.").arg(f.path, f.reason);
            if (f.error)
                m_exitStatus = 1;
        }
        ShowMessageBox((decode ? S("No file of the list is decoded:") : S("No file of the list is encoded:"))
                           + S("\r\n\r\n") + lines.mid(0, 10).join(S("\r\n"))
                           + (lines.size() > 10 ? S("\r\n...") : QString()),
                       S("Hint"), mb::OK | mb::ICONWARNING);
        return;
    }
    RunBatch(decode, plan);
}

void TFormMain::RunBatch(bool decode, const RunPlan &plan)
{
    FormProgress = new TFormProgress(this);
    // Over the window it belongs to, wherever it was last time.
    CenterOver(FormProgress, this);
    FitOnScreen(FormProgress);
    FormProgress->setCaption(decode ? S("Decoding in progress") : S("Encoding in progress"));
    FormProgress->LabelStopWhenDone->setText(decode ? S("Stopping decoding when done with current file...")
                                                    : S("Stopping encoding when done with current file..."));

    // The batch host writes the list file during the run (at most once a
    // second and at its end), in place of a rewrite after every file.
    disconnect(FileListModel, &TFileListModel::rowsDeleted, this, &TFormMain::PostSaveFileList);
    disconnect(FileListModel, &TFileListModel::rowsReordered, this, &TFormMain::PostSaveFileList);
    connect(FormProgress, &TFormProgress::stopWhenDoneChanged, this, [this](bool stop) { m_batch->setStopWhenDone(stop); });
    if (TrayIcon)
        connect(FormProgress, &TFormProgress::progressTitleChanged, TrayIcon,
                [this](const QString &title) { TrayIcon->setToolTip(S("Kestrix ") + title); });
    // The list shows this run's states only.
    FileListModel->clearStatuses();
    m_batch->beginRun(decode, FormProgress, RunJobs(), plan.files, plan.skipped);
    m_batch->startFiles();

    // The window's own loop: hiding it to the tray must not end the run, as
    // hiding a dialog ends QDialog::exec().
    FormProgress->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(FormProgress, &QDialog::finished, &loop, &QEventLoop::exit);
    FormProgress->show();
    const int modalResult = loop.exec();

    // Kills the children still running, then removes their temporary outputs.
    m_batch->endRun();
    if (TrayIcon)
        TrayIcon->setToolTip(S("Kestrix"));
    connect(FileListModel, &TFileListModel::rowsDeleted, this, &TFormMain::PostSaveFileList);
    connect(FileListModel, &TFileListModel::rowsReordered, this, &TFormMain::PostSaveFileList);
    try {
        m_listHost->saveList();
    } catch (const KError &error) {
        ShowErrorMessage(error.message());
    }
    const TBatchRun &run = *m_batch->run();
    SetStatusText(0, run.shortSummary());
    if (run.filesFailed > 0 || run.skippedForError() > 0)
        m_exitStatus = 1;
    if (m_options.headless) {
        for (const QString &line : run.skippedLines() + run.failedLines())
            PrintMessageLine(line);
        PrintMessageLine(run.shortSummary());
    }
    if (!m_quitAfterRun)
        announceRunEnd(decode, run.shortSummary(), run.filesFailed > 0);

    try {
        if (m_quitAfterRun || (m_options.headless && run.hadError)) {
            // The program ends, or nobody is there to answer the question
            // about the failures: nothing more is asked, and the log is kept.
            WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
        } else if (run.hadError) {
            // Saved first, so that the question can say where it is.
            WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            if (ShowMessageBox(FailedRunQuestion(run, AppPaths::logFile()), S("Oops, something wasn't as expected!"),
                               mb::YESNOCANCEL | mb::ICONWARNING)
                == IDYES) {
                ::ActionViewLogExecute(this);
                // Again: the log window may have deleted it.
                WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            }
        } else {
            WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            if (FormProgress->CheckBoxShutdown->isChecked() && modalResult != mrCancel) {
                TFormShutdown shutdown(this);
                if (shutdown.exec() == QDialog::Accepted)
                    PowerActions().shutdown(GlobalVars.ShutdownFlag, [](const QString &reason) {
                        ShowMessageBox(reason, S("Kestrix"), mb::OK | mb::ICONWARNING);
                    });
            }
        }
    } catch (const KError &error) {
        ShowErrorMessage(error.message());
    }
    delete FormProgress;
    FormProgress = nullptr;
    ActionListUpdate();
    if (m_quitAfterRun)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFormMain::announceRunEnd(bool decode, const QString &summary, bool failed)
{
    const QString title = decode ? S("Decoding finished") : S("Encoding finished");
    // Windows sent to the tray: the tray says it; they come back when
    // something needs the user.
    if (TrayIcon && isHidden()) {
        TrayIcon->showMessage(title, summary, failed ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
        if (failed)
            TrayIconDblClick();
        return;
    }
    // A program that ends with the run lets the request leave first.
    NotifyDesktop(title, summary, m_options.closeWhenDone);
}

void TFormMain::runFromCommandLine()
{
    startCDCommandLine();
    if (!m_options.encode && !m_options.decode)
        return;
    convert(m_options.decode);
    if (m_options.closeWhenDone)
        close();
}
