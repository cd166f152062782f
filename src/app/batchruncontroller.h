#pragma once

#include "batch/batchchecks.h"

#include <QObject>

#include <memory>

class QWidget;
class TBatchDriver;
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
    void Convert(bool decode);
    // One whole run of the planned files; returns when it is over.
    void RunBatch(bool decode, const RunPlan &plan);

    // Exists only while a run is in progress.
    TFormProgress *progressWindow() const { return m_progress; }
    bool running() const { return m_progress != nullptr; }
    // The engine of the runs (what runs now, for tests and the close).
    const TBatchDriver &driver() const { return *m_batch; }
    // A run failed or files were skipped for an error, or none could start.
    bool failed() const { return m_failed; }

    // The window is to close: the run stops now and the window closes once
    // it has (its encoders killed, its log written; nothing more is asked).
    void stopAndClose();
    bool closingAfterRun() const { return m_quitAfterRun; }
    // Kills every encoder still running (the window closing).
    void killAll();
    // Ends the run at once (a second termination signal).
    void endRunNow();

private:
    class Host;
    void announceRunEnd(bool decode, const QString &summary, bool failed);

    IBatchRunWindow &m_window;
    TFileListController &m_fileList;
    bool m_headless;
    bool m_closeWhenDone;
    bool m_failed = false;
    bool m_quitAfterRun = false;
    TFormProgress *m_progress = nullptr;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<TBatchDriver> m_batch;
};
