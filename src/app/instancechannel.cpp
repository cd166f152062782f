#include "app/instancechannel.h"

#include "app/startoptions.h"
#include "cd/riparguments.h"
#include "settings/utilfuncs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kRequestMark[] = "KXIR";
constexpr char kAnswerMark[] = "KXIA";
constexpr char kVersion = 1;
// A start waits this long for the program holding the place to listen: it
// takes the lock just before it binds, and lets go of it as it ends.
constexpr int kConnectWaitMs = 3000;
// A sender that stops half way is dropped after this long.
constexpr int kReadTimeoutMs = 5000;
// Connections read at once; more wait in the socket's queue.
constexpr size_t kMaxConnections = 8;

// Owns a file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

void appendLength(QByteArray &out, qsizetype length)
{
    const auto n = quint32(length);
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
}

quint32 lengthAt(const QByteArray &data, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return quint32(quint8(data.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The size of the frame `received` begins with, from its header: -1 while
// the header is incomplete, 0 with `error` set when it is not such a frame.
qsizetype frameSize(const QByteArray &received, const char *mark, bool versioned, qsizetype maxBody, QString *error)
{
    const qsizetype have = std::min<qsizetype>(received.size(), 4);
    if (received.left(have) != QByteArray(mark, have)) {
        *error = QStringLiteral("not a message of this program");
        return 0;
    }
    if (received.size() < kInstanceHeaderSize)
        return -1;
    if (versioned && received.at(4) != kVersion) {
        *error = QStringLiteral("message version %1, this program reads %2")
                     .arg(int(quint8(received.at(4))))
                     .arg(int(kVersion));
        return 0;
    }
    const quint32 body = lengthAt(received, 5);
    if (body > quint64(maxBody)) {
        *error = QStringLiteral("message of %1 bytes, more than %2").arg(body).arg(maxBody);
        return 0;
    }
    return kInstanceHeaderSize + qsizetype(body);
}

// Strict UTF-8: a malformed sequence refuses the text instead of becoming U+FFFD.
bool decodeUtf8(QByteArrayView bytes, QString *text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool isAbsoluteName(const QString &name) { return name.startsWith(u'/'); }

// Waits until `fd` is ready for `events`, or until `timeoutMs` have passed on `clock`.
bool waitReady(int fd, short events, const QElapsedTimer &clock, int timeoutMs)
{
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Why `folder` cannot hold the socket: it must be a folder of this user
// that nobody else may enter or write (no link to one), or another user
// could put a socket of their own in its place and read what a start sends.
// Empty when it can.
QString notPrivateFolder(const QString &folder)
{
    struct stat status;
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return QStringLiteral("the runtime folder \"%1\" cannot be read: %2").arg(folder, systemError());
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("the runtime folder \"%1\" is not a folder").arg(folder);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("the runtime folder \"%1\" belongs to another user").arg(folder);
    if ((status.st_mode & 077) != 0)
        return QStringLiteral("other users may enter the runtime folder \"%1\" (mode %2)")
            .arg(folder)
            .arg(status.st_mode & 07777, 4, 8, QChar(u'0'));
    return {};
}

// The user id of the process listening on the other end of `fd`, or -1.
qint64 peerUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer))
        return -1;
    return qint64(peer.uid);
}

UniqueFd connectTo(const QString &socketPath)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return {};
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        return {};
    return fd;
}

bool sendAll(int fd, const QByteArray &data, const QElapsedTimer &clock, int timeoutMs)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (!waitReady(fd, POLLOUT, clock, timeoutMs))
            return false;
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (n > 0)
            sent += n;
    }
    return true;
}

bool exchangeOn(int fd, const QByteArray &message, const QElapsedTimer &clock, int timeoutMs, bool *taken,
                QString *reason)
{
    if (!sendAll(fd, message, clock, timeoutMs))
        return false;
    QByteArray answer;
    for (;;) {
        QString error;
        const qsizetype size = InstanceAnswerSize(answer, &error);
        if (size == 0)
            return false;
        if (size > 0 && answer.size() >= size)
            return ParseInstanceAnswer(answer.left(size), taken, reason, &error);
        if (!waitReady(fd, POLLIN, clock, timeoutMs))
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (n > 0)
            answer.append(buffer, n);
    }
}

} // namespace

