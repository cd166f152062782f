#include "cd/partfile.h"

#include "batch/encodercommand.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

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

} // namespace

PartFile::PartFile(const QString &finalName) : m_finalName(finalName) {}

PartFile::~PartFile() { discard(); }

bool PartFile::create()
{
    if (m_fd >= 0 || !m_temporaryName.isEmpty())
        return false;
    struct stat old {};
    const bool replacing = ::stat(Native(m_finalName).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return false;
    // The converter's temporary outputs follow the same convention.
    m_temporaryName = CreateTemporaryOutput(m_finalName);
    if (m_temporaryName.isEmpty())
        return false;
    m_fd = ::open(Native(m_temporaryName).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0)
        return false;
    if (replacing && ::fchmod(m_fd, old.st_mode & 0777) != 0) {
        // The new file keeps the permissions the umask gives; that is no
        // reason to lose the rip.
    }
    return true;
}

bool PartFile::write(const void *data, qint64 size)
{
    return m_fd >= 0 && WriteFully(m_fd, static_cast<const char *>(data), size, -1);
}

bool PartFile::writeAt(qint64 offset, const QByteArray &data)
{
    return m_fd >= 0 && offset >= 0 && WriteFully(m_fd, data.constData(), data.size(), offset);
}

bool PartFile::finish()
{
    if (m_fd < 0)
        return false;
    const bool synced = ::fsync(m_fd) == 0;
    // close() reports write-back errors some file systems hold until then.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    m_finished = synced && closed;
    return m_finished;
}

bool PartFile::putInPlace()
{
    if (!m_finished || m_placed)
        return false;
    if (std::rename(Native(m_temporaryName).constData(), Native(m_finalName).constData()) != 0)
        return false;
    m_placed = true;
    // The rename lives in the folder: sync it too, so that a power cut now
    // cannot bring back the old file or lose the new one. Some file systems
    // cannot sync a folder; the file itself is safe either way.
    const int folder = ::open(Native(QFileInfo(m_finalName).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void PartFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_placed && !m_temporaryName.isEmpty())
        ::unlink(Native(m_temporaryName).constData());
}
