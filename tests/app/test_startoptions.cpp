// The command line as a start reads it: what it asks for, and every way it
// can be misunderstood ending the start before anything runs.
#include "app/startoptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Prepends a program name so the list handed to ParseStartOptions begins the way a process's own
// arguments do; every argument a case gives is then read as an option or a path.
StartOptions parse(const QStringList &arguments)
{
    return ParseStartOptions(QStringList{QStringLiteral("kestrix")} + arguments);
}

} // namespace

// One command line using most flags: --batch alone sets both headless and closeWhenDone, the
// --overwrite value is lowercased ("YES" becomes "yes"), and the two trailing words that match no
// option land in paths in their given order.
TEST(StartOptions, WhatACommandLineAsksFor)
{
    const StartOptions o = parse({"--encode", "--batch", "--output-dir", "out", "--keep-tree", "--lame-options",
                                  "-V 2", "--jobs", "3", "--quiet", "--overwrite", "YES", "a.wav", "lib"});
    ASSERT_EQ(o.error, QString());
    EXPECT_TRUE(o.encode && o.headless && o.closeWhenDone && o.keepTree && o.quiet && o.lameOptionsGiven);
    EXPECT_EQ(o.outputDir, QStringLiteral("out"));
    EXPECT_EQ(o.lameOptions, QStringLiteral("-V 2"));
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.overwrite, QStringLiteral("yes"));
    EXPECT_EQ(o.paths, (QStringList{"a.wav", "lib"}));

    // A dry run is of an encode unless it says otherwise; empty LAME options
    // are given options (none at all for this run).
    const StartOptions dry = parse({"--dry-run", "--lame-options", "", "x"});
    ASSERT_EQ(dry.error, QString());
    EXPECT_TRUE(dry.encode && dry.dryRun && dry.lameOptionsGiven && dry.lameOptions.isEmpty());
    // A --decode given with --dry-run replaces the default encode rather than adding to it, so
    // this pair is not rejected as an encode and a decode together.
    EXPECT_TRUE(parse({"--dry-run", "--decode", "x"}).decode);
    EXPECT_FALSE(parse({"--dry-run", "--decode", "x"}).encode);

    // Both the --name=value form and the separate-word form are accepted, and --output-dir belongs
    // to a rip as well as to a conversion.
    const StartOptions rip = parse({"--cd-image=d.cue", "--rip=2-3", "--name-pattern", "%track%", "--output-dir=/r"});
    ASSERT_EQ(rip.error, QString());
    EXPECT_EQ(rip.cdImage, QStringLiteral("d.cue"));
    EXPECT_EQ(rip.rip, QStringLiteral("2-3"));
    EXPECT_EQ(rip.namePattern, QStringLiteral("%track%"));
    EXPECT_EQ(rip.outputDir, QStringLiteral("/r"));
}