// ---- The start's request ----

bool HandsOverToRunningProgram(const StartOptions &options)
{
    if (options.headless || options.newInstance)
        return false;
    // The rip settings of a start are not part of a request: such a start
    // rips in a window of its own.
    const TCdCommandLine cd = ParseCdCommandLine(options.arguments.mid(1));
    return cd.error.isEmpty() && cd.paranoia < 0 && cd.testAndCopy < 0 && !cd.readOffsetGiven;
}

InstanceRequest RequestFromStartOptions(const StartOptions &options, const QString &currentDir)
{
    const QDir here(currentDir);
    const auto absolute = [&](const QString &name) { return QDir::cleanPath(here.absoluteFilePath(name)); };
    InstanceRequest request;
    request.run = options.encode ? QStringLiteral("encode") : options.decode ? QStringLiteral("decode") : QString();
    for (const QString &path : options.paths)
        request.paths << absolute(path);
    request.overwrite = options.overwrite;
    if (!options.cdImage.isEmpty())
        request.cdImage = absolute(options.cdImage);
    request.rip = options.rip;
    request.ripAs = options.ripAs;
    if (!options.outputDir.isEmpty())
        request.outputDir = absolute(options.outputDir);
    request.namePattern = options.namePattern;
    request.keepTree = options.keepTree;
    request.lameOptionsGiven = options.lameOptionsGiven;
    request.lameOptions = options.lameOptions;
    request.jobs = options.jobs;
    return request;
}

QString HandedRequestProblem(const InstanceRequest &request)
{
    for (const QString &path : request.paths) {
        const QFileInfo info(path);
        if (!info.exists())
            return QStringLiteral("\"%1\" does not exist.").arg(path);
        if (const QString kind = NotAPlainFile(path); !kind.isEmpty() && !info.isDir())
            return QStringLiteral("\"%1\" is %2, not a file or folder.").arg(path, kind);
    }
    if (!request.cdImage.isEmpty()) {
        if (!QFileInfo::exists(request.cdImage))
            return QStringLiteral("The disc image \"%1\" does not exist.").arg(request.cdImage);
        if (const QString kind = NotAPlainFile(request.cdImage); !kind.isEmpty())
            return QStringLiteral("The disc image \"%1\" is %2, not a file.").arg(request.cdImage, kind);
    }
    return {};
}

// ---- The message ----

QByteArray EncodeInstanceRequest(const InstanceRequest &request)
{
    QByteArray body;
    const auto field = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        body.append(key).append('=').append(value.toUtf8()).append('\0');
    };
    field("run", request.run);
    for (const QString &path : request.paths)
        field("path", path);
    field("overwrite", request.overwrite);
    field("cd-image", request.cdImage);
    field("rip", request.rip);
    field("rip-as", request.ripAs);
    field("output-dir", request.outputDir);
    field("name-pattern", request.namePattern);
    field("keep-tree", request.keepTree ? QStringLiteral("1") : QString());
    if (request.lameOptionsGiven)
        body.append("lame-options=").append(request.lameOptions.toUtf8()).append('\0');
    field("jobs", request.jobs > 0 ? QString::number(request.jobs) : QString());
    QByteArray message(kRequestMark, 4);
    message.append(kVersion);
    appendLength(message, body.size());
    return message + body;
}

qsizetype InstanceRequestSize(const QByteArray &received, QString *error)
{
    return frameSize(received, kRequestMark, true, kMaxInstanceBody, error);
}

