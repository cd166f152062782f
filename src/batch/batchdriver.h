#pragma once

#include "batch/audiofilecheck.h"
#include "batch/batchchecks.h"
#include "batch/filerun.h"
#include "batch/outputparser.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TBatchRun;
class TFileRun;
class TRedirector;
class PowerInhibition;

// What the batch run needs from the window that runs it.
class IBatchHost {
public:
    virtual ~IBatchHost() = default;
    // Both may throw KError when the list file cannot be written.
    virtual void removeFile(const QString &fullPath) = 0;
    virtual void moveFileToEnd(const QString &fullPath) = 0;
    // Runs `f` on the user-interface thread once the current handler has returned.
    virtual void post(std::function<void()> f) = 0;
    // The run is over: the progress window closes with OK without asking.
    virtual void runOver() = 0;
    virtual void setRunCaption(const QString &caption) = 0;
    // What an MP3 really holds, read from its frames (the source of a decode,
    // the output of an encode); `error` says why it is no usable MP3.
    virtual AudioInputInfo scanMp3(const QString &path) = 0;
    // Gives the output the tags the source has (title, artist, ...); empty
    // when done or when the source has none, else why it could not be done.
    // Where tags cannot be handled at all (the tag module is missing), the
    // output stays as the encoder wrote it and `notice` says why.
    virtual QString copyTags(const QString &source, const QString &output, QString *notice) = 0;
    // An error the user should see (the list file could not be written).
    virtual void showError(const QString &message) = 0;
    // Where the listed file `fullPath` stands in the run: waiting, converting
    // (with its percentage), failed or skipped (with why), stopped with the
    // run, or nothing more to say (a file the run did not get to).
    virtual void fileStatusChanged(const QString &fullPath, const FileRunStatus &status)
    {
        Q_UNUSED(fullPath);
        Q_UNUSED(status);
    }
    // A file of the run has ended: converted to `output` when `failure` is
    // empty, else failed for that reason. `kept` says why a source that was
    // to be deleted after converting was kept.
    virtual void fileEnded(const QString &input, const QString &output, const QString &failure, const QString &kept)
    {
        Q_UNUSED(input);
        Q_UNUSED(output);
        Q_UNUSED(failure);
        Q_UNUSED(kept);
    }
};

// What a run is told beyond its files.
struct RunSettings {
    OutputPlacement placement; // default: beside each source
    // The encoder's options in an encode run; empty: the LAME options'
    // (BuildLameCommandLine()) as they are when the run begins.
    QString encodeOptions;
};

// The clock a new driver starts with (the system clock); a test may put a
// clock of its own here before the window that owns the driver is made.
RunClock &DefaultBatchClock();

// Runs encode and decode runs over the file list: keeps up to `jobs`
// encoders busy at once, each on a file of its own with its own child
// runner and temporary output; reads each one's output; decides whether the
// file is done or failed; and starts the next file in its place. A file's
// output replaces the real output only once it is complete and checked, and
// a source is deleted only after that and only when it is still the file
// that was read. The display is refreshed from the run four times a second.
class TBatchDriver {
public:
    explicit TBatchDriver(IBatchHost &host);
    ~TBatchDriver();

    void setClock(RunClock clock) { m_clock = std::move(clock); }

    // Takes the planned files (in list order; the rows `skipped` stay as they
    // are) and applies the run-start settings. The run is in progress from
    // here until endRun(). `jobs` is clamped to 1..32.
    void beginRun(bool decode, IRunDisplay *display, int jobs, QList<BatchFile> files,
                  QList<SkippedFile> skipped = {}, RunSettings settings = {});
    // Starts files in every free job; false when none was started and none runs.
    bool startFiles();
    // "Stop when done": the files in flight finish, no new one starts (until
    // it is taken back).
    void setStopWhenDone(bool stop);
    // The progress window's loop has returned: every encoder still running
    // is killed, its temporary output removed, and later notices ignored.
    void endRun();

    bool runInProgress() const { return m_running; }
    bool decoding() const;
    // The run in progress, or the one that ended last; null before the first.
    const TBatchRun *run() const { return m_run.get(); }
    // The files in flight, in the order they started.
    std::vector<const TFileRun *> filesInFlight() const;
    // Any encoder still running (the window's close kills them all).
    bool anyActive() const;
    void killAll();

private:
    struct Job;
    void startFile(Job &job, const BatchFile &file);
    void onOutput(Job &job, const char *buffer, quint32 size);
    void onTerminated(Job &job);
    void onReaderError(Job &job, const QString &message);
    void fileEnded(Job &job);
    // Why the file just ended is not done; empty when it is.
    QString judgeFile(Job &job);
    // Returns why its source was kept although it was to be deleted; empty else.
    QString fileDone(TFileRun &file);
    void fileFailed(TFileRun &file, const QString &reason);
    void listStatus(const QString &fullPath, FileRunStatus::State state, const QString &reason = {}, int percent = 0);
    void afterFile();
    void refreshDisplay();
    void showNewHistogram(TFileRun &file);
    void checkSilence();
    void discardTemporaries();
    // Removes the temporary outputs a crash or a kill left in the run's
    // output folders; returns the log lines that name them.
    QStringList removeLeftovers(bool decode) const;

    IBatchHost &m_host;
    RunClock m_clock;
    IRunDisplay *m_display = nullptr;
    bool m_running = false;
    std::unique_ptr<TBatchRun> m_run;
    RunSettings m_settings;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::unique_ptr<PowerInhibition> m_awake;
    QTimer m_refresh;   // the display, four times a second
    QTimer m_watchdog;  // encoders that have gone silent
    // Counts runs, so that a call posted for a file of an earlier run does nothing.
    int m_generation = 0;
};
