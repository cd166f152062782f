#include "settings/safewrite.h"

#include "settings/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Why not QSaveFile: its data waits in a buffer until commit(), and a write
// that fails while the buffer is flushed there (a full disk, ENOSPC) is not
// counted as a failure, so the empty new file is renamed over the old one.
// Its direct-write fallback truncates the target before writing at all.

namespace {

// For calls whose failure changes nothing that follows.
void bestEffort(int) {}

// Owns a file descriptor; close() reports the close's own failure, which on
// some file systems is where a write error first shows.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Writes all of `bytes` at `offset`; a short write is retried, since only an
// error says why the rest did not go.
bool writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(left), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

bool readAll(int fd, qint64 size, QByteArray &bytes)
{
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A rename is only on disk once its folder is; failing here loses nothing
// (the target already holds the new content), so the result is not checked.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        bestEffort(::fsync(fd));
        ::close(fd);
    }
}

enum class Outcome { Written, FolderRefused, Failed };

// The new file beside the target, then the rename over it.
Outcome writeBeside(const QByteArray &target, const QByteArray &content, const struct stat *old)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray prefix = slash < 0 ? QByteArray() : target.left(slash + 1);
    // Hidden, and short enough for any file name the target may have.
    const QByteArray base = "." + target.mid(slash + 1).left(200) + ".";

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = prefix + base + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // 0666 less the umask: what a new file of the user's gets anyway.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? Outcome::FolderRefused : Outcome::Failed;

    FileDescriptor file(fd);
    bool ok = true;
    if (old) {
        // Not every process may give a file away; the bits matter more.
        bestEffort(::fchown(fd, old->st_uid, old->st_gid));
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd, content, 0) && ::fsync(fd) == 0;
    ok = file.close() && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return Outcome::Failed;
    }
    syncFolder(folder);
    return Outcome::Written;
}

// For a target whose folder takes no new file: the file itself is rewritten,
// after the space for the new content is reserved, and put back as it was
// when a write fails.
bool rewriteInPlace(const QByteArray &target, const QByteArray &content)
{
    FileDescriptor file(::open(target.constData(), O_RDWR | O_CLOEXEC));
    struct stat status;
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int fd = file.get();
    QByteArray old;
    if (!readAll(fd, qint64(status.st_size), old))
        return false;
    if (content.size() > old.size() && ::posix_fallocate(fd, 0, off_t(content.size())) != 0) {
        // What the reservation managed to add is given back.
        bestEffort(::ftruncate(fd, off_t(old.size())));
        return false;
    }
    const bool written = writeAll(fd, content, 0) && ::ftruncate(fd, off_t(content.size())) == 0 && ::fsync(fd) == 0;
    if (!written) {
        // The old content fitted before and its space is still there.
        if (writeAll(fd, old, 0) && ::ftruncate(fd, off_t(old.size())) == 0)
            bestEffort(::fsync(fd));
        return false;
    }
    return file.close();
}

// The file a path leads to: a link is replaced through, never by a file.
QString finalPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

void WriteFileSafely(const QString &path, const QByteArray &content)
{
    const QByteArray target = QFile::encodeName(finalPath(path));
    struct stat status;
    const bool exists = !target.isEmpty() && ::stat(target.constData(), &status) == 0;
    // A file made read-only is one its owner wants left alone, although the
    // folder would let it be replaced.
    const bool usable = exists ? S_ISREG(status.st_mode)
                                     && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0
                               : !target.isEmpty();
    bool written = false;
    if (usable) {
        switch (writeBeside(target, content, exists ? &status : nullptr)) {
        case Outcome::Written:
            written = true;
            break;
        case Outcome::FolderRefused:
            written = exists && rewriteInPlace(target, content);
            break;
        case Outcome::Failed:
            break;
        }
    }
    if (!written)
        throw EFileWriteError(QStringLiteral("Unable to write to %1").arg(path));
}
