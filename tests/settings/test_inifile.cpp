/*
 * Checks IniFile against files written byte by byte into a ProgramDir. It covers reading with
 * case-blind names, mixed line ends and duplicate sections, and parsing integers, booleans and
 * floats. It also covers rewriting a file so that lines the parser does not understand survive.
 * Writes reach the disk at once unless deferSaving() holds them until commit(). While an
 * IniReadScope lives, every IniFile on a path shares one read of it. A path that cannot be written
 * raises EFileWriteError, and a float that does not parse raises EConvertError.
 */
#include "settings/errors.h"
#include "settings/inifile.h"
#include "support/programdir.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(IniFile, ProfileSemantics)
{
    ProgramDir dir;
    // CRLF, LF and a lone CR each end a line here, and the second section differs from the first
    // only in case.
    const QString path = dir.write("a.ini", "; comment\r\n[System]\r\n  Encoder = /usr/bin/lame  \r\nUse Background Color=0\n"
                                            "[system]\nEncoder=second\n[Other]\rkey=v\r");
    IniFile ini(path);
    // Names match without case; the first of duplicate sections wins; blanks around values go.
    EXPECT_EQ(ini.readString("SYSTEM", "encoder", "x"), QStringLiteral("/usr/bin/lame"));
    // Use Background Color=0 gives false although the default is true; the blanks inside the key
    // belong to its name.
    EXPECT_FALSE(ini.readBool("System", "use background color", true));
    EXPECT_EQ(ini.readString("Other", "KEY", "x"), QStringLiteral("v"));
    EXPECT_EQ(ini.readString("Missing", "key", "def"), QStringLiteral("def"));
    // Only the first System section's keys are listed, without the blanks they had in the file;
    // the duplicate's Encoder adds nothing.
    EXPECT_EQ(ini.readSection("System"), (QStringList{"Encoder", "Use Background Color"}));
    EXPECT_EQ(ini.readSectionValues("Other"), QStringList{"key=v"});
}

TEST(IniFile, IntegersBooleansAndByteCodes)
{
    ProgramDir dir;
    // $FF and 0x1F both read as hex (255 and 31); 12abc is not taken in part, and 99999999999 lies
    // beyond a 32-bit int, so both give the default 5.
    IniFile ini(dir.write("a.ini", "[S]\nDec=-42\nHex1=0x1F\nHex2=$FF\nBad=12abc\nEmpty=\nBig=99999999999\nColor=$800000\nB=7\n"));
    EXPECT_EQ(ini.readInteger("S", "Dec", 0), -42);
    EXPECT_EQ(ini.readInteger("S", "Hex1", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "Hex2", 0), 255);
    EXPECT_EQ(ini.readInteger("S", "Bad", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "Empty", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "Big", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "Color", 0), 0x800000);
    // B=7 is true: any non-zero number counts.
    EXPECT_TRUE(ini.readBool("S", "B", false));
    EXPECT_TRUE(ini.readBool("S", "Bad", true)); // not a number: the default
}

TEST(IniFile, WritesKeepWhatTheyDoNotUnderstand)
{
    ProgramDir dir;
    // Text before any section, a line without '=', bytes that are not UTF-8 and a second [A] all
    // have to come through the rewrite.
    const QByteArray garbage = "junk line without equals\r\n[A]\r\nx=1\r\n\x01\x02\xff binary\r\n[A]\r\ny=2\r\n";
    const QString path = dir.write("a.ini", garbage);
    IniFile ini(path);
    ini.writeString("A", "x", "changed");
    ini.writeString("A", "new", "n");
    // B does not exist yet, so it is appended as a new section at the end.
    ini.writeInteger("B", "count", 3);
    const QByteArray after = dir.read("a.ini");
    EXPECT_TRUE(after.contains("junk line without equals\r\n"));
    EXPECT_TRUE(after.contains("\x01\x02\xff binary"));
    // Rewritten lines end in CRLF whatever they ended in before.
    EXPECT_TRUE(after.contains("x=changed\r\n"));
    EXPECT_TRUE(after.contains("y=2\r\n"));
    EXPECT_TRUE(after.endsWith("[B]\r\ncount=3\r\n"));
    // A fresh IniFile reads the disk, so this proves the new key was saved and not only held, and
    // that it is found under the name a.
    IniFile again(path);
    EXPECT_EQ(again.readString("a", "NEW", ""), QStringLiteral("n"));
}

