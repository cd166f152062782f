#include "batch/redirector.h"

#include "batch/commandline.h"
#include "settings/errors.h"
#include "settings/logcategories.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// This glibc's header lacks the C++ linkage guards.
extern "C" {
#include <sys/pidfd.h>
}

extern char **environ;

namespace {

// While idle the reader waits this long for the child to end before it
// looks at the pipes again.
constexpr int kIdleWaitMs = 100;
// Small output arriving during an idle wait is held back until the child
// ends, the child has been quiet for kQuietMs, kMaxHoldMs have passed, or
// kBurstBytes have piled up. A child's last words come in a burst right
// before it exits; holding them keeps them together with the end, so they
// are delivered with ProcessEnded set (the output parser relies on that).
// A flood passes at once.
constexpr quint32 kBurstBytes = 16 * 1024;
constexpr int kQuietMs = 50;
constexpr int kMaxHoldMs = 300;
// While output is held back, the pile is measured this often.
constexpr int kHoldTickMs = 2;
// Larger pipes mean fewer hand-overs for chatty children; the system may
// refuse, which only costs speed.
constexpr int kPipeSize = 1 << 20;

KError SystemError(const char *message, int error)
{
    return KError(QString::fromLatin1(message) + QString::number(error));
}

// Moves a descriptor to 3 or above, so that copying a pipe end onto the
// child's standard handles always creates a new descriptor (which drops
// close-on-exec) and never collides with another of the three.
bool MoveAboveStdio(int &fd)
{
    if (fd >= 3)
        return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    ::close(fd);
    fd = moved;
    return true;
}

void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Bytes waiting in a pipe; 0 when the pipe is closed or the query fails.
quint32 Peek(int fd)
{
    int count = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return quint32(count);
}

TChildExit DecodeStatus(int status)
{
    TChildExit exit;
    exit.known = true;
    if (WIFSIGNALED(status)) {
        exit.signalled = true;
        exit.signal = WTERMSIG(status);
    } else {
        exit.exitCode = WEXITSTATUS(status);
    }
    return exit;
}

void ApplyPriority(pid_t pid, TRedirectorPriority priority)
{
    // rpNormal and rpDefault: the child inherits our nice value already.
    if (priority != rpIdle && priority != rpHigh && priority != rpRealtime)
        return;
    errno = 0;
    int ours = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        ours = 0;
    int nice = 19;
    if (priority == rpHigh)
        nice = ours - 5;
    else if (priority == rpRealtime)
        nice = ours - 10;
    nice = std::clamp(nice, -20, 19);
    // The whole group, in case the child has already started helpers. A
    // refusal (raising needs privileges) leaves the child at our priority.
    setpriority(PRIO_PGRP, id_t(pid), nice);
}

} // namespace

// What the reader and the redirector share. The redirector may be destroyed
// while the reader still runs; the channel outlives both, and every path
// from the reader to the redirector goes through a hand-over that runs on
// the owner's thread and checks `owner` there.
struct TRedirectorChannel : std::enable_shared_from_this<TRedirectorChannel> {
    using Routine = std::function<void(TRedirector &)>;

    // The reader's own copies of the descriptors: the owner closing its ends
    // can never make the reader look at an unrelated file that reused a
    // number.
    int outFd = -1;
    int errFd = -1;
    int pidFd = -1;
    int wakeFd = -1; // written by Stop() to end an idle wait at once

    TRedirector *owner = nullptr; // read and written on the owner's thread only
    QObject *context = nullptr;   // used under `mutex`, and only while not stopped

    std::mutex mutex;
    std::condition_variable handOverDone;
    bool stopped = false;
    bool callDone = false;
    std::atomic<bool> ended{false};

    ~TRedirectorChannel()
    {
        CloseFd(outFd);
        CloseFd(errFd);
        CloseFd(pidFd);
        CloseFd(wakeFd);
    }

