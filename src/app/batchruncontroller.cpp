#include "app/batchruncontroller.h"

#include "app/application.h"
#include "app/filelistcontroller.h"
#include "app/formutils.h"
#include "app/headlessquestions.h"
#include "app/runinputlock.h"
#include "batch/batchdriver.h"
#include "batch/batchrun.h"
#include "batch/encodercommand.h"
#include "batch/namedfiles.h"
#include "batch/poweractions.h"
#include "batch/ui/filelistmodel.h"
#include "batch/ui/logwindow.h"
#include "batch/ui/progresswindow.h"
#include "batch/ui/runsummarywindow.h"
#include "batch/ui/shutdownwindow.h"
#include "platform/mp3check.h"
#include "platform/notifications.h"
#include "platform/tagfiles.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QThread>

// The run's view of the list and the windows.
class TBatchRunController::Host final : public IBatchHost {
public:
    Host(TBatchRunController &controller, TFileListController &fileList)
        : m_controller(controller)
        , m_fileList(fileList)
    {
    }

    // Whether the run's files are rows of the list (a run of named files
    // leaves the list alone).
    void setListed(bool listed) { m_listed = listed; }

    // The list file is rewritten (and synced to disk) at most once a second
    // during a run, and once more when it ends: with thousands of short files
    // a rewrite per file costs more than the encoder does.
    void removeFile(const QString &fullPath) override
    {
        if (m_listed && model()->removeFile(fullPath))
            listChanged();
    }
    void moveFileToEnd(const QString &fullPath) override
    {
        if (m_listed && model()->moveFileToEnd(fullPath))
            listChanged();
    }
    // Writes the list file when it has changes not yet written; throws KError.
    void saveList()
    {
        if (!m_listDirty)
            return;
        m_listDirty = false;
        m_lastSave.start();
        m_fileList.SaveFileList();
    }
    void post(std::function<void()> f) override
    {
        QMetaObject::invokeMethod(&m_controller, std::move(f), Qt::QueuedConnection);
    }
    void runOver() override
    {
        if (TFormProgress *progress = m_controller.progressWindow())
            progress->RunEnded();
    }
    void setRunCaption(const QString &caption) override
    {
        if (TFormProgress *progress = m_controller.progressWindow())
            progress->setCaption(caption);
    }
    AudioInputInfo scanMp3(const QString &path) override { return ScanMp3File(path); }
    QString copyTags(const QString &source, const QString &output, QString *notice) override
    {
        return CopyTagsUnlessUnsupported(source, output, notice);
    }
    void showError(const QString &message) override { ShowErrorMessage(message); }
    void fileStatusChanged(const QString &fullPath, const FileRunStatus &status) override
    {
        if (m_listed)
            model()->setStatus(fullPath, status);
    }
    void fileEnded(const QString &input, const QString &output, const QString &failure, const QString &kept) override
    {
        m_controller.fileEnded(input, output, failure, kept);
    }

private:
    TFileListModel *model() const { return m_fileList.model(); }
    void listChanged()
    {
        m_listDirty = true;
        if (!m_lastSave.isValid() || m_lastSave.elapsed() >= 1000)
            saveList();
    }

    TBatchRunController &m_controller;
    TFileListController &m_fileList;
    bool m_listed = true;
    bool m_listDirty = false;
    QElapsedTimer m_lastSave;
};

namespace {

QList<BatchFile> listedFiles(const TFileList &list)
{
    QList<BatchFile> files;
    files.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TFileItem &item = list.at(i);
        files.append({item.FilePath, item.FileName, item.FileSize, item.BaseFolder});
    }
    return files;
}

} // namespace

