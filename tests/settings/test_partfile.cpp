// The temporary files every output, track and settings file is written to
// first, and the clean-up of those a killed writer left behind.

#include "settings/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

// A finished file takes its final name only while the name holds what the
// writer planned against, whatever another program did with it in between:
// what that program put there stays, the new file is left where it was for
// its writer to discard, and nothing else in the folder moves.
TEST(PartFiles, AFileTakesItsNameOnlyWhileTheNameHoldsWhatWasPlanned)
{
    const struct {
        const char *name;
        bool before;                                      // a file holds the name when the writer plans
        std::function<void(const QString &final)> meanwhile; // what another program does before the rename
        Placement placement;
        QByteArray after; // what the final name holds afterwards
    } cases[] = {
        {"a free name stays free", false, [](const QString &) {}, Placement::Placed, "new"},
        {"a free name is taken meanwhile", false, [](const QString &f) { put(f, "theirs"); }, Placement::NameChanged,
         "theirs"},
        {"the planned file is still there", true, [](const QString &) {}, Placement::Placed, "new"},
        {"the planned file was replaced by another",
         true,
         [](const QString &f) {
             put(f + S(".x"), "theirs");
             ASSERT_TRUE(QFile::remove(f));
             ASSERT_TRUE(QFile::rename(f + S(".x"), f));
         },
         Placement::NameChanged, "theirs"},
        {"the planned file was rewritten in place", true,
         [](const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write(" and theirs"), 11);
         },
         Placement::NameChanged, "old and theirs"},
        {"the planned file was removed", true, [](const QString &f) { ASSERT_TRUE(QFile::remove(f)); },
         Placement::NameChanged, "(none)"},
        {"the name became a folder", false, [](const QString &f) { ASSERT_TRUE(QDir().mkdir(f)); },
         Placement::NameChanged, "(none)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString final = dir.filePath(S("01 Intro.mp3"));
        if (c.before)
            put(final, "old");
        // Once through the part file every output and track is written to,
        // once through the placement a run makes of the encoder's file.
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(direct ? "placed directly" : "through a part file");
            if (c.before) {
                QFile::remove(final);
                put(final, "old");
            } else {
                QDir(final).removeRecursively();
                QFile::remove(final);
            }
            PartFile file(final);
            ASSERT_TRUE(file.create());
            ASSERT_TRUE(file.write(QByteArray("new")));
            ASSERT_TRUE(file.finish());
            const NameHolder planned = HolderOfName(final);
            EXPECT_EQ(planned.exists, c.before);
            c.meanwhile(final);
            if (direct) {
                EXPECT_EQ(PlaceFinishedFile(file.temporaryName(), final, planned), c.placement);
            } else {
                EXPECT_EQ(file.putInPlace(), c.placement == Placement::Placed);
                EXPECT_EQ(file.nameChanged(), c.placement == Placement::NameChanged);
            }
            EXPECT_EQ(contentOf(final), c.after);
            if (c.placement != Placement::Placed) {
                EXPECT_EQ(contentOf(file.temporaryName()), QByteArray("new")) << "the new file is kept for its writer";
            }
            // The folder holds the final name and, until its writer removes
            // it, the new file: nothing the placement moved aside.
            QStringList expected;
            if (QFileInfo::exists(final))
                expected << QFileInfo(final).fileName();
            if (c.placement != Placement::Placed)
                expected << QFileInfo(file.temporaryName()).fileName();
            expected.sort();
            QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            names.sort();
            EXPECT_EQ(names, expected);
        }
    }
}

// Replacing a file whose name is a link replaces the link, not the file it
// leads to; and a folder at a planned name is never replaced.
TEST(PartFiles, APlannedLinkIsReplacedAndAPlannedFolderIsNot)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(S("elsewhere.mp3"));
    put(elsewhere, "the linked file");
    const QString link = dir.filePath(S("link.mp3"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const QString folder = dir.filePath(S("folder.mp3"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString &final : {link, folder}) {
        PartFileHold hold;
        const QString temporary = CreateTemporaryBeside(final, hold);
        put(temporary, "new");
        const Placement placement = PlaceFinishedFile(temporary, final, HolderOfName(final));
        if (final == link) {
            EXPECT_EQ(placement, Placement::Placed);
            EXPECT_FALSE(QFileInfo(link).isSymLink());
            EXPECT_EQ(contentOf(link), QByteArray("new"));
            EXPECT_EQ(contentOf(elsewhere), QByteArray("the linked file"));
        } else {
            EXPECT_EQ(placement, Placement::Failed);
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_EQ(contentOf(temporary), QByteArray("new"));
            QFile::remove(temporary);
        }
    }
    EXPECT_EQ(partsIn(dir.path()), QStringList());
}
