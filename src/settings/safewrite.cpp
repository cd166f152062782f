#include "settings/safewrite.h"

#include "settings/errors.h"
#include "settings/partfile.h"

#include <QFile>
#include <QFileInfo>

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

bool writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    return WriteFully(fd, bytes.constData(), bytes.size(), offset);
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

enum class Outcome { Written, FolderRefused, Failed };

// The new file beside the target, then the rename over it.
Outcome writeBeside(const QString &target, const QByteArray &content)
{
    PartFile file(target);
    if (!file.create())
        return file.error() == EACCES || file.error() == EPERM ? Outcome::FolderRefused : Outcome::Failed;
    if (!file.write(content) || !file.finish())
        return Outcome::Failed;
    // A settings file or list is saved whole, and the last save wins: also
    // over one another copy of the program made while this one was written.
    file.planAgainst(HolderOfName(target));
    return file.putInPlace() ? Outcome::Written : Outcome::Failed;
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
        switch (writeBeside(QFile::decodeName(target), content)) {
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