bool ParseInstanceRequest(const QByteArray &message, InstanceRequest *request, QString *error)
{
    const qsizetype size = InstanceRequestSize(message, error);
    if (size == 0)
        return false;
    if (size < 0 || message.size() < size) {
        *error = QStringLiteral("message cut short");
        return false;
    }
    if (message.size() > size) {
        *error = QStringLiteral("bytes after the message");
        return false;
    }
    InstanceRequest result;
    QStringList seen;
    const QByteArrayView body = QByteArrayView(message).sliced(kInstanceHeaderSize);
    qsizetype at = 0;
    while (at < body.size()) {
        const qsizetype end = body.indexOf('\0', at);
        if (end < 0) {
            *error = QStringLiteral("a field without its end");
            return false;
        }
        const QByteArrayView fieldBytes = body.sliced(at, end - at);
        at = end + 1;
        if (fieldBytes.size() > kMaxInstanceField) {
            *error = QStringLiteral("a field over %1 bytes").arg(kMaxInstanceField);
            return false;
        }
        const qsizetype equals = fieldBytes.indexOf('=');
        if (equals <= 0) {
            *error = QStringLiteral("a field without a key");
            return false;
        }
        const QString key = QString::fromLatin1(fieldBytes.first(equals));
        QString value;
        if (!decodeUtf8(fieldBytes.sliced(equals + 1), &value)) {
            *error = QStringLiteral("%1 is not UTF-8 text").arg(key);
            return false;
        }
        if (value.isEmpty() && key != QLatin1String("lame-options")) {
            *error = QStringLiteral("%1 is empty").arg(key);
            return false;
        }
        if (key != QLatin1String("path")) {
            if (seen.contains(key)) {
                *error = QStringLiteral("%1 given twice").arg(key);
                return false;
            }
            seen << key;
        }
        const auto oneOf = [&](std::initializer_list<const char *> choices) {
            for (const char *choice : choices)
                if (value == QLatin1String(choice))
                    return true;
            *error = QStringLiteral("%1 \"%2\" is not a choice").arg(key, value.left(40));
            return false;
        };
        const auto absoluteName = [&] {
            if (isAbsoluteName(value))
                return true;
            *error = QStringLiteral("%1 is not an absolute name").arg(key);
            return false;
        };
        if (key == QLatin1String("run")) {
            if (!oneOf({"encode", "decode"}))
                return false;
            result.run = value;
        } else if (key == QLatin1String("path")) {
            if (!absoluteName())
                return false;
            result.paths << value;
        } else if (key == QLatin1String("overwrite")) {
            if (!oneOf({"ask", "yes", "skip"}))
                return false;
            result.overwrite = value;
        } else if (key == QLatin1String("cd-image")) {
            if (!absoluteName())
                return false;
            result.cdImage = value;
        } else if (key == QLatin1String("rip")) {
            TRipTrackSelection selection;
            QString ripError;
            if (!ParseRipTrackList(value, &selection, &ripError)) {
                *error = QStringLiteral("rip: %1").arg(ripError);
                return false;
            }
            result.rip = value;
        } else if (key == QLatin1String("rip-as")) {
            if (!oneOf({"wav", "mp3", "flac"}))
                return false;
            result.ripAs = value;
        } else if (key == QLatin1String("output-dir")) {
            if (!absoluteName())
                return false;
            result.outputDir = value;
        } else if (key == QLatin1String("name-pattern")) {
            result.namePattern = value;
        } else if (key == QLatin1String("keep-tree")) {
            if (!oneOf({"1"}))
                return false;
            result.keepTree = true;
        } else if (key == QLatin1String("lame-options")) {
            result.lameOptionsGiven = true;
            result.lameOptions = value;
        } else if (key == QLatin1String("jobs")) {
            bool ok = false;
            result.jobs = value.toInt(&ok);
            if (!ok || result.jobs < 1 || result.jobs > 32) {
                *error = QStringLiteral("jobs \"%1\" is not a number from 1 to 32").arg(value.left(40));
                return false;
            }
        } else {
            *error = QStringLiteral("unknown field \"%1\"").arg(key.left(40));
            return false;
        }
    }
    *request = std::move(result);
    return true;
}

QByteArray EncodeInstanceAnswer(bool taken, const QString &reason)
{
    const QByteArray text = reason.toUtf8().left(kMaxInstanceReason);
    QByteArray message(kAnswerMark, 4);
    message.append(taken ? '\0' : '\1');
    appendLength(message, text.size());
    return message + text;
}

qsizetype InstanceAnswerSize(const QByteArray &received, QString *error)
{
    return frameSize(received, kAnswerMark, false, kMaxInstanceReason, error);
}

bool ParseInstanceAnswer(const QByteArray &message, bool *taken, QString *reason, QString *error)
{
    const qsizetype size = InstanceAnswerSize(message, error);
    if (size == 0)
        return false;
    if (size < 0 || message.size() != size || quint8(message.at(4)) > 1) {
        *error = QStringLiteral("malformed answer");
        return false;
    }
    if (!decodeUtf8(QByteArrayView(message).sliced(kInstanceHeaderSize), reason)) {
        *error = QStringLiteral("answer is not UTF-8 text");
        return false;
    }
    *taken = message.at(4) == '\0';
    return true;
}