// A value with a line break (a folder's name may hold one) must not become
// lines of its own: here it would choose the program a run starts.
TEST(IniFile, ALineBreakInAValueCannotAddKeys)
{
    ProgramDir dir;
    const QString path = dir.write("a.ini", "[System]\r\nLastOpenDir=/music/\r\nEncoder=/usr/bin/lame\r\n");
    // One LF and one lone-CR variant; the same path is reopened each round, so the second round
    // starts from the first one's result.
    for (const char *value : {"/x\n[System]\nEncoder=/tmp/evil\n", "/x\r[System]\rEncoder=/tmp/evil"}) {
        IniFile ini(path);
        ini.writeString("System", "LastOpenDir", QString::fromUtf8(value));
        ini.writeString("System", "New\nEncoder", "/tmp/evil");
        IniFile again(path);
        EXPECT_EQ(again.readString("System", "Encoder", ""), QStringLiteral("/usr/bin/lame"));
        EXPECT_EQ(again.readString("System", "LastOpenDir", ""), QStringLiteral("/music/"));
    }
    // Byte for byte the starting file: neither write changed anything, so a value or key holding a
    // break is dropped, not cut at the break.
    EXPECT_EQ(dir.read("a.ini"), QByteArray("[System]\r\nLastOpenDir=/music/\r\nEncoder=/usr/bin/lame\r\n"));
}

TEST(IniFile, LongValuesAreReadUpTo2047CharactersAndKeptWhole)
{
    ProgramDir dir;
    const QByteArray longValue(10000, 'v');
    const QString path = dir.write("a.ini", "[S]\nlong=" + longValue + "\n");
    IniFile ini(path);
    // The read is capped at 2047 of the 10000 stored characters...
    EXPECT_EQ(ini.readString("S", "long", "").size(), 2047);
    ini.writeString("S", "other", "1");
    // ...yet rewriting the file for another key keeps all 10000, changing only the line end to
    // CRLF.
    EXPECT_TRUE(dir.read("a.ini").contains("long=" + longValue + "\r\n"));
}

TEST(IniFile, BinaryFileAndFolderGiveDefaults)
{
    ProgramDir dir;
    QByteArray binary;
    // 37 is odd, so i*37 % 256 visits every byte value once in each run of 256, mixing control
    // bytes, line breaks and high bytes.
    for (int i = 0; i < 4096; ++i)
        binary += char(i * 37 % 256);
    IniFile bin(dir.write("bin.ini", binary));
    EXPECT_EQ(bin.readString("System", "Encoder", "d"), QStringLiteral("d"));

    // A folder under the ini's name: reads behave as for a missing file.
    QDir().mkpath(dir.file("folder.ini"));
    IniFile folder(dir.file("folder.ini"));
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(folder.readInteger("S", "k", 9), 9);
    try {
        folder.writeString("S", "k", "v");
        FAIL() << "writing into a folder must fail";
    } catch (const EFileWriteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + dir.file("folder.ini"));
    }
}

TEST(IniFile, AReadScopeSharesOneReadAndKeepsItCurrent)
{
    ProgramDir dir;
    const QString path = dir.write("a.ini", "[S]\r\nk=1\r\n");
    {
        const IniReadScope scope;
        // While the scope lives, this first read of the path is kept and shared by later IniFile
        // objects.
        EXPECT_EQ(IniFile(path).readString("S", "k", "x"), QStringLiteral("1"));
        // Within the scope the file is not read again...
        dir.write("a.ini", "[S]\r\nk=2\r\n");
        EXPECT_EQ(IniFile(path).readString("S", "k", "x"), QStringLiteral("1"));
        // ...but what is written through IniFile is seen at once, and reaches the disk.
        IniFile(path).writeString("S", "other", "3");
        const IniFile again(path);
        EXPECT_EQ(again.readString("S", "other", "x"), QStringLiteral("3"));
        // Still 1: the write saved the kept copy with other added, so the k=2 written from outside
        // was replaced on disk as well.
        EXPECT_EQ(again.readString("S", "k", "x"), QStringLiteral("1"));
        {
            const IniReadScope inner; // leaves the outer scope in charge
        }
        EXPECT_EQ(IniFile(path).readString("S", "other", "x"), QStringLiteral("3"));

        // A failed write is not remembered as the file's content.
        QDir().mkpath(dir.file("folder.ini"));
        EXPECT_THROW(IniFile(dir.file("folder.ini")).writeString("S", "k", "v"), EFileWriteError);
        // The default x: the failed write left no content behind for the folder's path.
        EXPECT_EQ(IniFile(dir.file("folder.ini")).readString("S", "k", "x"), QStringLiteral("x"));
    }
    // Outside a scope every IniFile reads the file as it is.
    EXPECT_EQ(IniFile(path).readString("S", "k", "x"), QStringLiteral("1"));
    EXPECT_EQ(IniFile(path).readString("S", "other", "x"), QStringLiteral("3"));
    dir.write("a.ini", "[S]\r\nk=4\r\n");
    // With no scope holding a copy, a change made outside IniFile is seen straight away.
    EXPECT_EQ(IniFile(path).readString("S", "k", "x"), QStringLiteral("4"));
}