    // Tells the reader to stop: no hand-over starts after this, a waiting
    // one returns, and an idle wait ends.
    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        handOverDone.notify_all();
        if (wakeFd >= 0) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
    }

    // Hand-overs of the reader's two kinds.
    bool DeliverRead(bool isOut, quint32 count)
    {
        TRedirectorChannel *const self = this;
        return HandOver([self, isOut, count](TRedirector &redirector) {
            redirector.ReadPipe(self, isOut ? TRedirector::Stream::Out : TRedirector::Stream::Err, count);
        });
    }

    void DeliverEnd()
    {
        TRedirectorChannel *const self = this;
        HandOver([self](TRedirector &redirector) { redirector.ProcessTerminated(self); });
    }

    bool IsStopped()
    {
        std::lock_guard lock(mutex);
        return stopped;
    }

    // Reader side: runs `routine` on the owner's thread and blocks until it
    // has finished there. Posting and waiting by hand, rather than a blocking
    // queued call, lets Stop() release a waiting reader, so the owner's
    // thread may wait for the reader (in the destructor) without deadlock.
    // Returns false when the reader has to stop.
    bool HandOver(Routine routine)
    {
        std::unique_lock lock(mutex);
        if (stopped)
            return false;
        callDone = false;
        QMetaObject::invokeMethod(
            context,
            [self = shared_from_this(), routine = std::move(routine)] { self->RunHandOver(routine); },
            Qt::QueuedConnection);
        handOverDone.wait(lock, [this] { return callDone || stopped; });
        return !stopped;
    }

    // Owner side of a hand-over. Exceptions never leave it: one thrown by a
    // read or a handler stops the reader and reaches the owner through
    // OnReaderError.
    void RunHandOver(const Routine &routine)
    {
        TRedirector *target = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!stopped)
                target = owner;
        }
        if (target) {
            std::optional<QString> failure;
            try {
                routine(*target);
            } catch (const KError &e) {
                failure = e.message();
            } catch (const std::exception &e) {
                failure = QString::fromLocal8Bit(e.what());
            } catch (...) {
                failure = QStringLiteral("Unknown error in an output handler");
            }
            if (failure) {
                // The handler may have destroyed the redirector before it threw.
                if (owner)
                    owner->ReaderFailed(this, *failure);
                else
                    Stop();
            }
        }
        {
            std::lock_guard lock(mutex);
            callDone = true;
        }
        handOverDone.notify_all();
    }
};

namespace {

enum class WaitResult { Ended, Stopped, Pass };

// The idle wait: up to kIdleWaitMs for the child to end. Returns early when
// the reader is told to stop or when a burst of output arrives; small
// amounts are held back (see kBurstBytes). A pipe whose every writer has
// gone is dropped from the wait so that it cannot wake it over and over.
WaitResult WaitWhileIdle(TRedirectorChannel &channel, bool &outOpen, bool &errOpen)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto deadline = Clock::now() + milliseconds(kIdleWaitMs);
    bool holding = false;
    quint64 held = 0;
    Clock::time_point holdStart;
    Clock::time_point lastGrowth;
    for (;;) {
        pollfd fds[4];
        nfds_t count = 0;
        fds[count++] = {channel.pidFd, POLLIN, 0};
        fds[count++] = {channel.wakeFd, POLLIN, 0};
        int outIndex = -1;
        int errIndex = -1;
        if (!holding && outOpen) {
            outIndex = int(count);
            fds[count++] = {channel.outFd, POLLIN, 0};
        }
        if (!holding && errOpen) {
            errIndex = int(count);
            fds[count++] = {channel.errFd, POLLIN, 0};
        }
        int timeout = kHoldTickMs;
        if (!holding) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
            timeout = int(std::max<qint64>(0, left));
        }
        const int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            return WaitResult::Pass;
        if (ready > 0 && fds[0].revents != 0)
            return WaitResult::Ended;
        if (ready > 0 && fds[1].revents != 0)
            return WaitResult::Stopped;
        if (outIndex >= 0 && (fds[outIndex].revents & (POLLHUP | POLLERR | POLLNVAL))
            && !(fds[outIndex].revents & POLLIN))
            outOpen = false;
        if (errIndex >= 0 && (fds[errIndex].revents & (POLLHUP | POLLERR | POLLNVAL))
            && !(fds[errIndex].revents & POLLIN))
            errOpen = false;
        const quint64 waiting = quint64(Peek(channel.outFd)) + Peek(channel.errFd);
        if (waiting >= kBurstBytes)
            return WaitResult::Pass;
        const auto now = Clock::now();
        if (!holding) {
            if (waiting > 0) {
                holding = true;
                held = waiting;
                holdStart = lastGrowth = now;
            } else if (now >= deadline) {
                return WaitResult::Pass;
            }
            continue;
        }
        if (waiting != held) {
            held = waiting;
            lastGrowth = now;
        }
        if (now - lastGrowth >= milliseconds(kQuietMs) || now - holdStart >= milliseconds(kMaxHoldMs))
            return WaitResult::Pass;
    }
}