// ---- The place ----

QString TInstanceChannel::RuntimeFolder()
{
    // The session's runtime folder, when there is one.
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (xdg.startsWith('/') && ::lstat(xdg.constData(), &status) == 0)
        return QFile::decodeName(xdg);
    // No session: a folder of our own in the temporary folder, made for the
    // user alone (one someone else made first is theirs, and of no use).
    const QByteArray own =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/kestrix-%1").arg(::geteuid()));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return QFile::decodeName(own);
}

QString TInstanceChannel::SocketPath(const QString &runtimeFolder, const QString &programDir)
{
    if (runtimeFolder.isEmpty())
        return {};
    const QString folder = QFileInfo(programDir).canonicalFilePath();
    const QByteArray key =
        QByteArray::number(::geteuid()) + '\0' + QFile::encodeName(folder.isEmpty() ? programDir : folder);
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    const QString path =
        runtimeFolder + QStringLiteral("/kestrix-") + QString::fromLatin1(hash) + QStringLiteral(".socket");
    if (size_t(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path))
        return {};
    return path;
}

// One client being read. Its notifier or timer may be what called when it
// goes: they are stopped at once and deleted once control is back in the
// event loop, and only then may the descriptor close.
class TInstanceChannel::Connection {
public:
    ~Connection()
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
        deadline->stop();
        deadline->deleteLater();
    }
    UniqueFd fd;
    QSocketNotifier *notifier = nullptr;
    QTimer *deadline = nullptr;
    QByteArray received;
};

TInstanceChannel::TInstanceChannel(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{
}

TInstanceChannel::~TInstanceChannel() { close(); }

QString TInstanceChannel::lockFile() const { return m_socketPath + QStringLiteral(".lock"); }

TInstanceChannel::Outcome TInstanceChannel::claimOrHandOver(const InstanceRequest &request, QString *message,
                                                              int timeoutMs)
{
    if (m_socketPath.isEmpty()) {
        *message = QStringLiteral("there is no runtime folder for the program's socket");
        return Outcome::Unavailable;
    }
    // Only a folder that is the user's alone: in any other, someone else
    // could take the socket's name and read the files a start names.
    if (const QString problem = notPrivateFolder(QFileInfo(m_socketPath).path()); !problem.isEmpty()) {
        *message = problem;
        return Outcome::Unavailable;
    }
    const QByteArray lockPath = QFile::encodeName(lockFile());
    QElapsedTimer clock;
    clock.start();
    UniqueFd lock;
    UniqueFd peer;
    for (;;) {
        if (lock.get() < 0) {
            lock.reset(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (lock.get() < 0) {
                *message = systemError();
                return Outcome::Unavailable;
            }
        }
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // The program that held it removed the file as it ended: the
            // place is the file that has the name now.
            struct stat held, named;
            if (::fstat(lock.get(), &held) != 0 || ::stat(lockPath.constData(), &named) != 0
                || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
                lock.reset();
                continue;
            }
            m_lock = lock.release();
            return listen(message) ? Outcome::Listening : Outcome::Unavailable;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *message = systemError();
            return Outcome::Unavailable;
        }
        peer = connectTo(m_socketPath);
        if (peer.get() >= 0)
            break;
        // The program holding the lock is about to listen, or about to end.
        if (clock.elapsed() > kConnectWaitMs) {
            *message = QStringLiteral("the program already running does not listen");
            return Outcome::NoAnswer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // What is listening must be one of the user's own processes, or
    // nothing is sent.
    if (const qint64 owner = peerUser(peer.get()); owner != qint64(::geteuid())) {
        *message = QStringLiteral("the program's socket \"%1\" is held by a process of another user (user id %2); "
                                  "nothing was sent to it")
                       .arg(m_socketPath)
                       .arg(owner);
        return Outcome::Unavailable;
    }
    bool taken = false;
    QString reason;
    if (!exchangeOn(peer.get(), EncodeInstanceRequest(request), clock, timeoutMs, &taken, &reason)) {
        *message = QStringLiteral("the program already running does not answer");
        return Outcome::NoAnswer;
    }
    *message = reason;
    return taken ? Outcome::HandedOver : Outcome::Refused;
}

bool TInstanceChannel::Exchange(const QString &socketPath, const QByteArray &message, int timeoutMs, bool *taken,
                                QString *reason)
{
    QElapsedTimer clock;
    clock.start();
    const UniqueFd fd = connectTo(socketPath);
    return fd.get() >= 0 && peerUser(fd.get()) == qint64(::geteuid()) && exchangeOn(fd.get(), message, clock, timeoutMs, taken, reason);
}

bool TInstanceChannel::listen(QString *message)
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    // Whatever socket is there, a program that ended without removing it
    // left it: the lock is ours.
    ::unlink(path.constData());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The folder is the user's alone already; the socket is too, from its start.
    const mode_t mask = ::umask(077);
    const bool bound =
        fd.get() >= 0 && ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd.get(), 64) != 0) {
        *message = systemError();
        close();
        return false;
    }
    m_listener = fd.release();
    m_listenerNotifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &TInstanceChannel::acceptConnections);
    return true;
}