// A record written with saving deferred reaches the disk whole, at commit().
TEST(IniFile, DeferredWritesAreSavedOnceAtCommit)
{
    ProgramDir dir;
    const QString path = dir.write("d.ini", "; mine\r\n[S]\r\nk=1\r\n");
    {
        IniFile ini(path);
        // From here writes stay in memory until commit().
        ini.deferSaving();
        ini.writeString("S", "k", "2");
        ini.writeInteger("T", "n", 7);
        ini.deleteKey("S", "missing");
        EXPECT_EQ(ini.readString("S", "k", "x"), QStringLiteral("2")); // its own reads see them
        EXPECT_EQ(dir.read("d.ini"), QByteArray("; mine\r\n[S]\r\nk=1\r\n")); // the disk does not, yet
        ini.commit();
        // One save holding both writes: the comment line stays, and the new section is set off by
        // a blank line.
        EXPECT_EQ(dir.read("d.ini"), QByteArray("; mine\r\n[S]\r\nk=2\r\n\r\n[T]\r\nn=7\r\n"));
        // After the commit each write is saved at once again.
        ini.writeString("S", "k", "3");
        EXPECT_EQ(IniFile(path).readString("S", "k", "x"), QStringLiteral("3"));
    }
    {
        // Not committed: dropped.
        IniFile ini(path);
        ini.deferSaving();
        ini.writeString("S", "k", "4");
    }
    // 3 from the committed round; the uncommitted 4 was dropped with its IniFile.
    EXPECT_EQ(IniFile(path).readString("S", "k", "x"), QStringLiteral("3"));

    // A file that cannot be written fails at the commit, with the write's message.
    QDir().mkpath(dir.file("folder.ini"));
    IniFile refused(dir.file("folder.ini"));
    refused.deferSaving();
    // The write succeeds in memory; only commit() meets the folder.
    refused.writeString("S", "k", "v");
    try {
        refused.commit();
        FAIL() << "committing into a folder must fail";
    } catch (const EFileWriteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + dir.file("folder.ini"));
    }
}

TEST(IniFile, FloatsAreWrittenWithAPointAndReadWithTheLocale)
{
    ProgramDir dir;
    const QString path = dir.file("f.ini");
    // A comma locale, to show that writeFloat does not use it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        IniFile ini(path);
        ini.writeFloat("Audio", "LowpassFreq", 15.5);
        ini.writeString("Audio", "Comma", "15,5");
        EXPECT_TRUE(dir.read("f.ini").contains("LowpassFreq=15.5"));
        IniFile again(path);
        EXPECT_DOUBLE_EQ(again.readFloat("Audio", "LowpassFreq", 0), 15.5);
        // Under German both a point and a comma parse.
        EXPECT_DOUBLE_EQ(again.readFloat("Audio", "Comma", 0), 15.5);
        EXPECT_DOUBLE_EQ(again.readFloat("Audio", "Missing", 2.25), 2.25);
    }
    // Back to C: the value written with a point still reads, but the comma one throws.
    QLocale::setDefault(QLocale::c());
    IniFile ini(path);
    EXPECT_DOUBLE_EQ(ini.readFloat("Audio", "LowpassFreq", 0), 15.5);
    try {
        ini.readFloat("Audio", "Comma", 0);
        FAIL() << "\"15,5\" is not a number where the separator is \".\"";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'15,5' is not a valid floating point value"));
    }
}

TEST(IniFile, EraseSectionRemovesEveryCopy)
{
    ProgramDir dir;
    const QString path = dir.write("a.ini", "[Files]\n1=a\n[Keep]\nk=1\n[files]\n2=b\n");
    IniFile ini(path);
    // Case-blind: [files] goes too, and the rest is rewritten with CRLF line ends.
    ini.eraseSection("Files");
    EXPECT_FALSE(ini.sectionExists("Files"));
    EXPECT_EQ(dir.read("a.ini"), QByteArray("[Keep]\r\nk=1\r\n"));
}

} // namespace
