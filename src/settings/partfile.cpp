#include "settings/partfile.h"

#include "settings/logcategories.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

// For calls whose failure changes nothing that follows.
void bestEffort(int) {}

} // namespace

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

QString CreateTemporaryBeside(const QString &finalName, QString *error)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString folder = QFileInfo(finalName).absolutePath();
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral(".kx-");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        const QString candidate = folder + QLatin1Char('/') + name + QStringLiteral(".part");
        // 0666 less the umask: what a new file of the user's gets anyway.
        const int fd = ::open(Native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("No file can be written in the folder \"%1\": %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(lastError)));
    errno = lastError;
    return {};
}

PartFile::PartFile(const QString &finalName) : m_finalName(finalName) {}

PartFile::~PartFile() { discard(); }

bool PartFile::create()
{
    if (m_fd >= 0 || !m_temporaryName.isEmpty())
        return false;
    struct stat old {};
    const bool replacing = ::stat(Native(m_finalName).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        m_error = EISDIR;
        return false;
    }
    m_temporaryName = CreateTemporaryBeside(m_finalName);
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

bool PartFile::putInPlace()
{
    if (!m_finished || m_placed)
        return false;
    if (!checked(std::rename(Native(m_temporaryName).constData(), Native(m_finalName).constData()) == 0))
        return false;
    m_placed = true;
    // The rename lives in the folder: sync it too, so that a power cut now
    // cannot bring back the old file or lose the new one. Some file systems
    // cannot sync a folder; the file itself is safe either way.
    const int folder = ::open(Native(QFileInfo(m_finalName).absolutePath()).constData(),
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
}
