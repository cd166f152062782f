#pragma once

#include "batch/audiofilecheck.h"
#include "batch/batchchecks.h"
#include "batch/outputparser.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TRedirector;
class PowerInhibition;

// What the batch run needs from the window that runs it.
class IBatchHost {
public:
    virtual ~IBatchHost() = default;
    // The rows of the file list, top first.
    virtual QList<BatchFile> batchFiles() const = 0;
    // The top row alone, read once per file; false when the list is empty.
    virtual bool topFile(BatchFile &file) const
    {
        const QList<BatchFile> files = batchFiles();
        if (files.isEmpty())
            return false;
        file = files.first();
        return true;
    }
    // Both may throw KError when the list file cannot be written.
    virtual void removeFile(const QString &fullPath) = 0;
    virtual void moveFileToEnd(const QString &fullPath) = 0;
    virtual QString outputDir(const QString &sourceFolder) const = 0;
    // Runs `f` on the user-interface thread once the current handler has returned.
    virtual void post(std::function<void()> f) = 0;
    // The run is over: the progress window closes with OK without asking.
    virtual void runOver() = 0;
    virtual void setRunCaption(const QString &caption) = 0;
    // What an MP3 really holds, read from its frames (the source of a decode,
    // the output of an encode); `error` says why it is no usable MP3.
    virtual AudioInputInfo scanMp3(const QString &path) = 0;
    // An error the user should see (the list file could not be written).
    virtual void showError(const QString &message) = 0;
};

// The clock a new driver starts with (the system clock); a test may put a
// clock of its own here before the window that owns the driver is made.
RunClock &DefaultBatchClock();

// One encode or decode run over the file list: starts the encoder for the
// top row, reads its output, decides whether the file is done or failed, and
// goes on with the next row through a posted call. The encoder writes to a
// temporary file beside the output; the output is replaced only by a
// complete, checked file, and a source is deleted only after that and only
// when it is still the file that was read.
class TBatchDriver {
public:
    TBatchDriver(TRedirector &redirector, IBatchHost &host);
    ~TBatchDriver();

    void setClock(RunClock clock) { m_clock = std::move(clock); }

    // Binds the redirector's handlers and applies the run-start settings.
    // The run is in progress from here until endRun().
    void beginRun(bool decode, IRunDisplay *display);
    // Starts the child for the top row; false when the list is empty.
    bool startNextFile();
    // The progress window's modal loop has returned: later end notices are
    // ignored and the output of a file still running is discarded.
    void endRun();

    bool runInProgress() const { return m_running; }
    bool decoding() const { return m_decode; }

private:
    void onOutput(const char *buffer, quint32 size);
    // Stops an encoder that has printed nothing for too long.
    void checkSilence();
    void onTerminated();
    void onReaderError(const QString &message);
    void fileEnded();
    // Why the file just ended is not done; empty when it is.
    QString judgeFile();
    void fileDone();
    void fileFailed();
    void afterFile();
    void discardTemporary();

    TRedirector &m_redirector;
    IBatchHost &m_host;
    RunClock m_clock;
    IRunDisplay *m_display = nullptr;
    bool m_decode = false;
    bool m_running = false;
    std::unique_ptr<PowerInhibition> m_awake;
    QTimer m_watchdog;
    QElapsedTimer m_sinceOutput;

    // The file being converted.
    struct Current {
        QString input;
        QString output;
        QString temporary;
        AudioInputInfo info;  // what the source really holds
        FileIdentity identity; // the source as it was when it was read
        bool started = false;  // the encoder was started for it
        bool silenced = false; // stopped for printing nothing too long
        QString startError;    // why it could not be converted at all
    } m_file;
};
