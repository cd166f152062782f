#include "batch/batchchecks.h"
#include "batch/filelist.h"
#include "batch/infofile.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "support/filecapabilities.h"
#include "support/programdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// Creates a file of `size` bytes below `root`, with its folders.
QString touch(const QString &root, const QString &name, qint64 size = 4)
{
    const QString path = root + u'/' + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.resize(size);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileListTest : public ::testing::Test {
protected:
    FileListTest() { LoadInfoFile(AppPaths::infoFile()); }
    QString file(const char *name, qint64 size = 4) { return touch(tmp.path(), S(name), size); }
    QString path(const char *name) const { return tmp.path() + u'/' + S(name); }

    ProgramDir program;
    QTemporaryDir tmp;
    TFileList list;
};

} // namespace

TEST_F(FileListTest, SameFileTwiceIsListedOnce)
{
    const QString a = file("music/a.wav");
    EXPECT_TRUE(list.add(a));
    EXPECT_FALSE(list.add(a));
    // Other spellings of the same folder are the same folder.
    EXPECT_FALSE(list.add(path("music/./a.wav")));
    EXPECT_FALSE(list.add(path("music//a.wav")));
    EXPECT_FALSE(list.add(path("other/../music/a.wav")));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).FileName, S("a.wav"));
    EXPECT_EQ(list.at(0).FilePath, path("music/"));
    EXPECT_EQ(list.at(0).fullPath(), a);
}

TEST_F(FileListTest, NamesDifferingInCaseAreTwoFilesOnACaseSensitiveFileSystem)
{
    const QString lower = file("music/a.wav");
    const QString upper = file("music/A.WAV");
    EXPECT_TRUE(list.add(lower));
    EXPECT_TRUE(list.add(upper));
    EXPECT_EQ(list.paths(), QStringList({lower, upper}));
    EXPECT_EQ(list.indexOf(upper), 1);
    EXPECT_EQ(list.indexOf(lower), 0);
}

TEST_F(FileListTest, NamesDifferingInCaseThatReachOneFileAreListedOnce)
{
    // Where the file system ignores case, "A.WAV" opens "a.wav": both names
    // lead to one inode, which a hard link reproduces here.
    const QString lower = file("music/a.wav");
    const QString upper = path("music/A.WAV");
    ASSERT_EQ(::link(QFile::encodeName(lower).constData(), QFile::encodeName(upper).constData()), 0);
    EXPECT_TRUE(list.add(lower));
    EXPECT_FALSE(list.add(upper));
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.indexOf(upper), 0);
}

TEST_F(FileListTest, FolderTextAndFolderMatter)
{
    EXPECT_TRUE(list.add(file("Music/a.wav")));
    EXPECT_TRUE(list.add(file("music/a.wav")));
    EXPECT_TRUE(list.add(file("music/sub/a.wav")));
    EXPECT_EQ(list.size(), 3);
    // A listed name in another folder is no reason to find this one.
    EXPECT_EQ(list.indexOf(path("elsewhere/a.wav")), -1);
}

