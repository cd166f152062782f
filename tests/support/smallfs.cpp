/*
 * Mounts a size-limited tmpfs over a temporary folder so tests can make writes fail for lack of
 * space. fill() uses up the space with one filler file, and makeRoom() deletes that file to free
 * the space again. Without root, or without a valid folder, nothing is mounted.
 */
#include "support/smallfs.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    if (!m_dir.isValid() || geteuid() != 0)
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts lazily, so files the test still holds open do not make the unmount fail.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallFileSystem::fill()
{
    const int fd = ::open(QFile::encodeName(file(QStringLiteral(".filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Large blocks first, then single bytes, so that not even one byte is left.
    static const QByteArray block(4096, 'x');
    for (qsizetype size : {qsizetype(4096), qsizetype(1)}) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    ::close(fd);
}

void SmallFileSystem::makeRoom() { QFile::remove(file(QStringLiteral(".filler"))); }
