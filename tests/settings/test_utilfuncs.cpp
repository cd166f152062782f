/*
 * Tests the settings helpers: number parsing and formatting, removing empty files, the nesting
 * busy-cursor counter, and line-based text files. Two tests change process-wide state, the default
 * QLocale and the busy-cursor hooks, and put it back before they end. File tests work below a
 * ProgramDir, which gives out the paths and reads bytes back.
 */
#include "settings/errors.h"
#include "settings/utilfuncs.h"
#include "support/programdir.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ParseFloatDef, ReadsDecimalNumbersOnly)
{
    struct Case {
        const char *text;
        double expected;
    };
    // A text that is not one plain decimal number gives the default -1. Spaces around the number,
    // one sign and an exponent are allowed; hex, a doubled sign, a second point, a bare exponent
    // and a comma here are not.
    const Case cases[] = {
        {"15.5", 15.5}, {"  -2", -2}, {"+3.25", 3.25}, {"1e3", 1000}, {"2.5E-1", 0.25}, {".5", 0.5}, {"7 ", 7},
        {"", -1}, {"   ", -1}, {"abc", -1}, {"1.2.3", -1}, {"1e", -1}, {"--1", -1}, {"0x10", -1}, {"15,5", -1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ParseFloatDef(QString::fromUtf8(c.text), -1), c.expected) << c.text;
}

TEST(ParseFloatDef, AcceptsTheLocaleSeparatorAndThePoint)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(ParseFloatDef("15,5", -1), 15.5);
    EXPECT_DOUBLE_EQ(ParseFloatDef("15.5", -1), 15.5);
    EXPECT_EQ(FormatFloatLocale(22.05), QStringLiteral("22,05"));
    // EXPECT failures do not end the test, so this reset always runs and later tests see the C
    // locale again.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatFloatLocale(22.05), QStringLiteral("22.05"));
}

TEST(FormatFloatGeneral, ShortestForm)
{
    EXPECT_EQ(FormatFloatGeneral(16), QStringLiteral("16"));
    EXPECT_EQ(FormatFloatGeneral(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(FormatFloatGeneral(15.75), QStringLiteral("15.75"));
    EXPECT_EQ(FormatFloatGeneral(0), QStringLiteral("0"));
}

TEST(DeleteFileIfEmpty, OnlyEmptyFiles)
{
    ProgramDir dir;
    const QString empty = dir.write("empty.mp3", "");
    const QString full = dir.write("full.mp3", "x");
    EXPECT_TRUE(DeleteFileIfEmpty(empty));
    EXPECT_FALSE(QFile::exists(empty));
    EXPECT_FALSE(DeleteFileIfEmpty(full));
    EXPECT_TRUE(QFile::exists(full));
    EXPECT_FALSE(DeleteFileIfEmpty(dir.file("missing.mp3")));
    EXPECT_FALSE(DeleteFileIfEmpty(dir.path()));
}

TEST(BusyCursor, NestsAndRestoresOnce)
{
    int shows = 0, restores = 0;
    // Both hooks capture these locals by reference, so they are reset to null at the end, before
    // the locals go out of scope.
    SetBusyCursorHooks([&] { ++shows; }, [&] { ++restores; });
    EndBusyCursor(); // at 0: nothing
    EXPECT_EQ(restores, 0);
    BeginBusyCursor();
    BeginBusyCursor();
    EndBusyCursor();
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(BusyCursorDepth(), 1);
    EndBusyCursor();
    EXPECT_EQ(restores, 1);
    // The show hook runs on each Begin, twice here. Restore runs once, only when the depth drops
    // back to 0.
    EXPECT_EQ(shows, 2);
    SetBusyCursorHooks(nullptr, nullptr);
}

TEST(TextLines, ReadAnyLineEndWriteCrLf)
{
    ProgramDir dir;
    const QString path = dir.write("l.txt", "a\r\nb\nc\rd");
    EXPECT_EQ(ReadTextLines(path), (QStringList{"a", "b", "c", "d"}));
    // Lines are written as UTF-8 with CRLF after each one, the last included.
    WriteTextLines(path, {"x", "ü"});
    EXPECT_EQ(dir.read("l.txt"), QByteArray("x\r\n\xc3\xbc\r\n"));
    WriteTextLines(path, {});
    EXPECT_TRUE(dir.read("l.txt").isEmpty());
    EXPECT_THROW(ReadTextLines(dir.file("missing")), EFileReadError);
    EXPECT_THROW(WriteTextLines(dir.path(), {"x"}), EFileWriteError);
}

// A log line quoting a file name with a line break stays one line, with the
// break shown.
TEST(TextLines, ALineBreakInsideALineIsWrittenVisibly)
{
    ProgramDir dir;
    const QString path = dir.file("kestrix.log");
    WriteTextLines(path, {"Encoding /m/a\nb.wav", "x\r\ny", "end\r", "plain"});
    // Each CR and each LF inside an entry becomes its own three-byte symbol, so "x\r\ny" keeps two
    // visible marks. Only the CRLF added after each entry separates lines.
    EXPECT_EQ(dir.read("kestrix.log"), QByteArray("Encoding /m/a\xe2\x90\x8a" "b.wav\r\n"
                                                  "x\xe2\x90\x8d\xe2\x90\x8ay\r\n"
                                                  "end\xe2\x90\x8d\r\n"
                                                  "plain\r\n"));
    const QStringList back = ReadTextLines(path);
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[0], QString::fromUtf8("Encoding /m/a\u240Ab.wav"));
    EXPECT_EQ(back[3], QStringLiteral("plain"));
}

} // namespace