TEST_F(FileListTest, OnlyExistingFilesOfAcceptedTypesAreAdded)
{
    QDir().mkpath(path("folder.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.wav")).constData(), 0600), 0);
    const struct {
        QString path;
        bool added;
    } cases[] = {
        {file("x/song.wav"), true},
        {file("x/SONG2.WAV"), true},
        {file("x/b.aiff"), true},
        {file("x/c.aif"), true},
        {file("x/d.mp3"), true},
        {file("x/notes.txt"), false},
        {file("x/noext"), false},
        {file("x/trailing."), false},
        {file("x/.wav"), true}, // a hidden file whose name is all extension
        {path("x/missing.wav"), false},
        {path("folder.wav"), false},
        {path("pipe.wav"), false},
        {QString(), false},
        {path("x/nul") + QChar(0) + S(".wav"), false},
        {path("x/") + QString(5000, u'a') + S(".wav"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.add(c.path), c.added) << c.path.toStdString();
    EXPECT_EQ(list.size(), 6);
}

TEST(InputFileTypes, PlainSubstringOfTheLowerCasedValues)
{
    const QStringList types = {S("Wave and AIFF=*.wav;*.aiff"), S("No value line")};
    const struct {
        const char *ext;
        bool accepted;
    } cases[] = {
        {".wav", true}, {".WAV", true}, {".aiff", true},
        {".aif", true}, // found inside "*.aiff"
        {".mp3", false}, {"", false}, {".", false}, {".txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInputFileType(S(c.ext), types), c.accepted) << c.ext;
    EXPECT_FALSE(IsInputFileType(S(".wav"), {}));
}

TEST_F(FileListTest, OpenFilterComesFromTheInfoFile)
{
    EXPECT_EQ(BuildOpenFilter(GlobalVars.InputFileTypes),
              S("Audio-Files|*.wav;*.aif;*.aiff;*.mp3|Wave-Files (*.wav)|*.wav|MP3-Files (*.mp3)|*.mp3|"
                "AIFF-Files (*.aif, *.aiff)|*.aif;*.aiff|All Files|*.*"));
    EXPECT_EQ(BuildOpenFilter({}), S("All Files|*.*"));
}

TEST_F(FileListTest, EntryKeepsSizeAndDateFromWhenItWasAdded)
{
    const QString empty = file("a/empty.wav", 0);
    const QString big = file("a/big.wav", 1234567);
    const QDateTime when = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 0));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(list.add(empty));
    ASSERT_TRUE(list.add(big));
    EXPECT_EQ(list.at(0).FileSize, 0);
    EXPECT_EQ(list.at(1).FileSize, 1234567);
    EXPECT_EQ(list.at(1).FileDate, when);
    EXPECT_EQ(GetFileSize(big), 1234567);
    EXPECT_EQ(GetFileSize(path("a/none.wav")), -1);
    EXPECT_EQ(GetFileDate(big), when);

    // Not refreshed: the entry shows the file as it was.
    QFile(big).resize(10);
    EXPECT_EQ(list.at(1).FileSize, 1234567);
}

TEST_F(FileListTest, ListFileLinesEndInCrLf)
{
    const QString lst = path("out.lst");
    WriteListFile(lst, {S("/m/a.wav"), S("/m/ü b#?.wav")});
    EXPECT_EQ(readAll(lst), QByteArray("/m/a.wav\r\n/m/\xc3\xbc b#?.wav\r\n"));
    WriteListFile(lst, QStringList());
    EXPECT_TRUE(QFileInfo(lst).exists());
    EXPECT_EQ(readAll(lst), QByteArray());
    EXPECT_THROW(WriteListFile(path("out.lst/inside.lst"), {S("x")}), EFileWriteError);
    EXPECT_THROW(ReadListFile(path("none.clt")), EFileReadError);
}

// Names with line breaks go into one line each, as file URLs, and come back
// whole; every other name is written as it is.
TEST_F(FileListTest, EveryNameIsOneLineAndReadsBackWhole)
{
    const struct {
        QString path;
        QByteArray line; // empty: the URL form
    } cases[] = {
        {S("/m/a.wav"), "/m/a.wav"},
        {S("/m/ü b#?;%41.wav"), "/m/\xc3\xbc b#?;%41.wav"},
        {S("/m/file:x.wav"), "/m/file:x.wav"},
        {S("/m/a\nb.wav"), "file:///m/a%0Ab.wav"},
        {S("/m/a\rb.wav"), "file:///m/a%0Db.wav"},
        {S("/m/new\r\nline/ü %.wav"), "file:///m/new%0D%0Aline/%C3%BC%20%25.wav"},
        {S("/m/end\n"), "file:///m/end%0A"},
    };
    QStringList paths;
    QByteArray expected;
    for (const auto &c : cases) {
        paths << c.path;
        expected += c.line + "\r\n";
        EXPECT_EQ(ListFileLine(c.path), c.line) << c.path.toStdString();
    }
    const QString lst = path("names.lst");
    WriteListFile(lst, paths);
    EXPECT_EQ(readAll(lst), expected);
    EXPECT_EQ(ReadListFile(lst), paths);
}

// A relative line is taken from the list file's folder, whatever the working
// folder is; a URL of another host or with a NUL in it stands for nothing.
TEST_F(FileListTest, RelativeLinesBelongToTheListFilesFolder)
{
    const QString lists = path("lists");
    QDir().mkpath(lists);
    const QString decoys = path("elsewhere");
    QDir().mkpath(decoys);
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(decoys));
    const QString task = touch(lists, S("job.clt"), 0);
    {
        QFile f(task);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a.wav\r\n../m/b.wav\r\nsub/c.wav\r\nfile://server/m/d.wav\r\nfile:///m/e%00.wav\r\n"
                "FILE:///m/f%20g.wav\r\n");
    }
    const QStringList read = ReadListFile(task);
    QDir::setCurrent(saved);
    EXPECT_EQ(read, QStringList({lists + S("/a.wav"), lists + S("/../m/b.wav"), lists + S("/sub/c.wav"),
                                 S("/m/f g.wav")}));
}