TBatchRunController::TBatchRunController(IBatchRunWindow &window, TFileListController &fileList, bool headless,
                                         bool closeWhenDone, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_fileList(fileList)
    , m_headless(headless)
    , m_closeWhenDone(closeWhenDone)
    , m_host(std::make_unique<Host>(*this, fileList))
    , m_batch(std::make_unique<TBatchDriver>(*m_host))
{
}

TBatchRunController::~TBatchRunController()
{
    // The driver goes first: it kills its encoders and discards what a
    // stopped file left behind.
    m_batch.reset();
}

void TBatchRunController::Convert(bool decode, const RunOverrides &overrides)
{
    // The toolbar and menu call this directly, also while a run or a
    // question is already open; one run at a time.
    if (busy())
        return;
    // Files being added go in first: the run is of the list the user sees.
    if (m_fileList.busy()) {
        m_fileList.whenIdle([this, decode, overrides] { Convert(decode, overrides); });
        return;
    }
    planAndRun(decode, listedFiles(m_fileList.model()->list()), {}, overrides, true);
}

void TBatchRunController::ConvertNamed(bool decode, const QStringList &paths, const RunOverrides &overrides)
{
    if (busy())
        return;
    // Folders are read on a worker while the window goes on; closing the
    // window ends the reading, and no run starts.
    m_collecting = true;
    m_stopCollecting = std::make_shared<std::atomic<bool>>(false);
    NamedFiles named;
    {
        const BusyCursorScope busyCursor;
        const QStringList types = GlobalVars.InputFileTypes;
        const std::shared_ptr<std::atomic<bool>> stop = m_stopCollecting;
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&named, paths, types, stop] {
            named = CollectNamedFiles(paths, types, [stop] { return stop->load(); });
        }));
        connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
    }
    m_collecting = false;
    if (m_stopCollecting->load()) {
        if (m_quitAfterRun)
            m_window.closeLater();
        return;
    }
    planAndRun(decode, named.files, named.refused, overrides, false);
}

void TBatchRunController::cannotRun(const QString &problem)
{
    m_failed = true;
    ShowMessageBox(problem, QStringLiteral("Hint"), mb::OK | mb::ICONWARNING);
}

void TBatchRunController::planAndRun(bool decode, const QList<BatchFile> &files, const QList<SkippedFile> &refused,
                                     const RunOverrides &overrides, bool listed)
{
    if (m_headless) {
        // Nobody is there to set the encoder in the options: the run ends.
        if (const QString problem = EncoderProblem(); !problem.isEmpty()) {
            cannotRun(problem + QStringLiteral(" Nothing was converted: set the encoder ([System] Encoder in "
                                               "kestrix.ini, or the program options)."));
            return;
        }
    } else if (!CheckEncoderPresent([this] { m_window.showProgramOptions(); })) {
        m_failed = true;
        return;
    }
    if (files.isEmpty() && refused.isEmpty()) {
        ShowMessageBox(decode ? QStringLiteral("There are no files to decode!")
                              : QStringLiteral("There are no files to encode!"),
                       QStringLiteral("Hint"), mb::OK | mb::ICONWARNING);
        return;
    }
    RunSettings settings;
    settings.placement = PlacementFromSettings(overrides);
    if (!decode) {
        TMP3Settings mp3 = MP3Settings;
        if (overrides.lameOptionsGiven)
            mp3.CustomOptions = overrides.lameOptions;
        settings.encodeOptions = BuildLameCommandLine(mp3);
        // Options the encoder refuses would fail every file: the run does
        // not start.
        if (overrides.lameOptionsGiven) {
            if (const QString refusal = CheckEncoderOptions(EncoderPath(), settings.encodeOptions);
                !refusal.isEmpty()) {
                cannotRun(QStringLiteral("The encoder refuses the options \"%1\": %2").arg(overrides.lameOptions,
                                                                                           refusal));
                return;
            }
        }
    }
    if (const QString problem = PrepareOutputFolder(settings.placement); !problem.isEmpty()) {
        cannotRun(problem + QStringLiteral(" Nothing was converted."));
        return;
    }
    RunPlan plan = PlanRun(files, decode, settings.placement, m_window.overwritePolicy());
    if (plan.cancelled)
        return;
    plan.skipped = refused + plan.skipped;
    if (plan.files.isEmpty()) {
        // Nothing is left to convert: the reasons are the whole answer. A
        // run that converts nothing has failed, unless every file it was
        // given has its output already and keeps it.
        QStringList lines;
        bool allKept = true;
        for (const SkippedFile &f : std::as_const(plan.skipped)) {
            lines << QStringLiteral("\"%1\": %2.").arg(m_headless ? ShownPath(f.path) : f.path, f.reason);
            allKept = allKept && f.kept;
        }
        if (!allKept)
            m_failed = true;
        const QString head = listed ? (decode ? QStringLiteral("No file of the list is decoded:")
                                              : QStringLiteral("No file of the list is encoded:"))
                                    : (decode ? QStringLiteral("No file is decoded:") : QStringLiteral("No file is encoded:"));
        if (m_headless) {
            // A line per file, all of them, as a run's skipped files are said.
            PrintMessageLine(head);
            for (const QString &line : std::as_const(lines))
                PrintMessageLine(QStringLiteral("Skipped ") + line);
            return;
        }
        ShowMessageBox(head + QStringLiteral("\r\n\r\n") + lines.mid(0, 10).join(QStringLiteral("\r\n"))
                           + (lines.size() > 10 ? QStringLiteral("\r\n...") : QString()),
                       QStringLiteral("Hint"), mb::OK | mb::ICONWARNING);
        return;
    }
    RunBatch(decode, plan, settings, overrides.jobs > 0 ? overrides.jobs : RunJobs(), listed);
}

