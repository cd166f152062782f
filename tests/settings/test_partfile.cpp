// The temporary files every output, track and settings file is written to
// first, and the clean-up of those a killed writer left behind.

#include "settings/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

void put(const QString &path, const QByteArray &content = "part of a track")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

QString removedLine(const QString &path)
{
    return S("Removed \"%1\", a temporary file an earlier run left behind.").arg(path);
}

// The names in `folder` that begin as ours do, sorted.
QStringList partsIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList({S(".kx-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

// Only files of exactly our naming that nobody holds go, from the folders
// named and no others: a look-alike name, a link, a folder and a part file
// being written stay.
TEST(PartFiles, TheCleanUpRemovesOnlyOurPartFilesThatNobodyHolds)
{
    QTemporaryDir dir;
    const QString top = dir.path();
    const QString disc = dir.filePath(S("Album/Disc 1"));
    put(top + S("/.kx-Lft001.part"));
    put(disc + S("/.kx-Lft002.part"));
    put(dir.filePath(S("unlisted/.kx-Lft003.part")));
    const QStringList strangers = {S(".kx-abc.part"), S(".kx-ABCDEFG.part"), S(".kx-AB_DEF.part"),
                                   S(".kx-ABCDEF.part.wav"), S("kx-ABCDEF.part")};
    for (const QString &name : strangers)
        put(top + u'/' + name);
    put(top + S("/song.wav"), "the user's file");
    ASSERT_TRUE(QFile::link(top + S("/song.wav"), top + S("/.kx-Link01.part")));
    ASSERT_TRUE(QDir().mkpath(top + S("/.kx-Fold01.part")));
    PartFileHold held;
    const QString writing = CreateTemporaryBeside(top + S("/writing.mp3"), held);
    ASSERT_FALSE(writing.isEmpty());

    // A folder named twice is cleaned once; a missing one is nothing to clean.
    const QStringList lines = RemoveLeftoverParts({top, disc, top + S("/"), dir.filePath(S("gone"))});
    EXPECT_EQ(lines, QStringList({removedLine(top + S("/.kx-Lft001.part")), removedLine(disc + S("/.kx-Lft002.part"))}));
    EXPECT_EQ(partsIn(disc), QStringList());
    EXPECT_EQ(partsIn(dir.filePath(S("unlisted"))), QStringList{S(".kx-Lft003.part")});
    QStringList staying = strangers.filter(S(".kx-")) + QStringList{S(".kx-Fold01.part"), S(".kx-Link01.part"),
                                                                      QFileInfo(writing).fileName()};
    staying.sort();
    EXPECT_EQ(partsIn(top), staying);
    EXPECT_TRUE(QFileInfo(top + S("/song.wav")).isFile());

    // Its writer gone, the part file is a leftover like any other.
    held.release();
    EXPECT_EQ(RemoveLeftoverParts({top}), QStringList{removedLine(writing)});
}

// A part file is held from its first moment until it has its final name:
// also between the last write and the rename, when the file itself is
// already closed.
TEST(PartFiles, APartFileIsHeldUntilItIsInPlace)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(S("01 Intro.flac"));
    PartFile file(target);
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.write(QByteArray("fLaC and the rest")));
    EXPECT_EQ(RemoveLeftoverParts({dir.path()}), QStringList());
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(RemoveLeftoverParts({dir.path()}), QStringList());
    ASSERT_TRUE(QFileInfo::exists(file.temporaryName()));
    ASSERT_TRUE(file.putInPlace());
    QFile placed(target);
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), QByteArray("fLaC and the rest"));
    EXPECT_EQ(partsIn(dir.path()), QStringList());
}