// Each case checks only that the error contains the given phrase, so the wording around it may
// change. The list after the table shows what a window start may omit: --encode alone, bare paths,
// no arguments, a rip with --batch and --encode beside --rip all parse with no error.
TEST(StartOptions, ACommandLineThatCannotBeUnderstoodSaysWhy)
{
    const struct {
        QStringList arguments;
        const char *says;
    } cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"--encode", "--decode", "a.wav"}, "cannot be given together"},
        {{"--overwrite", "maybe", "--encode", "a.wav"}, "--overwrite takes ask, yes or skip"},
        {{"--rip-as", "ogg", "--rip", "all"}, "--rip-as takes wav, mp3 or flac"},
        {{"--rip", "0"}, "Invalid track list \"0\""},
        {{"--rip", "5-3"}, "Invalid track list \"5-3\""},
        {{"--rip", "3-"}, "Invalid track list \"3-\""},
        {{"--rip", "two"}, "Invalid track list \"two\""},
        {{"--rip", "all", "--read-offset", "6000"}, "--read-offset takes a number of samples"},
        {{"--rip", "all", "--read-offset", "six"}, "--read-offset takes a number of samples"},
        {{"--rip", "all", "--paranoia", "maybe"}, "--paranoia takes on or off"},
        {{"--rip=all", "--test-and-copy=yes"}, "--test-and-copy takes on or off"},
        {{"--jobs", "0", "--encode", "a.wav"}, "--jobs takes a number from 1 to 32"},
        {{"--jobs", "33", "--encode", "a.wav"}, "--jobs takes a number from 1 to 32"},
        {{"--jobs", "x", "--encode", "a.wav"}, "--jobs takes a number from 1 to 32"},
        {{"--rip"}, "Missing value after '--rip'"},
        // A headless start must name what it is to do.
        {{"--encode", "--batch"}, "--encode needs the files or folders"},
        {{"--decode", "--close-when-done"}, "--decode needs the files or folders"},
        {{"--batch"}, "--close-when-done needs something to do"},
        {{"--batch", "a.wav"}, "--close-when-done needs something to do"},
        {{"--batch", "--cd-image", "d.cue"}, "--close-when-done needs something to do"},
        {{"--dry-run"}, "--dry-run needs the files"},
        {{"--dry-run", "--rip", "all"}, "cannot be given with --rip"},
        // A run's options without the run.
        {{"--output-dir", "o", "a.wav"}, "--output-dir is for a run"},
        {{"--keep-tree", "a.wav"}, "--keep-tree is for a conversion"},
        {{"--jobs", "2", "--rip", "all"}, "--jobs is for a conversion"},
        {{"--lame-options", "-V2", "--decode", "a.mp3"}, "--lame-options is for an encode run"},
        {{"--lame-options", "-V2", "a.wav"}, "--lame-options is for an encode run"},
        {{"--name-pattern", "%track%", "--encode", "a.wav"}, "--name-pattern names the files of a rip"},
        {{"--name-pattern", " ", "--rip", "all"}, "--name-pattern needs a pattern"},
        {{"--output-dir", "", "--encode", "a.wav"}, "--output-dir needs a folder"},
    };
    // On a failure, the message prints the arguments joined by spaces and the error actually
    // produced, since the table itself has no case names.
    for (const auto &c : cases) {
        const StartOptions o = parse(c.arguments);
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.says)))
            << c.arguments.join(u' ').toStdString() << " -> " << o.error.toStdString();
    }
    // What a window start may leave out: its --encode converts the list.
    for (const QStringList &fine : {QStringList{"--encode"}, QStringList{"a.wav", "b"}, QStringList{},
                                    QStringList{"--rip", "all", "--batch"}, QStringList{"--encode", "--rip", "2"}})
        EXPECT_EQ(parse(fine).error, QString()) << fine.join(u' ').toStdString();
}

// Parsing never looks at the disk: every case here parses cleanly, and only CheckStartPaths, given
// the temporary folder as its base, resolves the relative names against it and reports what is
// missing.
TEST(StartOptions, NamedPathsMustExist)
{
    QTemporaryDir tmp;
    // A folder "lib" and an empty "a.wav" are made so that both exist. Only "a.wav" exists as a
    // file; "lib" is accepted as a path to convert but refused as a disc image.
    QDir(tmp.path()).mkdir("lib");
    QFile f(tmp.filePath("a.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QStringList arguments;
        const char *says; // empty: fine
    } cases[] = {
        {{"--encode", "a.wav", "lib"}, ""},
        {{"--encode", tmp.filePath("a.wav")}, ""},
        {{"--encode", "a.wav", "gone.wav"}, "\"gone.wav\" does not exist"},
        {{"gone"}, "\"gone\" does not exist"},
        {{"--cd-image", "lib", "--rip", "all"}, "The disc image \"lib\" does not exist"},
        {{"--cd-image", "none.cue"}, "The disc image \"none.cue\" does not exist"},
    };
    for (const auto &c : cases) {
        const StartOptions o = parse(c.arguments);
        ASSERT_EQ(o.error, QString()) << c.arguments.join(u' ').toStdString();
        const QString problem = CheckStartPaths(o, tmp.path());
        // An empty expected phrase means no problem is expected. Because any string contains the
        // empty string, the contains check that follows always holds for those cases, and this
        // comparison carries them.
        EXPECT_EQ(problem.isEmpty(), !*c.says) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
    }
}