bool ChildHasEnded(TRedirectorChannel &channel)
{
    pollfd fd{channel.pidFd, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && fd.revents != 0;
}

// One pass over both pipes, standard output first. `limit`, when given,
// caps what each pipe may still deliver. Returns false when the reader has
// to stop.
bool Pass(TRedirectorChannel &channel, bool &idle, quint32 *limit)
{
    const int fds[2] = {channel.outFd, channel.errFd};
    for (int i = 0; i < 2; ++i) {
        quint32 count = Peek(fds[i]);
        if (limit)
            count = std::min(count, limit[i]);
        if (count == 0)
            continue;
        if (!channel.DeliverRead(i == 0, count))
            return false;
        if (limit)
            limit[i] -= count;
        idle = false;
    }
    return true;
}

} // namespace

TRedirectorThread::TRedirectorThread(std::shared_ptr<TRedirectorChannel> channel)
    : m_channel(std::move(channel))
{
}

TRedirectorThread::~TRedirectorThread() = default;

void TRedirectorThread::run()
{
    TRedirectorChannel &channel = *m_channel;
    bool outOpen = true;
    bool errOpen = true;
    for (;;) {
        if (channel.IsStopped())
            return;
        bool idle = true;
        if (!Pass(channel, idle, nullptr))
            return;
        if (!idle) {
            // Output keeps coming: look again without pausing, but notice an
            // end all the same, or a grandchild flooding an inherited pipe
            // would keep the run going for ever.
            if (!ChildHasEnded(channel))
                continue;
        } else {
            const WaitResult result = WaitWhileIdle(channel, outOpen, errOpen);
            if (result == WaitResult::Stopped)
                return;
            if (result == WaitResult::Pass)
                continue;
        }

        // The child has ended. Everything it wrote is in the pipes now;
        // deliver exactly that much, so that a grandchild still writing into
        // an inherited pipe cannot keep the run alive.
        channel.ended = true;
        quint32 limit[2] = {Peek(channel.outFd), Peek(channel.errFd)};
        do {
            idle = true;
            if (!Pass(channel, idle, limit))
                return;
        } while (!idle);
        channel.DeliverEnd();
        return;
    }
}

TRedirector::TRedirector()
    : m_context(new QObject)
{
}

TRedirector::~TRedirector()
{
    const bool kill = Active() && KillOnDestroy;
    if (kill)
        OnTerminated = nullptr;
    if (m_channel) {
        m_channel->owner = nullptr;
        m_channel->Stop();
    }
    if (kill)
        KillChildGroup();
    ClosePipes();
    ReleaseChild();
    m_channel.reset();
    // Every reader has been told to stop and none waits for this thread any
    // more, so each ends within a moment.
    for (QPointer<TRedirectorThread> &reader : m_readers) {
        if (reader) {
            reader->wait();
            delete reader.data();
        }
    }
    // Possibly called from a handler that runs inside an event of the
    // context object: let the event loop delete it.
    m_context->deleteLater();
}

QString TRedirector::GetCommandLine() const
{
    if (ApplicationName.isEmpty())
        return m_commandLine;
    return ApplicationName + u' ' + m_commandLine;
}

void TRedirector::SetCommandLine(const QString &value)
{
    if (Active() && value.compare(GetCommandLine(), Qt::CaseInsensitive) != 0)
        throw KError(QStringLiteral("Cannot change Commandline while process is active"));
    m_commandLine = value;
}

void TRedirector::SetDefaultErrorMode(bool value)
{
    if (Active() && value != m_defaultErrorMode)
        throw KError(QStringLiteral("Cannot change DefaultErrorMode while process is active"));
    m_defaultErrorMode = value;
}

void TRedirector::SetInitialPriority(TRedirectorPriority value)
{
    if (Active())
        throw KError(QStringLiteral("Cannot change InititalPriority while process is active"));
    m_initialPriority = value;
}

bool TRedirector::ProcessEnded() const
{
    return m_processEnded || (m_channel && m_channel->ended.load());
}

void TRedirector::CreatePipes()
{
    // Our ends: standard input's write end, the others' read ends.
    const auto create = [](int &readEnd, int &writeEnd, bool oursIsRead, const char *creation,
                           const char *duplication) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw SystemError(creation, errno);
        readEnd = fds[0];
        writeEnd = fds[1];
        if (!MoveAboveStdio(readEnd) || !MoveAboveStdio(writeEnd))
            throw SystemError(duplication, errno);
        if (oursIsRead) {
            // Reads happen on the owner's thread and must never block it.
            const int flags = fcntl(readEnd, F_GETFL);
            if (flags < 0 || fcntl(readEnd, F_SETFL, flags | O_NONBLOCK) != 0)
                throw SystemError(duplication, errno);
            fcntl(readEnd, F_SETPIPE_SZ, kPipeSize);
        }
    };
    create(m_stdInRead, m_stdInWrite, false, "Error on STDIN pipe creation : ",
           "Error on STDIN pipe duplication : ");
    create(m_stdOutRead, m_stdOutWrite, true, "Error on STDOUT pipe creation : ",
           "Error on STDOUT pipe duplication : ");
    create(m_stdErrRead, m_stdErrWrite, true, "Error on STDERR pipe creation : ",
           "Error on STDERR pipe duplication : ");
}

