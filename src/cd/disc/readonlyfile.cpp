/*
 * Holds one descriptor from a successful open until destruction, a move or the next open; a
 * moved-from object holds -1 and closes nothing. open refuses anything fstat does not report as a
 * regular file. size and readAt both return -1 while nothing is open.
 */
#include "cd/disc/readonlyfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TReadOnlyFile::~TReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TReadOnlyFile::TReadOnlyFile(TReadOnlyFile &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

TReadOnlyFile &TReadOnlyFile::operator=(TReadOnlyFile &&other) noexcept
{
    // Self-assignment is skipped, so a descriptor is never closed and then kept.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool TReadOnlyFile::open(const QString &path, QString *error)
{
    // A second open drops the first descriptor before trying, so even a failed reopen leaves the
    // object closed.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of
    // waiting for one; the file type is checked before anything is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (error) {
            // A missing file or a missing directory on the way gets its own message; any other
            // errno is reported through strerror.
            if (err == ENOENT || err == ENOTDIR)
                *error = QStringLiteral("%1 does not exist").arg(path);
            else
                *error = QStringLiteral("%1 cannot be opened (%2)").arg(path, QString::fromLocal8Bit(std::strerror(err)));
        }
        return false;
    }
    struct stat st {};
    // A failed fstat counts as not regular too, and the new descriptor is closed before returning.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    m_fd = fd;
    return true;
}

qint64 TReadOnlyFile::size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

qint64 TReadOnlyFile::readAt(qint64 offset, void *buffer, qint64 count) const
{
    if (m_fd < 0 || offset < 0 || count < 0)
        return -1;
    auto *out = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        // pread may return fewer bytes than asked, so it is repeated at offset + done until count
        // is reached; it does not move a shared file position.
        const ssize_t n = ::pread(m_fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Zero means end of file, and the bytes read so far are returned, e.g. 100 when 512 were
        // asked for.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}
