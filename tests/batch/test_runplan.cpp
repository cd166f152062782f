// What a run takes and what it would do with each file, decided before it
// starts: the files behind the names given, the outputs they would get,
// clashes, and the encoder's verdict on options given for one run.
#include "batch/batchchecks.h"
#include "batch/encodercommand.h"
#include "batch/infofile.h"
#include "batch/namedfiles.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "support/programdir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// A folder is read with its sub-folders, accepted types only, each file with
// the folder named as its base; a file named on its own has none; a file
// reached twice is taken once; a named file the program does not convert,
// or one that is not there, is refused with why.
TEST(NamedFiles, ExactlyTheFilesNamedAndTheFilesInTheFoldersNamed)
{
    ProgramDir program;
    LoadInfoFile(AppPaths::infoFile());
    const QString lib = program.path() + S("/lib/");
    touch(lib + S("rock/x/Track 1.wav"));
    touch(lib + S("rock/y/Track 1.wav"));
    touch(lib + S("cover.jpg"));
    touch(lib + S("a.mp3"));
    touch(program.path() + S("/loose.aiff"));
    touch(program.path() + S("/notes.txt"));
    const NamedFiles named = CollectNamedFiles(
        {lib, program.path() + S("/loose.aiff"), lib + S("rock/x/Track 1.wav"), program.path() + S("/notes.txt"),
         program.path() + S("/gone.wav")},
        GlobalVars.InputFileTypes);
    QStringList paths, bases;
    for (const BatchFile &f : named.files) {
        paths << f.path();
        bases << f.base;
    }
    EXPECT_EQ(paths, (QStringList{lib + S("a.mp3"), lib + S("rock/x/Track 1.wav"), lib + S("rock/y/Track 1.wav"),
                                  program.path() + S("/loose.aiff")}));
    EXPECT_EQ(bases, (QStringList{lib, lib, lib, QString()}));
    ASSERT_EQ(named.refused.size(), 2);
    EXPECT_EQ(named.refused.at(0).path, program.path() + S("/notes.txt"));
    EXPECT_TRUE(named.refused.at(0).reason.contains(S("not a type of file")));
    EXPECT_TRUE(named.refused.at(1).reason.contains(S("does not exist")));
    EXPECT_TRUE(named.refused.at(0).error && named.refused.at(1).error);

    // Asked to stop, it stops.
    EXPECT_TRUE(CollectNamedFiles({lib}, GlobalVars.InputFileTypes, [] { return true; }).files.isEmpty());
}

// One line per file, in order: what a run would do, and nothing is written.
TEST(RunPlan, ADryRunSaysWhatEachFileWouldComeTo)
{
    ProgramDir program;
    const QString src = program.path() + S("/src/");
    touch(src + S("done.mp3"), "old");
    const QString out = program.path() + S("/out/");
    const QList<BatchFile> files = {
        {src, S("new.wav"), 1},
        {src, S("done.wav"), 1},
        {src, S("done.mp3"), 1},
        {src + S("b/"), S("new.wav"), 1, src},
    };
    const struct {
        const char *name;
        OutputPlacement placement;
        OverwritePolicy policy;
        QStringList lines;
    } cases[] = {
        {"beside the sources", {}, OverwritePolicy::Skip,
         {src + S("new.wav -> ") + src + S("new.mp3: convert"),
          src + S("done.wav -> ") + src + S("done.mp3: skip: exists"),
          src + S("done.mp3 -> ") + src + S("done.mp3: skip: not this run's kind"),
          src + S("b/new.wav -> ") + src + S("b/new.mp3: convert")}},
        {"replacing", {}, OverwritePolicy::Yes,
         {src + S("new.wav -> ") + src + S("new.mp3: convert"),
          src + S("done.wav -> ") + src + S("done.mp3: convert: replaces the existing output"),
          src + S("done.mp3 -> ") + src + S("done.mp3: skip: not this run's kind"),
          src + S("b/new.wav -> ") + src + S("b/new.mp3: convert")}},
        {"one flat folder", {out, false}, OverwritePolicy::Skip,
         {src + S("new.wav -> ") + out + S("new.mp3: convert"),
          src + S("done.wav -> ") + out + S("done.mp3: convert"),
          src + S("done.mp3 -> ") + out + S("done.mp3: skip: not this run's kind"),
          src + S("b/new.wav -> ") + out + S("new.mp3: clash: same output as line 1")}},
        {"the tree kept", {out, true}, OverwritePolicy::Skip,
         {src + S("new.wav -> ") + out + S("new.mp3: convert"),
          src + S("done.wav -> ") + out + S("done.mp3: convert"),
          src + S("done.mp3 -> ") + out + S("done.mp3: skip: not this run's kind"),
          src + S("b/new.wav -> ") + out + S("b/new.mp3: convert")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DryRunLines(files, false, c.placement, c.policy), c.lines);
    }
    EXPECT_FALSE(QFileInfo::exists(out)) << "a dry run makes nothing";

    // A decode takes MP3s only.
    const QList<BatchFile> decode = {{src, S("done.mp3"), 1}, {src, S("x.WAV"), 1}};
    EXPECT_EQ(DryRunLines(decode, true, {}, OverwritePolicy::Skip),
              (QStringList{src + S("done.mp3 -> ") + src + S("done.wav: convert"),
                           src + S("x.WAV -> ") + src + S("x.wav: skip: not this run's kind")}));
}

// Options given for one run are tried with the real encoder first: what it
// refuses fails the run before any file, in the encoder's own words.
TEST(RunPlan, TheEncoderSaysWhetherItTakesTheOptions)
{
    const QString lame = QStandardPaths::findExecutable(S("lame"));
    ASSERT_FALSE(lame.isEmpty()) << "the tests need the real encoder";
    const struct {
        QString options;
        const char *refusal; // empty: taken
    } cases[] = {
        {S(" -b 128 -m j"), ""},
        {S(" -V 2 --vbr-new --tt \"a title\""), ""},
        {S(" --bogus"), "unrecognized option --bogus"},
        {S(" -m x"), "-m mode must be"},
    };
    for (const auto &c : cases) {
        const QString refusal = CheckEncoderOptions(lame, c.options);
        EXPECT_EQ(refusal.isEmpty(), !*c.refusal) << c.options.toStdString() << ": " << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(S(c.refusal))) << refusal.toStdString();
    }
    EXPECT_FALSE(CheckEncoderOptions(S("/nowhere/lame"), S(" -b 128")).isEmpty());
}
