// The one writer behind every settings, list, task, log and option-set save,
// on a real small file system that the tests fill up.

#include "settings/errors.h"
#include "settings/safewrite.h"
#include "support/filecapabilities.h"
#include "support/foldersnapshot.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

// Every name in a folder, hidden ones too: a left-over new file shows here.
std::string entries(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(u' ')
        .toStdString();
}

mode_t modeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Expects the write to be refused with the settings message and nothing on
// disk to have changed: the old file whole, no new file anywhere.
void expectRefused(const QString &path, const QByteArray &content, const QString &folder)
{
    const std::string before = FolderSnapshot(folder);
    try {
        WriteFileSafely(path, content);
        ADD_FAILURE() << "the write must fail: " << path.toStdString();
    } catch (const EFileWriteError &e) {
        EXPECT_EQ(e.message(), S("Unable to write to ") + path);
    }
    EXPECT_EQ(FolderSnapshot(folder), before) << path.toStdString();
}

} // namespace

TEST(SafeWrite, ReplacesTheFileWholeKeepingItsModeAndLinks)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.ini");
    const mode_t oldMask = ::umask(022);
    WriteFileSafely(fresh, "new\r\n");
    ::umask(oldMask);
    EXPECT_EQ(readAll(fresh), QByteArray("new\r\n"));
    EXPECT_EQ(modeOf(fresh), mode_t(0644));

    const QString guarded = dir.filePath("guarded.lst");
    put(guarded, "old content that is longer\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(guarded).constData(), 0640), 0);
    WriteFileSafely(guarded, "short\r\n");
    EXPECT_EQ(readAll(guarded), QByteArray("short\r\n"));
    EXPECT_EQ(modeOf(guarded), mode_t(0640));

    // A link is written through and stays a link.
    QDir().mkpath(dir.filePath("real"));
    put(dir.filePath("real/target.log"), "old");
    ASSERT_TRUE(QFile::link(dir.filePath("real/target.log"), dir.filePath("link.log")));
    WriteFileSafely(dir.filePath("link.log"), "through the link");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.log")).isSymLink());
    EXPECT_EQ(readAll(dir.filePath("real/target.log")), QByteArray("through the link"));

    // Empty content is a file of no bytes, not a failure.
    WriteFileSafely(guarded, QByteArray());
    EXPECT_TRUE(QFileInfo(guarded).isFile());
    EXPECT_EQ(QFileInfo(guarded).size(), 0);
    EXPECT_EQ(entries(dir.path()), "fresh.ini guarded.lst link.log real");
}

TEST(SafeWrite, EveryFailureLeavesTheTargetAsItWas)
{
    SmallFileSystem fs(128 * 1024);
    SKIP_UNLESS_MOUNTED(fs);
    const QString folder = fs.path();
    const QByteArray old = "[System]\r\nEncoder=/usr/bin/lame\r\n";
    const QByteArray small = "[System]\r\nEncoder=/opt/lame\r\nPriority=2\r\n";

    struct Case {
        const char *what;
        std::function<QString()> prepare; // makes the situation, returns the target
        QByteArray content;
    };
    const Case cases[] = {
        // The measured fault: a few bytes onto a full disk emptied the file.
        {"full disk, existing file",
         [&] {
             put(fs.file("kestrix.ini"), old);
             fs.fill();
             return fs.file("kestrix.ini");
         },
         small},
        {"full disk, new file", [&] { fs.fill(); return fs.file("kestrix.lst"); }, small},
        {"more than the room left",
         [&] {
             put(fs.file("kestrix.log"), old);
             return fs.file("kestrix.log");
         },
         QByteArray(512 * 1024, 'x')},
        {"a folder in its place",
         [&] {
             QDir().mkpath(fs.file("task.clt"));
             return fs.file("task.clt");
         },
         small},
        {"a named pipe in its place",
         [&] {
             ::mkfifo(QFile::encodeName(fs.file("pipe.log")).constData(), 0600);
             return fs.file("pipe.log");
         },
         small},
        {"a missing folder", [&] { return fs.file("no/such/set.kxo"); }, small},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = c.prepare();
        expectRefused(target, c.content, folder);
        fs.makeRoom();
        // With room again the same write goes through.
        if (QFileInfo(QFileInfo(target).absolutePath()).isDir() && !QFileInfo(target).exists()) {
            WriteFileSafely(target, c.content);
            EXPECT_EQ(readAll(target), c.content);
            QFile::remove(target);
        }
    }
}

TEST(SafeWrite, AReadOnlyFileIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrix.ini");
    put(path, "mine");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    WithoutFileCapabilities asUser;
    expectRefused(path, "theirs", dir.path());
}

// A folder that takes no new file, holding a file that may be written: the
// file is rewritten in place, but only when the new content fits.
TEST(SafeWrite, InAClosedFolderTheFileIsRewrittenInPlaceOnlyWhenItFits)
{
    SmallFileSystem fs(128 * 1024);
    SKIP_UNLESS_MOUNTED(fs);
    const QString closed = fs.file("closed");
    QDir().mkpath(closed);
    const QString path = closed + S("/kestrix.lst");
    put(path, "/music/one.wav\r\n/music/two.wav\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
    fs.fill();
    {
        WithoutFileCapabilities asUser;
        // Shorter: the space is there.
        WriteFileSafely(path, "/music/one.wav\r\n");
        EXPECT_EQ(readAll(path), QByteArray("/music/one.wav\r\n"));
        // Longer, on a full disk: refused before a byte is changed.
        expectRefused(path, QByteArray(64 * 1024, 'x'), closed);
    }
    fs.makeRoom();
    {
        WithoutFileCapabilities asUser;
        WriteFileSafely(path, "/music/three.wav\r\n/music/four.wav\r\n");
        EXPECT_EQ(readAll(path), QByteArray("/music/three.wav\r\n/music/four.wav\r\n"));
        EXPECT_EQ(entries(closed), "kestrix.lst");
        EXPECT_EQ(modeOf(path), mode_t(0600));
        // No file to rewrite: nothing can be done.
        expectRefused(closed + S("/new.clt"), "x", closed);
    }
    ::chmod(QFile::encodeName(closed).constData(), 0755);
}