TEST_F(FileListTest, AListedNameWithALineBreakSurvivesTheListFile)
{
    const QString odd = file("m/two\nlines.wav");
    const QString plain = file("m/plain.wav");
    file("m/lines.wav"); // what the second half alone would name
    ASSERT_TRUE(list.add(odd));
    ASSERT_TRUE(list.add(plain));
    const QString lst = path("kestrix.lst");
    WriteListFile(lst, list);
    EXPECT_EQ(readAll(lst).count("\r\n"), 2);
    TFileList again;
    for (const QString &entry : ReadListFile(lst))
        again.add(entry);
    EXPECT_EQ(again.paths(), QStringList({odd, plain}));
}

// The folder each entry was found in survives the list file: a line of its
// own before the entries found in it, "#folder" before those added on their
// own. Earlier versions, which take every line for a path, list the same
// files from it and nothing for those lines, even where a file has the name
// such a line would give it.
TEST_F(FileListTest, TheFoldersOfTheEntriesSurviveTheListFile)
{
    const QString lib = path("lib/"), odd = path("two\nlines/");
    const QString loose = file("loose.wav"), x = file("lib/a/Track 1.wav"), y = file("lib/b/Track 1.wav");
    const QString z = file("two\nlines/c/x\ny.mp3"), late = file("lib/c.aiff"), last = file("last.mp3");
    ASSERT_TRUE(list.add(loose));
    ASSERT_TRUE(list.add(x, lib));
    ASSERT_TRUE(list.add(y, lib));
    ASSERT_TRUE(list.add(z, odd));
    ASSERT_TRUE(list.add(late, lib));
    ASSERT_TRUE(list.add(last));
    const QString lst = path("kestrix.lst");
    WriteListFile(lst, list);

    const QByteArray dir = tmp.path().toUtf8(); // letters, digits and "/-_" only: the same in a URL
    const QByteArray written = readAll(lst);
    EXPECT_EQ(written, loose.toUtf8() + "\r\n" + dir + "/lib/#folder\r\n" + x.toUtf8() + "\r\n" + y.toUtf8() + "\r\n"
                           + "file://" + dir + "/two%0Alines/%23folder\r\n"
                           + "file://" + dir + "/two%0Alines/c/x%0Ay.mp3\r\n"
                           + dir + "/lib/#folder\r\n" + late.toUtf8() + "\r\n#folder\r\n" + last.toUtf8() + "\r\n");
    const QList<TListEntry> expected = {{loose, {}}, {x, lib}, {y, lib}, {z, odd}, {late, lib}, {last, {}}};
    EXPECT_EQ(ReadListEntries(lst), expected);
    EXPECT_EQ(ReadListFile(lst), list.paths());
    TFileList again;
    for (const TListEntry &entry : ReadListEntries(lst))
        again.add(entry.path, entry.base);
    ASSERT_EQ(again.size(), list.size());
    for (qsizetype row = 0; row < list.size(); ++row)
        EXPECT_EQ(again.at(row).BaseFolder, list.at(row).BaseFolder) << row;

    file("lib/#folder");
    file("#folder");
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    TFileList earlier, first;
    for (QByteArray line : written.split('\n')) {
        line.chop(1);
        earlier.add(ListFileEntry(line, tmp.path()));
        // The first versions read lines as they are, from the working folder.
        first.add(QString::fromUtf8(line));
    }
    QDir::setCurrent(saved);
    EXPECT_EQ(earlier.paths(), list.paths());
    EXPECT_EQ(first.paths(), QStringList({loose, x, y, late, last}));
}