void TInstanceChannel::startAccepting()
{
    m_delivering = true;
    for (const InstanceRequest &request : std::exchange(m_held, {}))
        Q_EMIT requestReceived(request);
}

void TInstanceChannel::close()
{
    m_connections.clear();
    delete m_listenerNotifier;
    m_listenerNotifier = nullptr;
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    // The next start may take the place once the socket is gone. The lock
    // file goes too, while it is still held (a start that opened it before
    // finds it gone once it gets the lock, and takes the new one).
    if (m_lock >= 0) {
        ::unlink(QFile::encodeName(lockFile()).constData());
        ::close(m_lock);
        m_lock = -1;
    }
}

void TInstanceChannel::acceptConnections()
{
    for (;;) {
        // Starts beyond the limit wait in the socket's queue until one of
        // these is done, rather than being turned away.
        if (m_connections.size() >= kMaxConnections) {
            m_listenerNotifier->setEnabled(false);
            return;
        }
        UniqueFd fd(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd.get() < 0)
            return;
        // Only the user's own processes: the folder keeps others out, this
        // check does too should the folder or the socket be opened later.
        // Another user's connection is closed unread and unanswered.
        if (peerUser(fd.get()) != qint64(::geteuid()))
            continue;
        auto connection = std::make_unique<Connection>();
        Connection *c = connection.get();
        c->fd = std::move(fd);
        c->notifier = new QSocketNotifier(c->fd.get(), QSocketNotifier::Read, this);
        connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { readFrom(c); });
        c->deadline = new QTimer(this);
        c->deadline->setSingleShot(true);
        connect(c->deadline, &QTimer::timeout, this, [this, c] { drop(c); });
        c->deadline->start(kReadTimeoutMs);
        m_connections.push_back(std::move(connection));
    }
}

void TInstanceChannel::readFrom(Connection *c)
{
    for (;;) {
        char buffer[65536];
        const ssize_t n = ::recv(c->fd.get(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            // Gone before its message was whole.
            drop(c);
            return;
        }
        c->received.append(buffer, n);
        QString error;
        const qsizetype size = InstanceRequestSize(c->received, &error);
        if (size != 0 && (size < 0 || c->received.size() < size))
            continue;
        // A request is taken only when the program can carry it out: one it
        // cannot must not turn into a message in its window, which the
        // start never sees and behind which every later request would wait.
        InstanceRequest request;
        bool taken = size != 0 && ParseInstanceRequest(c->received, &request, &error);
        if (taken) {
            error = HandedRequestProblem(request);
            taken = error.isEmpty();
        }
        QElapsedTimer clock;
        clock.start();
        sendAll(c->fd.get(), EncodeInstanceAnswer(taken, taken ? QString() : error), clock, 1000);
        drop(c);
        if (taken && m_delivering)
            Q_EMIT requestReceived(request);
        else if (taken)
            m_held.append(request);
        return;
    }
}

void TInstanceChannel::drop(Connection *c)
{
    std::erase_if(m_connections, [c](const std::unique_ptr<Connection> &each) { return each.get() == c; });
    if (m_listenerNotifier && !m_listenerNotifier->isEnabled())
        m_listenerNotifier->setEnabled(true);
}
