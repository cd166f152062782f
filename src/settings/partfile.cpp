#include "settings/partfile.h"

#include "settings/logcategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

// For calls whose failure changes nothing that follows.
void bestEffort(int) {}

NameHolder HolderOf(const QByteArray &path)
{
    NameHolder holder;
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return holder;
    holder.exists = true;
    holder.device = quint64(status.st_dev);
    holder.inode = quint64(status.st_ino);
    holder.size = qint64(status.st_size);
    holder.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return holder;
}

enum class Lock { Taken, Held, Unknown };

// Takes the part-file lock on `fd` without waiting. Unknown: the file
// system keeps no locks, so nobody can tell whether the file is held.
Lock TryLock(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Held : Lock::Unknown;
}

// `path` still names the file open as `fd`.
bool StillNamed(int fd, const QString &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(Native(path).constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the part file at `path` unless a process holds it; true when it
// went.
bool RemoveUnlessHeld(const QString &path)
{
    const QByteArray name = Native(path);
    // Read-only is enough for the lock; a file this user cannot read is not
    // one to remove, and a link or anything but a plain file never is.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // Once the lock is taken, no writer can take the file back: a new writer
    // checks that its name is still there after locking, and the old one is
    // gone. The name is checked too, in case the writer put it in place or
    // removed it between the listing and the lock.
    const bool free = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && TryLock(fd) == Lock::Taken
                      && StillNamed(fd, path);
    bool removed = false;
    if (free) {
        removed = ::unlink(name.constData()) == 0;
        if (!removed)
            qCInfo(lcSettings, "Cannot remove %s, left behind by an earlier run: %s", qUtf8Printable(path),
                   std::strerror(errno));
    }
    ::close(fd);
    return removed;
}

// The rename flags the file system or the kernel does not know.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// Gives `from` the name `to` only while `to` names nothing.
Placement TakeFreeName(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Placement::Placed;
    if (errno == EEXIST)
        return Placement::NameChanged;
    if (!Unsupported(errno))
        return Placement::Failed;
    // A hard link fails as well when the name is taken (NFS, for one, has
    // links but not that rename).
    if (::link(from.constData(), to.constData()) == 0) {
        // Should the old name stay, it is a part file like any other: the
        // writer or the next clean-up removes it, and the file keeps its
        // final name.
        bestEffort(::unlink(from.constData()));
        return Placement::Placed;
    }
    if (errno == EEXIST)
        return Placement::NameChanged;
    if (errno != EPERM && !Unsupported(errno))
        return Placement::Failed;
    struct stat taken {};
    if (::lstat(to.constData(), &taken) == 0)
        return Placement::NameChanged;
    return std::rename(from.constData(), to.constData()) == 0 ? Placement::Placed : Placement::Failed;
}

// Gives `from` the name `to` while `to` still holds the file `planned`.
Placement ReplacePlanned(const QByteArray &from, const QByteArray &to, const NameHolder &planned)
{
    // A folder is never replaced, as a plain rename would refuse to.
    if (struct stat status {}; ::lstat(to.constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return Placement::Failed;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        struct stat status {};
        if (error == ENOENT && ::lstat(from.constData(), &status) == 0)
            return Placement::NameChanged; // the file planned against is gone
        if (!Unsupported(error))
            return Placement::Failed;
        if (HolderOf(to) != planned)
            return Placement::NameChanged;
        return std::rename(from.constData(), to.constData()) == 0 ? Placement::Placed : Placement::Failed;
    }
    // The new file has the name now, and what the name held has ours.
    const NameHolder displaced = HolderOf(from);
    int error = 0;
    if (displaced == planned) {
        if (::unlink(from.constData()) == 0)
            return Placement::Placed;
        error = errno; // a folder, for one, is not replaced
    }
    // Not the file planned against, or one that cannot go: it gets its name
    // back, and so does the new file.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0
        && (errno != ENOENT || ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0))
        qCWarning(lcSettings, "Cannot give %s its name back: it is kept as %s: %s", to.constData(), from.constData(),
                  std::strerror(errno));
    if (error == 0)
        return Placement::NameChanged;
    errno = error;
    return Placement::Failed;
}

} // namespace

NameHolder HolderOfName(const QString &path) { return HolderOf(Native(path)); }

Placement PlaceFinishedFile(const QString &temporary, const QString &finalName, const NameHolder &planned)
{
    const QByteArray from = Native(temporary);
    const QByteArray to = Native(finalName);
    return planned.exists ? ReplacePlanned(from, to, planned) : TakeFreeName(from, to);
}

PartFileHold::PartFileHold(PartFileHold &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

PartFileHold &PartFileHold::operator=(PartFileHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void PartFileHold::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

// Writes all of `size` bytes at `offset`, or at the end when `offset` is
// negative. write() may take only part of a buffer when the disk runs full;
// the next call then reports why.
bool WriteFully(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size_t(size)) : ::pwrite(fd, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

QString CreateTemporaryBeside(const QString &finalName, PartFileHold &hold, QString *error)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    hold.release();
    const QString folder = QFileInfo(finalName).absolutePath();
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral(".kx-");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        const QString candidate = folder + QLatin1Char('/') + name + QStringLiteral(".part");
        // 0666 less the umask: what a new file of the user's gets anyway.
        const int fd = ::open(Native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            lastError = errno;
            if (lastError != EEXIST)
                break;
            continue;
        }
        // Another run's clean-up may have found the file in the moment
        // before the lock and taken it for a leftover: then it holds the
        // lock or has removed the name, and the file is left to it. Where the
        // file system keeps no locks, no clean-up can take it either.
        if (TryLock(fd) != Lock::Held && StillNamed(fd, candidate)) {
            hold.m_fd = fd;
            return candidate;
        }
        ::close(fd);
        lastError = EEXIST;
    }
    if (error)
        *error = QStringLiteral("No file can be written in the folder \"%1\": %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(lastError)));
    errno = lastError;
    return {};
}

PartFile::PartFile(const QString &finalName) : m_finalName(finalName) {}

PartFile::~PartFile() { discard(); }

void PartFile::planAgainst(const NameHolder &planned)
{
    m_planned = planned;
    m_plannedGiven = true;
}

bool PartFile::create()
{
    if (m_fd >= 0 || !m_temporaryName.isEmpty())
        return false;
    if (!m_plannedGiven)
        m_planned = HolderOfName(m_finalName);
    struct stat old {};
    const bool replacing = ::stat(Native(m_finalName).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        m_error = EISDIR;
        return false;
    }
    m_temporaryName = CreateTemporaryBeside(m_finalName, m_hold);
    if (m_temporaryName.isEmpty()) {
        m_error = errno;
        return false;
    }
    m_fd = ::open(Native(m_temporaryName).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    if (replacing) {
        // Not every process may give a file away, and a file that keeps the
        // permissions the umask gives is no reason to lose what it holds.
        bestEffort(::fchown(m_fd, old.st_uid, old.st_gid));
        bestEffort(::fchmod(m_fd, old.st_mode & 07777));
    }
    return true;
}

bool PartFile::write(const void *data, qint64 size)
{
    return m_fd >= 0 && checked(WriteFully(m_fd, static_cast<const char *>(data), size, -1));
}

bool PartFile::writeAt(qint64 offset, const QByteArray &data)
{
    return m_fd >= 0 && offset >= 0 && checked(WriteFully(m_fd, data.constData(), data.size(), offset));
}

bool PartFile::finish()
{
    if (m_fd < 0)
        return false;
    const bool synced = checked(::fsync(m_fd) == 0);
    // close() reports write-back errors some file systems hold until then.
    const bool closed = checked(::close(m_fd) == 0);
    m_fd = -1;
    m_finished = synced && closed;
    return m_finished;
}

bool PartFile::putInPlace() { return place(m_finalName, m_planned); }

bool PartFile::putInPlaceAs(const QString &name) { return place(name, NameHolder()); }

bool PartFile::place(const QString &name, const NameHolder &planned)
{
    if (!m_finished || m_placed)
        return false;
    const Placement placement = PlaceFinishedFile(m_temporaryName, name, planned);
    m_nameChanged = placement == Placement::NameChanged;
    if (m_nameChanged && m_error == 0)
        m_error = EEXIST;
    if (!checked(placement == Placement::Placed))
        return false;
    m_placed = true;
    m_hold.release();
    // The rename lives in the folder: sync it too, so that a power cut now
    // cannot bring back the old file or lose the new one. Some file systems
    // cannot sync a folder; the file itself is safe either way.
    const int folder = ::open(Native(QFileInfo(name).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        bestEffort(::fsync(folder));
        ::close(folder);
    }
    return true;
}

bool PartFile::checked(bool ok)
{
    if (!ok && m_error == 0)
        m_error = errno;
    return ok;
}

void PartFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_placed && !m_temporaryName.isEmpty() && ::unlink(Native(m_temporaryName).constData()) != 0) {
        const int error = errno;
        if (error != ENOENT)
            qCWarning(lcSettings, "Cannot remove the temporary file %s: %s", qUtf8Printable(m_temporaryName),
                      std::strerror(error));
    }
    // Only now: while the name is there, it is held.
    m_hold.release();
}

QStringList RemoveLeftoverParts(const QStringList &folders)
{
    // Exactly the names CreateTemporaryBeside gives.
    static const QRegularExpression ours(QStringLiteral("^\\.kx-[A-Za-z0-9]{6}\\.part$"));
    // A run names a folder once for each of its files.
    QSet<QString> seen;
    QStringList lines;
    for (const QString &folder : folders) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (seen.contains(clean))
            continue;
        seen.insert(clean);
        const QDir dir(clean);
        const QStringList names =
            dir.entryList({QStringLiteral(".kx-*.part")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            if (ours.match(name).hasMatch() && RemoveUnlessHeld(path))
                lines << QStringLiteral("Removed \"%1\", a temporary file an earlier run left behind.").arg(path);
        }
    }
    return lines;
}