// Folder lines written by hand: a relative one is taken from the list
// file's folder, and a folder an entry is not inside is none of its.
TEST_F(FileListTest, AFolderLineOnlyHoldsTheEntriesInsideIt)
{
    const QString a = file("lists/sub/a.wav"), b = file("m/b.wav"), c = file("m/c.wav");
    const QString task = touch(tmp.path(), S("lists/job.clt"), 0);
    {
        QFile f(task);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sub/#folder\r\nsub/a.wav\r\n/elsewhere/#folder\n" + b.toUtf8() + "\r#folder\r\n" + c.toUtf8());
    }
    const QList<TListEntry> read = ReadListEntries(task);
    EXPECT_EQ(read, (QList<TListEntry>{{a, path("lists/sub/")}, {b, S("/elsewhere/")}, {c, {}}}));
    for (const TListEntry &entry : read)
        list.add(entry.path, entry.base);
    EXPECT_EQ(list.at(0).BaseFolder, path("lists/sub/"));
    EXPECT_EQ(list.at(1).BaseFolder, QString());
    EXPECT_EQ(list.at(2).BaseFolder, QString());
}

TEST_F(FileListTest, BadListFilesYieldTheFilesThatExistOnce)
{
    const QString a = file("m/a.wav");
    const QString b = file("m/b.mp3");
    const QString c = file("m/c.aiff");
    QByteArray content;
    content += a.toUtf8() + "\r\n";                         // CR LF
    content += b.toUtf8() + "\n";                           // LF
    content += c.toUtf8() + "\r";                           // CR
    content += "\r\n\n\r";                                  // blank lines
    content += path("m/gone.wav").toUtf8() + "\r\n";        // vanished
    content += a.toUtf8() + QByteArray(1, '\0') + "x\r\n";  // a NUL inside
    content += QByteArray(1 << 20, 'z') + "\n";             // a 1 MB line
    content += a.toUtf8() + QByteArray(1 << 20, '/') + "\n"; // a real path made 1 MB long
    for (int i = 0; i < 10000; ++i)                         // one file named 10,000 times
        content += b.toUtf8() + "\r\n";
    QByteArray binary;
    for (int i = 0; i < 200000; ++i)
        binary += char((i * 7919) % 256);
    content += binary + "\n";
    content += c.toUtf8(); // last line without an end
    const QString task = touch(tmp.path(), S("bad.clt"), 0);
    {
        QFile f(task);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QStringList lines = ReadListFile(task);
    for (const QString &line : lines)
        EXPECT_LE(line.size(), 4095);
    for (const QString &line : lines)
        list.add(line);
    EXPECT_EQ(list.paths(), QStringList({a, b, c}));
}

// Where a file's output goes: beside its source unless an output folder is
// chosen (a folder written by hand without its "/" is still a folder), and
// below it in the file's own sub-folder when the tree is kept.
TEST(OutputFolder, PlacementFollowsTheSettingsAndTheRunsOptions)
{
    ProgramDir program;
    const QString out = program.path() + S("/out");
    const BatchFile loose{S("/src/"), S("a.wav"), 1, QString()};
    const BatchFile inTree{S("/lib/rock/x/"), S("Track 1.wav"), 1, S("/lib/")};
    const struct {
        const char *name;
        bool useInputDir;
        QString outDir;
        bool keepTree;
        RunOverrides overrides;
        QString looseOutput, treeOutput;
    } cases[] = {
        {"beside the source", true, out, false, {}, S("/src/a.mp3"), S("/lib/rock/x/Track 1.mp3")},
        {"empty output folder", false, S("   "), false, {}, S("/src/a.mp3"), S("/lib/rock/x/Track 1.mp3")},
        {"no trailing slash", false, out, false, {}, out + S("/a.mp3"), out + S("/Track 1.mp3")},
        {"a folder that is not there yet", false, out + S("/new/"), false, {}, out + S("/new/a.mp3"),
         out + S("/new/Track 1.mp3")},
        {"tree kept", false, out + S("/"), true, {}, out + S("/a.mp3"), out + S("/rock/x/Track 1.mp3")},
        {"the run's folder wins", false, out, false, {S("/elsewhere"), true, false, QString(), 0}, S("/elsewhere/a.mp3"),
         S("/elsewhere/rock/x/Track 1.mp3")},
        {"the run's folder over the sources' folders", true, QString(), false, {S("/e/"), false, false, QString(), 0}, S("/e/a.mp3"),
         S("/e/Track 1.mp3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MP3Settings.UseInputDir = c.useInputDir;
        MP3Settings.OutDir = c.outDir;
        MP3Settings.KeepTree = c.keepTree;
        const OutputPlacement placement = PlacementFromSettings(c.overrides);
        EXPECT_EQ(OutputPathFor(loose, S(".mp3"), placement), c.looseOutput);
        EXPECT_EQ(OutputPathFor(inTree, S(".mp3"), placement), c.treeOutput);
    }
    MP3Settings = TMP3Settings{};
}

// The output folder is made before the run, with its parents; one that
// cannot be made says why.
TEST(OutputFolder, PreparingMakesTheFolderOrSaysWhyNot)
{
    ProgramDir program;
    const QString deep = program.path() + S("/a/b/c/");
    EXPECT_EQ(PrepareOutputFolder({deep, false}), QString());
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(PrepareOutputFolder({deep, false}), QString()) << "an existing folder is fine";
    QFile blocker(program.path() + S("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString problem = PrepareOutputFolder({program.path() + S("/file/sub/"), false});
    EXPECT_TRUE(problem.contains(S("cannot be made"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(S("is not a folder"))) << problem.toStdString();
    EXPECT_EQ(PrepareOutputFolder({}), QString()) << "beside the sources needs no folder";
}

TEST_F(FileListTest, RemovingAndMovingKeepsTheDuplicateRule)
{
    const QString a = file("m/a.wav"), b = file("m/b.wav"), c = file("m/c.wav"), d = file("m/d.wav");
    for (const QString &p : {a, b, c, d})
        ASSERT_TRUE(list.add(p));
    const TFileItem *itemA = &list.at(0);
    list.moveToEnd(0);
    EXPECT_EQ(list.paths(), QStringList({b, c, d, a}));
    EXPECT_EQ(&list.at(3), itemA); // the same entry travels
    EXPECT_EQ(list.indexOf(a), 3);

    list.removeAt(list.indexOf(c));
    EXPECT_EQ(list.indexOf(c), -1);
    EXPECT_TRUE(list.add(c)); // removed entries can come back
    EXPECT_FALSE(list.add(a));
    EXPECT_EQ(list.paths(), QStringList({b, d, a, c}));

    // Rows 0 and 2 (b, a) in front of row 3 (c): d, b, a, c.
    const std::vector<qsizetype> moved = list.moveRows({2, 0}, 3);
    EXPECT_EQ(list.paths(), QStringList({d, b, a, c}));
    EXPECT_EQ(moved, std::vector<qsizetype>({1, 0, 2, 3}));
    list.moveRows({0}, list.size());
    EXPECT_EQ(list.paths(), QStringList({b, a, c, d}));
    list.clear();
    EXPECT_TRUE(list.add(a));
}

TEST_F(FileListTest, ScanWalksDepthFirstInNameOrderAndSurvivesLinksAndLocks)
{
    const QString root = path("root");
    file("root/b.wav");
    file("root/A/z.mp3");
    file("root/A/deeper/y.wav");
    file("root/c/d.aiff");
    file("root/notes.txt");
    file("root/locked/hidden.wav");
    QFile::link(root, root + S("/A/loop"));      // back up the tree
    QFile::link(root + S("/c"), root + S("/c2")); // a second way into c
    QFile::link(root + S("/none"), root + S("/dangling.wav"));
    QFile::setPermissions(root + S("/locked"), QFileDevice::Permissions());

    QStringList entered;
    TFolderScanner scanner;
    scanner.onEnterFolder = [&](const QString &dir) { entered << dir; };
    scanner.wantFile = [&](const QString &name) { return list.acceptedName(name); };
    scanner.onFile = [&](const QString &dir, const QString &name, const struct stat &st) {
        list.addFound(dir, name, st);
    };
    {
        WithoutFileCapabilities asUser;
        scanner.scan(root);
    }
    QFile::setPermissions(root + S("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(list.paths(), QStringList({root + S("/A/deeper/y.wav"), root + S("/A/z.mp3"), root + S("/b.wav"),
                                         root + S("/c/d.aiff")}));
    EXPECT_EQ(scanner.skippedFolders(), 1);
    ASSERT_FALSE(entered.isEmpty());
    EXPECT_EQ(entered.first(), root + u'/');
    for (const QString &dir : entered)
        EXPECT_TRUE(dir.endsWith(u'/')) << dir.toStdString();
}