void TBatchRunController::fileEnded(const QString &input, const QString &output, const QString &failure,
                                    const QString &kept)
{
    if (!m_headless)
        return;
    if (!failure.isEmpty())
        PrintMessageLine(QStringLiteral("Failed \"%1\": %2%3")
                             .arg(ShownPath(input), failure, failure.endsWith(u'.') ? QString() : QStringLiteral(".")));
    else if (!kept.isEmpty())
        PrintMessageLine(QStringLiteral("converted %1 -> %2; the source is kept: %3.")
                             .arg(ShownPath(input), ShownPath(output), kept));
    else if (!m_quiet)
        PrintMessageLine(QStringLiteral("converted %1 -> %2").arg(ShownPath(input), ShownPath(output)));
}

void TBatchRunController::RunBatch(bool decode, const RunPlan &plan, const RunSettings &settings, int jobs, bool listed)
{
    QWidget *owner = m_window.runOwner();
    m_progress = new TFormProgress(owner);
    // Over the window it belongs to, wherever it was last time.
    CenterOver(m_progress, owner);
    FitOnScreen(m_progress);
    m_progress->setCaption(decode ? QStringLiteral("Decoding in progress") : QStringLiteral("Encoding in progress"));
    m_progress->LabelStopWhenDone->setText(decode ? QStringLiteral("Stopping decoding when done with current file...")
                                                  : QStringLiteral("Stopping encoding when done with current file..."));

    m_host->setListed(listed);
    // The host writes the list file during the run (at most once a second
    // and at its end), in place of a rewrite after every change.
    if (listed)
        m_fileList.setSaveAfterChanges(false);
    connect(m_progress, &TFormProgress::stopWhenDoneChanged, this, [this](bool stop) { m_batch->setStopWhenDone(stop); });
    connect(m_progress, &TFormProgress::progressTitleChanged, this,
            [this](const QString &title) { m_window.setTrayTip(QStringLiteral("Kestrix ") + title); });
    // The list shows this run's states only.
    if (listed)
        m_fileList.model()->clearStatuses();
    if (m_headless) {
        for (const SkippedFile &f : plan.skipped) {
            if (f.error || !m_quiet)
                PrintMessageLine(QStringLiteral("Skipped \"%1\": %2.").arg(ShownPath(f.path), f.reason));
        }
    }
    m_batch->beginRun(decode, m_progress, jobs, plan.files, plan.skipped, settings);
    m_batch->startFiles();

    // The window's own loop: hiding it to the tray must not end the run, as
    // hiding a dialog ends QDialog::exec(). The main window takes no input
    // meanwhile but its close, which asks whether to stop the run.
    const RunInputLock lock(owner);
    QEventLoop loop;
    connect(m_progress, &QDialog::finished, &loop, &QEventLoop::exit);
    m_progress->show();
    const int modalResult = loop.exec();
    const bool shutdownAsked = m_progress->CheckBoxShutdown->isChecked() && modalResult != mrCancel;

    // Kills the children still running, then removes their temporary outputs.
    m_batch->endRun();
    // The run is over: its window goes, and what follows (the list file, the
    // log, the questions, the countdown) is its end, which a close of the
    // main window waits for without asking whether to stop a run.
    delete m_progress;
    m_progress = nullptr;
    m_ending = true;
    m_window.setTrayTip(QStringLiteral("Kestrix"));
    if (listed) {
        m_fileList.setSaveAfterChanges(true);
        try {
            m_host->saveList();
        } catch (const KError &error) {
            ShowErrorMessage(error.message());
        }
    }
    const TBatchRun &run = *m_batch->run();
    m_window.showRunSummary(run.shortSummary());
    if (run.filesFailed > 0 || run.skippedForError() > 0)
        m_failed = true;
    if (m_headless)
        PrintMessageLine(run.shortSummary());
    if (!m_quitAfterRun)
        announceRunEnd(decode, run.shortSummary(), run.filesFailed > 0);

    // Whether the window that sums the run up follows: not when the failure
    // question said it already, nor when the program or the computer goes.
    bool summaryWindow = !m_headless && !m_closeWhenDone && !run.hadError;
    try {
        if (m_quitAfterRun || (m_headless && run.hadError)) {
            // The program ends, or nobody is there to answer the question
            // about the failures: nothing more is asked, and the log is kept.
            WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
        } else if (run.hadError) {
            // Saved first, so that the question can say where it is.
            WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            if (ShowMessageBox(FailedRunQuestion(run, AppPaths::logFile()),
                               QStringLiteral("Oops, something wasn't as expected!"), mb::YESNOCANCEL | mb::ICONWARNING)
                == IDYES) {
                ::ActionViewLogExecute(owner);
                // Again: the log window may have deleted it.
                WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            }
        } else {
            WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            if (shutdownAsked) {
                TFormShutdown shutdown(owner);
                if (shutdown.exec() == QDialog::Accepted) {
                    summaryWindow = false;
                    PowerActions().shutdown(GlobalVars.ShutdownFlag, [](const QString &reason) {
                        ShowMessageBox(reason, QStringLiteral("Kestrix"), mb::OK | mb::ICONWARNING);
                    });
                }
            }
        }
    } catch (const KError &error) {
        ShowErrorMessage(error.message());
    }
    m_ending = false;
    m_host->setListed(true);
    m_window.runStateChanged();
    if (m_quitAfterRun)
        m_window.closeLater();
    else if (summaryWindow)
        ShowRunSummaryWindow(owner, run.endSummary());
}

void TBatchRunController::announceRunEnd(bool decode, const QString &summary, bool failed)
{
    const QString title = decode ? QStringLiteral("Decoding finished") : QStringLiteral("Encoding finished");
    // Windows sent to the tray: the tray says it; they come back when
    // something needs the user.
    if (m_window.inTray()) {
        m_window.trayMessage(title, summary, failed);
        if (failed)
            m_window.bringBack();
        return;
    }
    // A program that ends with the run lets the request leave first.
    NotifyDesktop(title, summary, m_closeWhenDone);
}

void TBatchRunController::stopAndClose()
{
    m_quitAfterRun = true;
    if (m_stopCollecting)
        m_stopCollecting->store(true);
    if (m_progress)
        m_progress->StopNow();
}

void TBatchRunController::killAll() { m_batch->killAll(); }

void TBatchRunController::endRunNow() { m_batch->endRun(); }
