/*
 * Tests the command-line splitting and quoting helpers. Table-driven cases pin SplitArguments to
 * the Windows argument rules and SplitCommandLine to the separate rule for the program word.
 * Round-trip tests then check that QuoteArgument, BuildCommandLine and QuoteProgram produce text
 * that splits back into exactly the original words.
 */
#include "batch/commandline.h"

#include <gtest/gtest.h>

namespace {

// Pairs an input line with the words it must split into; an empty or all-blank line gives an empty
// list.
struct SplitCase {
    const char *line;
    QStringList expected;
};

// Cases from the documented behaviour of the Windows argument parser,
// including its odd handling of doubled quotes inside a quoted part.
TEST(CommandLine, SplitsArgumentsByWindowsRules)
{
    // Backslashes are literal unless they precede a quote. For the input a\\\"b, two of the three
    // backslashes become one, and the third escapes the quote, giving a\"b.
    const SplitCase cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  \ta\t b  ", {"a", "b"}},
        {R"("a b c" d e)", {"a b c", "d", "e"}},
        {R"("ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
        {R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
        {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"("" x)", {"", "x"}},
        {R"(a"b"" c d)", {"ab\"", "c", "d"}},
        {R"("""Call Me Ishmael""")", {"\"Call", "Me", "Ishmael\""}},
        {R"(""")", {"\""}},
        {R"(C:\dir\ "end\\")", {"C:\\dir\\", "end\\"}},
        {R"("unclosed quote)", {"unclosed quote"}},
        {"", {}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitArguments(QString::fromUtf8(c.line)), c.expected) << c.line;
}

// A leading quote ends the program at the next quote even without a blank after it. Otherwise the
// program runs to the first blank, and quotes or backslashes inside it stay literal.
TEST(CommandLine, FirstWordIsTheProgramWithoutBackslashRules)
{
    const SplitCase cases[] = {
        {R"(/usr/bin/lame -b 128 "in.wav")", {"/usr/bin/lame", "-b", "128", "in.wav"}},
        {R"("/opt/my tools/lame" --decode)", {"/opt/my tools/lame", "--decode"}},
        {R"(/odd\"name x)", {R"(/odd\"name)", "x"}},
        {R"("/a b"c d)", {"/a b", "c", "d"}},
        {R"(   prog)", {"prog"}},
        {"   ", {}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}

// Covers the quoting edge cases: empty and blank-only words, embedded and trailing backslashes,
// quotes, shell metacharacters, non-ASCII text and a newline.
QStringList HostileArguments()
{
    return {
        "plain",
        "with blank",
        "",
        " ",
        "tab\there",
        "\"",
        "\"quoted\"",
        "say \"hi\" now",
        "$(rm -rf ~)",
        "`id`",
        "a;b && c | d > e",
        "*.wav ?.mp3 [ab]",
        "-leading-dash",
        "--decode",
        "/music/-track.wav",
        "Björk – Jóga ♫ 日本.wav",
        "back\\slash",
        "trailing\\",
        "trailing\\\\",
        "\\\"",
        "\\\\\"\\\\",
        "'single'",
        "#hash %percent% !bang ~tilde",
        "new\nline",
        "\"\"\"",
    };
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged)
{
    const QStringList args = HostileArguments();
    for (const QString &arg : args)
        EXPECT_EQ(SplitArguments(QuoteArgument(arg)), QStringList{arg}) << arg.toStdString();
    QString joined;
    // Each word is followed by a blank, so the split must ignore the trailing one.
    for (const QString &arg : args)
        joined += QuoteArgument(arg) + u' ';
    EXPECT_EQ(SplitArguments(joined), args);
}

TEST(CommandLine, BuiltCommandLineSplitsIntoProgramAndArguments)
{
    const QStringList args = HostileArguments();
    // The backslash program checks that the program word is not escaped like an argument.
    for (const QString program : {"/usr/bin/lame", "/opt/my tools/lame", "lame", "/dir/with\\backslash"}) {
        const QString line = BuildCommandLine(program, args);
        EXPECT_EQ(SplitCommandLine(line), QStringList{program} + args) << line.toStdString();
    }
    EXPECT_EQ(QuoteProgram("/usr/bin/lame"), "/usr/bin/lame");
    EXPECT_EQ(QuoteProgram("/opt/my tools/lame"), "\"/opt/my tools/lame\"");
}

} // namespace