void TRedirector::ClosePipes()
{
    CloseFd(m_stdInRead);
    CloseFd(m_stdInWrite);
    CloseFd(m_stdOutRead);
    CloseFd(m_stdOutWrite);
    CloseFd(m_stdErrRead);
    CloseFd(m_stdErrWrite);
}

void TRedirector::ReleaseChild()
{
    const pid_t pid = pid_t(m_processInfo.processId);
    const int pidFd = m_processInfo.processHandle;
    m_processInfo = {};
    if (pid == 0)
        return;
    m_lastExit = {};
    int status = 0;
    pid_t reaped;
    do
        reaped = waitpid(pid, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == pid) {
        m_lastExit = DecodeStatus(status);
        ::close(pidFd);
        return;
    }
    if (reaped == 0) {
        // Still running (killed a moment ago, or left running): collect it
        // when it ends, without ever making the caller wait.
        try {
            std::thread([pid, pidFd] {
                pollfd fd{pidFd, POLLIN, 0};
                while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
                }
                int ignored = 0;
                while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
                ::close(pidFd);
            }).detach();
            return;
        } catch (const std::system_error &e) {
            // No thread to spare: the child stays a zombie until we exit.
            qCWarning(lcBatch, "No thread to wait for process %d: %s", pid, e.what());
        }
    }
    ::close(pidFd);
}

void TRedirector::KillChildGroup()
{
    if (!Active())
        return;
    // The child itself through its pidfd, then everything it started in its
    // process group, so that no grandchild keeps a pipe or the encoder's
    // work alive. The group cannot have been reused: its leader has not been
    // collected yet.
    pidfd_send_signal(m_processInfo.processHandle, SIGKILL, nullptr, 0);
    ::kill(-pid_t(m_processInfo.processId), SIGKILL);
}

