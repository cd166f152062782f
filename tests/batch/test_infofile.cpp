/*
 * Tests the reader and the matcher that decide which encoder lines are expected. DecodeHexEscapes
 * turns "#" plus two hexadecimal digits into one character. LoadInfoFile fills the global message
 * lists, their parallel length lists and the input-type list from an INI-style file.
 * IsExpectedMessage then checks a line against those lists by prefix.
 */
#include "batch/infofile.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/utilfuncs.h"
#include "support/programdir.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char *text;
    QString expected;
};

TEST(DecodeHexEscapes, Table)
{
    // "##20" traces as follows: the first "#" meets "#2", which is not a number, so "#", "#" and
    // "2" become one blank and "0" stays as it is. "x#4" yields the character with code 4.
    const EscapeCase cases[] = {
        {"plain text", QStringLiteral("plain text")},
        {"", QString()},
        {"#20#20#20word", QStringLiteral("   word")},
        {"word#20", QStringLiteral("word ")},
        {"#41#62c", QStringLiteral("Abc")},
        {"#4a#4A", QStringLiteral("JJ")},
        {"#23", QStringLiteral("#")},
        // Not a hexadecimal number: the "#" and both characters become one blank.
        {"a#zzb", QStringLiteral("a b")},
        {"a#4gb", QStringLiteral("a b")},
        {"a#g4b", QStringLiteral("a b")},
        {"a# 1b", QStringLiteral("a b")},
        // At the very end nothing follows the "#".
        {"end#", QStringLiteral("end ")},
        {"#", QStringLiteral(" ")},
        // One character left is still read as a number when it is one.
        {"x#4", QString(QStringLiteral("x") + QChar(4))},
        {"x#z", QStringLiteral("x ")},
        // The decoded text is not scanned again.
        {"#2341", QStringLiteral("#41")},
        {"##20", QStringLiteral(" 0")},
    };
    for (const EscapeCase &c : cases)
        EXPECT_EQ(DecodeHexEscapes(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// One load case: its name for the trace, the file's bytes, and the encode, decode and type lists
// expected afterwards.
struct LoadCase {
    const char *name;
    QByteArray file;
    QStringList encode;
    QStringList decode;
    QStringList types;
};

// Builds the length list the loader is expected to keep beside each message list: one entry per
// message, its character count.
QList<qint32> lengthsOf(const QStringList &messages)
{
    QList<qint32> lengths;
    for (const QString &m : messages)
        lengths << qint32(m.size());
    return lengths;
}

TEST(LoadInfoFile, Table)
{
    // The first case uses CRLF line ends and the rest LF, so both kinds of line end are read.
    const LoadCase cases[] = {
        {"keys after a gap are never read",
         "[EncodeInfoMsgs]\r\n1=one\r\n2=two\r\n4=four\r\n5=five\r\n",
         {QStringLiteral("one"), QStringLiteral("two")}, {}, {}},
        {"keys are read by number, not by position",
         "[EncodeInfoMsgs]\n2=second\n1=first\n3=third\n",
         {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}, {}, {}},
        {"no key 1 gives an empty list", "[EncodeInfoMsgs]\n2=two\n", {}, {}, {}},
        {"blanks around values are dropped, escapes keep them",
         "[EncodeInfoMsgs]\n1=   padded   \n2=#20#20#20word\n3=tail#20\n[DecodeInfoMsgs]\n1=a#zzb\n2=end#\n",
         {QStringLiteral("padded"), QStringLiteral("   word"), QStringLiteral("tail ")},
         {QStringLiteral("a b"), QStringLiteral("end ")}, {}},
        {"an empty value is an empty message", "[DecodeInfoMsgs]\n1=\n2=x\n", {},
         {QString(), QStringLiteral("x")}, {}},
        {"the decoded value <none> ends the list like a missing key",
         "[EncodeInfoMsgs]\n1=a\n2=#3cnone>\n3=c\n", {QStringLiteral("a")}, {}, {}},
        {"an empty decode section gives empty lists",
         "[EncodeInfoMsgs]\n1=LAME\n[DecodeInfoMsgs]\n[InputFileTypes]\nWave=*.wav\n",
         {QStringLiteral("LAME")}, {}, {QStringLiteral("Wave=*.wav")}},
        {"input types keep their file order, comments and blank lines are skipped",
         "[InputFileTypes]\n; comment=not a type\nZeta files=*.zz\n\nAlpha files (*.a, *.b)=*.a;*.b\n",
         {}, {}, {QStringLiteral("Zeta files=*.zz"), QStringLiteral("Alpha files (*.a, *.b)=*.a;*.b")}},
        {"section names ignore case, comments inside a list are skipped",
         "[encodeinfomsgs]\n; 1=commented\n1=x\n", {QStringLiteral("x")}, {}, {}},
        {"an empty file gives empty lists", "", {}, {}, {}},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramDir dir;
        const QString path = dir.write(QStringLiteral("kestrix.dat"), c.file);
        // Stale lists from an earlier load must not survive.
        GlobalVars.EncodeInfoMsgs = {QStringLiteral("stale")};
        GlobalVars.EncodeInfoLengths = {5};
        GlobalVars.DecodeInfoMsgs = {QStringLiteral("stale")};
        GlobalVars.DecodeInfoLengths = {5};
        GlobalVars.InputFileTypes = {QStringLiteral("stale=*.x")};
        // Every list is replaced, even by an empty one when its section is absent or empty, as the
        // empty-file case shows.
        LoadInfoFile(path);
        EXPECT_EQ(GlobalVars.EncodeInfoMsgs, c.encode);
        EXPECT_EQ(GlobalVars.EncodeInfoLengths, lengthsOf(c.encode));
        EXPECT_EQ(GlobalVars.DecodeInfoMsgs, c.decode);
        EXPECT_EQ(GlobalVars.DecodeInfoLengths, lengthsOf(c.decode));
        EXPECT_EQ(GlobalVars.InputFileTypes, c.types);
    }
}

// A file of 200,000 keys, written out of order and with a second copy of a
// section, reads as a small one does. (How fast is bench_infofile's matter.)
TEST(LoadInfoFile, TwoHundredThousandKeys)
{
    // Keys counts one section: 100,000 encode keys and nearly as many decode keys make up the
    // 200,000 of the name.
    constexpr int Keys = 100000;
    QByteArray file = "[EncodeInfoMsgs]\r\n";
    // Encode keys are written from 100000 down to 1, so reading by number has to reorder every one
    // of them.
    for (int n = Keys; n >= 1; --n)
        file += QByteArray::number(n) + "=encode " + QByteArray::number(n) + "\r\n";
    file += "[DecodeInfoMsgs]\r\n";
    for (int n = 1; n <= Keys; ++n)
        if (n != Keys - 1) // a gap: the last key is never read
            file += QByteArray::number(n) + "=decode#20" + QByteArray::number(n) + "\r\n";
    // A second, lower-case encode section: key 1 keeps its value from the first copy, as the check
    // on first() shows, and the list keeps its size.
    file += "[encodeinfomsgs]\r\n1=from the second copy\r\n[InputFileTypes]\r\nWave=*.wav\r\n";
    ProgramDir dir;
    LoadInfoFile(dir.write(QStringLiteral("kestrix.dat"), file));
    ASSERT_EQ(GlobalVars.EncodeInfoMsgs.size(), Keys);
    EXPECT_EQ(GlobalVars.EncodeInfoMsgs.first(), QStringLiteral("encode 1"));
    EXPECT_EQ(GlobalVars.EncodeInfoMsgs.last(), QStringLiteral("encode 100000"));
    // Key 99999 is never written, so reading stops at 99998 and key 100000 is lost as well: Keys -
    // 2 entries.
    ASSERT_EQ(GlobalVars.DecodeInfoMsgs.size(), Keys - 2);
    EXPECT_EQ(GlobalVars.DecodeInfoMsgs.last(), QStringLiteral("decode 99998"));
    // "decode#2099998" decodes to "decode 99998", twelve characters.
    EXPECT_EQ(GlobalVars.DecodeInfoLengths.last(), 12);
    EXPECT_EQ(GlobalVars.InputFileTypes, QStringList({QStringLiteral("Wave=*.wav")}));
}

struct MatchCase {
    const char *line;
    QStringList messages;
    bool expected;
};

TEST(IsExpectedMessage, Table)
{
    const QStringList lame = {QStringLiteral("LAME 3."), QStringLiteral("Resampling:  input")};
    // A line matches when it starts with some message, compared case-sensitively over the
    // message's length. A line shorter than the message cannot match, and an empty list matches
    // nothing.
    const MatchCase cases[] = {
        {"LAME 3.100 64bits (http://lame.sf.net)", lame, true},
        {"LAME 3.", lame, true},
        {"LAME 3", lame, false},            // shorter than the message
        {"lame 3.100", lame, false},        // case counts
        {" LAME 3.100", lame, false},       // a prefix, not a substring
        {"Resampling:  input 44.1 kHz  output 8 kHz", lame, true},
        {"Resampling: input 44.1 kHz", lame, false},
        {"Can't init infile 'x.wav'", lame, false},
        {"anything", {}, false},
        {"", {QStringLiteral("x")}, false},
        // An empty message matches every line, also alongside others.
        {"anything at all", {QStringLiteral("x"), QString()}, true},
        {"", {QString()}, true},
        {"   word and more", {QStringLiteral("   word")}, true},
        {"word", {QStringLiteral("   word")}, false},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(IsExpectedMessage(QString::fromLatin1(c.line), c.messages, lengthsOf(c.messages)), c.expected)
            << '"' << c.line << "\" against " << c.messages.join(u'|').toStdString();
}

// The shipped file loads through the program's own path and lists the three input types.
TEST(LoadInfoFile, ShippedFile)
{
    ProgramDir dir;
    // The file is found through AppPaths, the same path lookup the program uses, not through a
    // path the test builds.
    ASSERT_TRUE(QFileInfo::exists(AppPaths::infoFile()));
    LoadInfoFile(AppPaths::infoFile());
    EXPECT_FALSE(GlobalVars.EncodeInfoMsgs.isEmpty());
    EXPECT_FALSE(GlobalVars.DecodeInfoMsgs.isEmpty());
    for (const QString &m : GlobalVars.EncodeInfoMsgs + GlobalVars.DecodeInfoMsgs) {
        // An empty message would accept every line, errors included.
        EXPECT_FALSE(m.trimmed().isEmpty());
        // A "#" left after loading would mean an escape was not turned into a character.
        EXPECT_FALSE(m.contains(u'#')) << m.toStdString();
    }
    const QString types = GlobalVars.InputFileTypes.join(u'\n');
    for (const char *mask : {"*.wav", "*.aif", "*.aiff", "*.mp3"})
        EXPECT_TRUE(types.contains(QLatin1String(mask))) << mask;
    // Exactly four type entries, the first being the combined "Audio-Files=" filter.
    EXPECT_EQ(GlobalVars.InputFileTypes.size(), 4);
    EXPECT_TRUE(GlobalVars.InputFileTypes.first().startsWith(QLatin1String("Audio-Files=")));
}

} // namespace
