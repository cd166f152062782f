#pragma once

#include "batch/batchchecks.h"
#include "batch/batchdriver.h"

#include <QObject>

#include <atomic>
#include <memory>

class QWidget;
class TFileListController;
class TFormProgress;

// What an encode or decode run needs of the window it is started from.
class IBatchRunWindow {
public:
    virtual ~IBatchRunWindow() = default;
    // The window the progress window and the questions after a run belong to.
    virtual QWidget *runOwner() = 0;
    // How files whose output exists are treated (the command line's --overwrite).
    virtual OverwritePolicy overwritePolicy() const = 0;
    // The encoder is missing: the program options, where its folder is set.
    virtual void showProgramOptions() = 0;
    // The run's one-line summary, in the status bar.
    virtual void showRunSummary(const QString &summary) = 0;
    // A run started or ended: the commands' enabled states follow.
    virtual void runStateChanged() = 0;
    // The notification area: whether the windows are in it, its tip and its
    // balloon; bringBack() shows the windows again.
    virtual bool inTray() const = 0;
    virtual void setTrayTip(const QString &tip) = 0;
    virtual void trayMessage(const QString &title, const QString &text, bool warning) = 0;
    virtual void bringBack() = 0;
    // Closes the window once control is back in the event loop.
    virtual void closeLater() = 0;
};

// Encode and decode runs of the file list: the checks before a run, the
// progress window's loop and what follows a run (the list file, the log,
// the notice, the shutdown). The file-by-file work is TBatchDriver's.
class TBatchRunController : public QObject {
    Q_OBJECT
public:
    // `headless`: no question is asked after a run, its lines go to standard
    // error; `closeWhenDone`: the program ends with the run.
    TBatchRunController(IBatchRunWindow &window, TFileListController &fileList, bool headless, bool closeWhenDone,
                        QObject *parent = nullptr);
    ~TBatchRunController() override;

    void EncodeCommand() { Convert(false); }
    void DecodeCommand() { Convert(true); }
    // Checks and plans a run of the listed files, then runs it. Does nothing
    // while a run is open; waits for files being added.
    void Convert(bool decode, const RunOverrides &overrides = {});
    // A run of exactly the files and folders named (a start's command line,
    // a later start's request): the list is neither converted nor changed.
    // Folders are read on a worker thread; returns when the run is over.
    void ConvertNamed(bool decode, const QStringList &paths, const RunOverrides &overrides = {});

    // A headless run says each file done as it ends, unless it is quiet:
    // then only what failed, and the summary.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // Exists only while a run is in progress.
    TFormProgress *progressWindow() const { return m_progress; }
    bool running() const { return m_progress != nullptr; }
    // A run is over and its end goes on: the list file and the log are
    // written, the questions after it or the countdown before a shutdown are
    // open. Nothing of the run is left to stop.
    bool ending() const { return m_ending; }
    // A run is in progress or ending, or the files of one are being collected.
    bool busy() const { return running() || m_ending || m_collecting; }
    // The engine of the runs (what runs now, for tests and the close).
    const TBatchDriver &driver() const { return *m_batch; }
    // A run failed or files were skipped for an error, or none could start.
    bool failed() const { return m_failed; }

    // The window is to close: the run stops now and the window closes once
    // it has ended (its encoders killed, its log written; nothing more is
    // asked, and no summary follows).
    void stopAndClose();
    bool closingAfterRun() const { return m_quitAfterRun; }
    // Kills every encoder still running (the window closing).
    void killAll();
    // Ends the run at once (a second termination signal).
    void endRunNow();

private:
    class Host;
    // The checks before the run that fail it as a whole (the encoder, its
    // options, the output folder), the plan, and the run.
    void planAndRun(bool decode, const QList<BatchFile> &files, const QList<SkippedFile> &refused,
                    const RunOverrides &overrides, bool listed);
    // Says why no run could start: a message box, or a line when headless.
    void cannotRun(const QString &problem);
    // One whole run of the planned files; returns when it is over. With
    // `listed` the files are rows of the list: done ones leave it, failed
    // ones move to its end, and it shows each one's state.
    void RunBatch(bool decode, const RunPlan &plan, const RunSettings &settings, int jobs, bool listed);
    void announceRunEnd(bool decode, const QString &summary, bool failed);
    void fileEnded(const QString &input, const QString &output, const QString &failure, const QString &kept);

    IBatchRunWindow &m_window;
    TFileListController &m_fileList;
    bool m_headless;
    bool m_closeWhenDone;
    bool m_quiet = false;
    bool m_failed = false;
    bool m_quitAfterRun = false;
    bool m_collecting = false;
    bool m_ending = false;
    std::shared_ptr<std::atomic<bool>> m_stopCollecting;
    TFormProgress *m_progress = nullptr;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<TBatchDriver> m_batch;
};
