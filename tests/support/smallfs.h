#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own for tests of what happens when a disk runs
// full: a tmpfs of `bytes` mounted on a fresh folder. Mounting needs root (as
// CI runs); elsewhere mounted() is false and the test skips itself.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes = 256 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes a file of filler until the file system refuses more, so that
    // the next write of any size fails with "no space left on device".
    void fill();
    // Removes the filler again.
    void makeRoom();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Skips the calling test when `fs` could not be mounted.
#define SKIP_UNLESS_MOUNTED(fs)                                                                                        \
    do {                                                                                                               \
        if (!(fs).mounted())                                                                                           \
            GTEST_SKIP() << "mounting a small tmpfs needs root";                                                        \
    } while (false)