void TRedirector::Execute()
{
    if (Active())
        throw KError(QStringLiteral("Process is already active"));
    if (GetCommandLine().trimmed().isEmpty())
        throw KError(QStringLiteral("No commandline to run"));
    m_processEnded = false;
    m_channel.reset();
    m_readers.erase(std::remove_if(m_readers.begin(), m_readers.end(),
                                   [](const QPointer<TRedirectorThread> &reader) { return reader.isNull(); }),
                    m_readers.end());
    try {
        CreatePipes();

        QString program;
        QStringList arguments;
        bool searchPath = false;
        if (!ApplicationName.trimmed().isEmpty()) {
            program = ApplicationName;
            arguments = QStringList{ApplicationName} + SplitArguments(m_commandLine);
        } else {
            arguments = SplitCommandLine(m_commandLine);
            program = arguments.value(0);
            searchPath = !program.contains(u'/');
        }
        if (program.isEmpty())
            throw SystemError("Error creating process : ", ENOENT);
        // A relative path means relative to our folder, even when the child
        // gets another one.
        if (!searchPath && QDir::isRelativePath(program))
            program = QDir::currentPath() + u'/' + program;

        const QByteArray programBytes = QFile::encodeName(program);
        std::vector<QByteArray> argStore;
        argStore.reserve(size_t(arguments.size()));
        for (const QString &arg : arguments)
            argStore.push_back(arg.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &arg : argStore)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> envStore;
        std::vector<char *> envp;
        if (Environment) {
            for (const QString &entry : *Environment)
                envStore.push_back(entry.toLocal8Bit());
            for (QByteArray &entry : envStore)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
        }
        const QByteArray directory = QFile::encodeName(CurrentDirectory);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_stdInRead, 0);
        posix_spawn_file_actions_adddup2(&actions, m_stdOutWrite, 1);
        posix_spawn_file_actions_adddup2(&actions, m_stdErrWrite, 2);
        // After the standard handles, so that a pipe end at 3 has been
        // copied already; the copy drops close-on-exec, also where the
        // descriptor is 3 itself (the library clears it then).
        if (InheritedDescriptor >= 0)
            posix_spawn_file_actions_adddup2(&actions, InheritedDescriptor, 3);
        posix_spawn_file_actions_addclosefrom_np(&actions, InheritedDescriptor >= 0 ? 4 : 3);
        if (!CurrentDirectory.trimmed().isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that Terminate reaches everything it
        // starts; no blocked signals, and no ignored ones carried over.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                                  | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);

        pid_t pid = 0;
        char *const *environment = Environment ? envp.data() : environ;
        const int spawned = searchPath
            ? posix_spawnp(&pid, programBytes.constData(), &actions, &attributes, argv.data(), environment)
            : posix_spawn(&pid, programBytes.constData(), &actions, &attributes, argv.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            throw SystemError("Error creating process : ", spawned);

        int pidFd = pidfd_open(pid, 0);
        if (pidFd < 0 || !MoveAboveStdio(pidFd)) {
            const int error = errno;
            ::kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            throw SystemError("Error creating process : ", error);
        }
        m_processInfo = {pidFd, 0, pid, pid};
        ApplyPriority(pid, m_initialPriority);

        // The child holds its own copies now. Nothing is ever written to its
        // standard input: closing our end lets a child that reads it see
        // end of file at once instead of waiting for ever.
        CloseFd(m_stdInRead);
        CloseFd(m_stdInWrite);
        CloseFd(m_stdOutWrite);
        CloseFd(m_stdErrWrite);

        auto channel = std::make_shared<TRedirectorChannel>();
        channel->owner = this;
        channel->context = m_context;
        channel->outFd = fcntl(m_stdOutRead, F_DUPFD_CLOEXEC, 3);
        channel->errFd = fcntl(m_stdErrRead, F_DUPFD_CLOEXEC, 3);
        channel->pidFd = fcntl(pidFd, F_DUPFD_CLOEXEC, 3);
        channel->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (channel->outFd < 0 || channel->errFd < 0 || channel->pidFd < 0 || channel->wakeFd < 0)
            throw SystemError("Error creating reader thread : ", errno);
        auto *thread = new TRedirectorThread(channel);
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_channel = std::move(channel);
        m_thread = thread;
        m_readers.emplace_back(thread);
        thread->start();
    } catch (...) {
        if (m_channel)
            m_channel->Stop();
        m_channel.reset();
        KillChildGroup();
        ClosePipes();
        ReleaseChild();
        throw;
    }
}

void TRedirector::Terminate(quint32 exitCode)
{
    Q_UNUSED(exitCode);
    if (!Active())
        throw KError(QStringLiteral("Cannot Terminate an inactive process"));
    KillChildGroup();
}

void TRedirector::ReadPipe(TRedirectorChannel *channel, Stream stream, quint32 count)
{
    if (channel != m_channel.get())
        return;
    m_bytesAvailable = count;
    const int fd = stream == Stream::Out ? m_stdOutRead : m_stdErrRead;
    // The buffer is kept from read to read: while a handler runs, the reader
    // waits, so no second read of this redirector can come in between, and
    // reusing warm memory beats a fresh allocation per read by far.
    if (m_readBuffer.size() < count)
        m_readBuffer.resize(count);
    char *const buffer = m_readBuffer.data();
    ssize_t got;
    do
        got = ::read(fd, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0 && errno != EAGAIN) {
        const int error = errno;
        channel->Stop();
        throw SystemError(stream == Stream::Out ? "Error reading STDOUT pipe : " : "Error reading STDERR pipe : ",
                          error);
    }
    if (got <= 0)
        return;
    // A copy, so that a handler may rebind the event while it runs.
    const TDataEvent handler = stream == Stream::Out ? OnData : OnErrorData;
    if (handler)
        handler(this, buffer, quint32(got));
}

void TRedirector::ProcessTerminated(TRedirectorChannel *channel)
{
    channel->Stop();
    if (channel != m_channel.get())
        return;
    ClosePipes();
    ReleaseChild();
    m_processEnded = true;
    m_channel.reset();
    m_thread = nullptr;
    // The handler may start the next child or destroy the redirector;
    // nothing here is touched after it.
    const TNotifyEvent handler = OnTerminated;
    if (handler)
        handler(this);
}

void TRedirector::ReaderFailed(TRedirectorChannel *channel, const QString &message)
{
    channel->Stop();
    if (channel == m_channel.get() && Active()) {
        // Nobody reads the child's output any more; it would block on a
        // full pipe for ever.
        KillChildGroup();
        ClosePipes();
        ReleaseChild();
        m_channel.reset();
        m_thread = nullptr;
    }
    const TErrorEvent handler = OnReaderError;
    if (!handler)
        return;
    try {
        handler(this, message);
    } catch (const std::exception &e) {
        qCWarning(lcBatch, "Redirector error handler failed: %s", e.what());
    } catch (...) {
        qCWarning(lcBatch, "Redirector error handler failed");
    }
}
