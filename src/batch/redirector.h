#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TRedirector;
struct TRedirectorChannel;

// Scheduling priority of the child, relative to this program.
enum TRedirectorPriority : quint8 {
    rpDefault = 0,  // the system's default: the child inherits our nice value
    rpIdle = 1,     // nice 19: runs only when nothing else wants the processor
    rpNormal = 2,   // our own nice value
    rpHigh = 3,     // 5 steps above ours, where the system allows it
    rpRealtime = 4, // 10 steps above ours, where the system allows it
};

// The running child; all zero when there is none.
struct TProcessInformation {
    int processHandle = 0; // pidfd of the child (never 0 while a child runs)
    int threadHandle = 0;  // no separate handle for the main thread here; stays 0
    qint64 processId = 0;
    qint64 threadId = 0;   // the main thread's id, which equals the process id
};

// How the last child ended. Kept for whoever wants to know; the end notice
// itself does not depend on it.
struct TChildExit {
    bool known = false;    // the status was collected
    bool signalled = false;
    int exitCode = 0;      // when not signalled
    int signal = 0;        // when signalled
};

// The reader serving one child. It watches the pipes and the child from its
// own thread and hands every read and the end notice to the thread that owns
// the redirector, waiting until each has run there. It never touches the
// redirector itself, only the channel it shares with it, so it cannot reach
// a redirector that has been destroyed. It frees itself when it ends.
class TRedirectorThread : public QThread {
public:
    explicit TRedirectorThread(std::shared_ptr<TRedirectorChannel> channel);
    ~TRedirectorThread() override;

protected:
    void run() override;

private:
    std::shared_ptr<TRedirectorChannel> m_channel;
};

// Runs one child process at a time with its standard input, output and error
// connected to pipes. The child gets an argument list split from CommandLine
// by the Windows rules (see commandline.h); no shell is involved. Output and
// the end of the child arrive through the handlers below, always on the
// thread that created the redirector, one at a time, standard output before
// standard error within one pass of the reader. Errors are thrown as KError.
class TRedirector {
public:
    using TDataEvent = std::function<void(TRedirector *sender, const char *buffer, quint32 size)>;
    using TNotifyEvent = std::function<void(TRedirector *sender)>;
    using TErrorEvent = std::function<void(TRedirector *sender, const QString &message)>;

    TRedirector();
    // With a running child and KillOnDestroy set, kills it (and its group)
    // without an end notice; without KillOnDestroy the child is left running.
    // Either way no handler runs afterwards. Never waits for the child; it
    // waits only for the reader, which has been told to stop and ends at once.
    // May be called from inside one of the handlers.
    virtual ~TRedirector();

    TRedirector(const TRedirector &) = delete;
    TRedirector &operator=(const TRedirector &) = delete;

    // A child is running (or has ended and is still being drained).
    bool Active() const { return m_processInfo.processHandle != 0; }

    // CommandLine when ApplicationName is empty, else ApplicationName, a
    // blank and CommandLine.
    QString GetCommandLine() const;

    QString CommandLine() const { return m_commandLine; }
    // Accepted while no child runs, or when `value` equals GetCommandLine()
    // ignoring case; otherwise throws.
    void SetCommandLine(const QString &value);

    // Kept for callers that set it; it changes nothing on this platform.
    bool DefaultErrorMode() const { return m_defaultErrorMode; }
    void SetDefaultErrorMode(bool value);

    TRedirectorPriority InitialPriority() const { return m_initialPriority; }
    void SetInitialPriority(TRedirectorPriority value);

    // Starts the child. Throws when one is already running, when there is no
    // command line, or when the pipes or the child cannot be created; after a
    // failure the redirector is idle with everything closed.
    void Execute();

    // Kills the child and everything in its process group with SIGKILL and
    // returns at once; the end is reported like a normal exit, OnTerminated
    // included. The exit code cannot be chosen on this platform and is
    // ignored. Throws when no child runs.
    void Terminate(quint32 exitCode = 0);

    quint32 BytesAvailable() const { return m_bytesAvailable; }
    const TProcessInformation &ProcessInfo() const { return m_processInfo; }
    // Set as soon as the reader has seen the child end, before the last
    // output is delivered; cleared by Execute.
    bool ProcessEnded() const;
    TChildExit LastExit() const { return m_lastExit; }
    // The reader of the current child, or null.
    TRedirectorThread *Thread() const { return m_thread.data(); }

    // Program to run, given apart from the command line; blank = none. When
    // set, it is the program and CommandLine holds only the arguments.
    QString ApplicationName;
    // Kill a running child (and its process group) when the redirector is
    // destroyed. Without it the child is left running and reaped later.
    bool KillOnDestroy = false;
    // The child's working folder; blank = ours.
    QString CurrentDirectory;
    // The child's environment as "NAME=value" entries; none = ours.
    std::optional<QStringList> Environment;
    // A descriptor the child gets as its descriptor 3, such as the one that
    // holds the lock on the file it writes, so that the lock lasts as long
    // as the child even when this program is killed; -1 = none. Every other
    // descriptor of ours stays closed to the child.
    int InheritedDescriptor = -1;
    // Kept for callers that set it; children have no window to show here.
    quint16 ShowState = 0;

    // Bytes read from standard output and standard error; the buffer is
    // valid only during the call.
    TDataEvent OnData;
    TDataEvent OnErrorData;
    // The child has ended and all its output has been delivered.
    TNotifyEvent OnTerminated;
    // The reader stopped early: a pipe read failed or a handler threw. The
    // child has been killed and the redirector is idle again; no
    // OnTerminated follows for that child. `message` is the error's text.
    TErrorEvent OnReaderError;

private:
    friend struct TRedirectorChannel;
    friend class TRedirectorThread;

    enum class Stream { Out, Err };

    void CreatePipes();
    void ClosePipes();
    // Forgets the child: collects its status when it has ended, otherwise
    // leaves that to a small detached waiter, so that nothing here blocks.
    void ReleaseChild();
    void KillChildGroup();

    // Run on the owner's thread through the reader's hand-over.
    void ReadPipe(TRedirectorChannel *channel, Stream stream, quint32 count);
    void ProcessTerminated(TRedirectorChannel *channel);
    void ReaderFailed(TRedirectorChannel *channel, const QString &message);

    QString m_commandLine;
    bool m_defaultErrorMode = false;
    TRedirectorPriority m_initialPriority = rpDefault;
    quint32 m_bytesAvailable = 0;
    TProcessInformation m_processInfo;
    bool m_processEnded = false;
    TChildExit m_lastExit;

    // The six pipe ends; -1 when closed. The child's ends are closed here as
    // soon as it has started, so that the pipes report their end once the
    // child and everything it started have gone.
    int m_stdInRead = -1;
    int m_stdInWrite = -1;
    int m_stdOutRead = -1;
    int m_stdOutWrite = -1;
    int m_stdErrRead = -1;
    int m_stdErrWrite = -1;

    std::vector<char> m_readBuffer; // grows to the largest read, reused

    QObject *m_context = nullptr; // lives on the owner's thread; receives hand-overs
    std::shared_ptr<TRedirectorChannel> m_channel;
    QPointer<TRedirectorThread> m_thread;
    // Every reader started that may still exist, so that destruction can
    // wait for each to end.
    std::vector<QPointer<TRedirectorThread>> m_readers;
};
