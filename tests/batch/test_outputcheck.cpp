/*
 * Exercises the batch encoder's safeguards with GoogleTest. Input files are checked, and their
 * lengths are held to their headers. Encoder settings resolve to a program path and never to a
 * shell command. Temporary outputs sit hidden beside their target and are then committed or
 * discarded. MP3 and WAV outputs are verified against the source's frame count. Each test works in
 * the fixture's fresh QTemporaryDir and builds inputs with the tone and sox helpers or from raw
 * bytes. Several tests run the real lame encoder, by name or at /usr/bin/lame. Most checks compare
 * a returned message with an expected fragment, where an empty message means no problem.
 */
#include "batch/audiofilecheck.h"
#include "batch/commandline.h"
#include "batch/encodercommand.h"
#include "platform/mp3check.h"
#include "settings/encoderlocation.h"
#include "settings/partfile.h"
#include "support/lamefixtures.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this overload for QString values, so failure messages show the text in quotes
// instead of raw object bytes.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros can only be used in functions
// returning void. The path is returned so that a call can be nested in the code that uses the
// file. An empty byte array leaves an empty file.
QString Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file look
// the same to callers.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Draws from the unseeded global generator, so the bytes differ from run to run. The cases using
// them expect a rejection that does not depend on any particular content.
QByteArray RandomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Each test gets its own QTemporaryDir, which is removed with the fixture. As a result, files
// named alike in different tests never collide.
class OutputCheck : public ::testing::Test {
protected:
    // Joins a bare name onto the temporary folder; the file need not exist.
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Each listed file is handed to CheckInputFile. The result's error must be empty, or else contain
// the listed reason, and the channel count and frame count must match.
TEST_F(OutputCheck, InputFilesAreCheckedBeforeTheEncoderRuns)
{
    // With no channel or rate given, the helper's tone is taken to be stereo at 44100 Hz, as the
    // case table expects: 1.0 s gives 44100 frames.
    ASSERT_TRUE(MakeTone(path(QStringLiteral("stereo.wav")), 1.0));
    // 0.5 s at 22050 Hz gives the 11025 frames the table expects.
    ASSERT_TRUE(MakeTone(path(QStringLiteral("mono.aiff")), 0.5, 1, 22050));
    ASSERT_TRUE(MakeTone(path(QStringLiteral("mono.aif")), 0.5, 1));
    ASSERT_TRUE(MakeTone(path(QStringLiteral("six.wav")), 0.5, 6));
    // 32-bit floating-point samples with a valid header give a well-formed WAV that must still be
    // refused as "not PCM".
    ASSERT_TRUE(RunSox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                        QStringLiteral("2"), QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"),
                        QStringLiteral("32"), path(QStringLiteral("float.wav")), QStringLiteral("synth"),
                        QStringLiteral("0.5"), QStringLiteral("sine"), QStringLiteral("440")}));
    Write(path(QStringLiteral("empty.wav")), {});
    Write(path(QStringLiteral("text.wav")), "this is not sound at all, just some words\n");
    Write(path(QStringLiteral("random.aiff")), RandomBytes(5000));
    // Bytes 40 to 43 of a canonical 44-byte WAV header are the data chunk's size. Zeroing them
    // keeps the format, with its 2 channels, but says no sound follows.
    QByteArray headerOnly = Read(path(QStringLiteral("stereo.wav"))).left(44);
    headerOnly[40] = headerOnly[41] = headerOnly[42] = headerOnly[43] = 0;
    Write(path(QStringLiteral("headeronly.wav")), headerOnly);
    // Random bytes under an .mp3 name are accepted here with 0 channels and 0 frames, so this
    // check does not parse MP3 content.
    Write(path(QStringLiteral("song.mp3")), RandomBytes(100));
    Write(path(QStringLiteral("empty.mp3")), {});
    // A folder that carries a sound file's name must be refused as "not a file".
    QDir(dir.path()).mkdir(QStringLiteral("folder.wav"));

    struct Case {
        const char *name;
        // A frame count of -1 means the count is not compared, which is used for refused files.
        const char *reason; // nullptr: accepted
        int channels;
        qint64 frames;
    };
    const Case cases[] = {
        {"stereo.wav", nullptr, 2, 44100},
        {"mono.aiff", nullptr, 1, 11025},
        {"mono.aif", nullptr, 1, 22050},
        {"song.mp3", nullptr, 0, 0},
        {"six.wav", "6 channels", 6, -1},
        {"float.wav", "not PCM", 2, -1},
        {"empty.wav", "empty", 0, -1},
        {"text.wav", "not a WAV", 0, -1},
        {"random.aiff", "not an AIFF", 0, -1},
        {"headeronly.wav", "no sound data", 2, -1},
        {"empty.mp3", "empty", 0, -1},
        {"missing.wav", "does not exist", 0, -1},
        {"folder.wav", "not a file", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AudioInputInfo info = CheckInputFile(path(QString::fromUtf8(c.name)));
        if (!c.reason) {
            EXPECT_TRUE(info.ok()) << info.error.toStdString();
        } else {
            // Only a fragment of the message is required, so wording around it may change without
            // breaking the case.
            EXPECT_TRUE(info.error.contains(QString::fromUtf8(c.reason))) << info.error.toStdString();
        }
        EXPECT_EQ(info.channels, c.channels);
        if (c.frames >= 0) {
            EXPECT_EQ(info.frames, c.frames);
        }
    }
}

// Each argument must survive quoting and splitting on its own. Joined with leading blanks into one
// line, the whole list must also come back in order. The list covers embedded quotes, trailing
// backslashes, shell characters, a leading "-b", non-Latin text and an empty argument.
TEST_F(OutputCheck, QuotedArgumentsSplitBackExactly)
{
    const QStringList arguments = {
        QStringLiteral("/music/plain.wav"),
        QStringLiteral("/music/with blanks/and  two.wav"),
        QStringLiteral("/music/say \"hi\".wav"),
        QStringLiteral("/music/back\\slash\\\"quote.wav"),
        QStringLiteral("/music/trailing backslash\\"),
        QStringLiteral("/music/trailing two\\\\"),
        QStringLiteral("/music/$(rm -rf ~) `id`; *.wav"),
        QStringLiteral("/music/-b 320.wav"),
        QStringLiteral("/music/Müßiggang – 夜.wav"),
        QStringLiteral(""),
    };
    QString line;
    for (const QString &a : arguments) {
        EXPECT_EQ(SplitArguments(QuoteArgument(a)), QStringList{a}) << a.toStdString();
        // A leading blank comes before the first argument, so the split must also skip blanks at
        // the start.
        line += QLatin1Char(' ') + QuoteArgument(a);
    }
    EXPECT_EQ(SplitArguments(line), arguments);
    // Runs of blanks separate arguments, and a quoted pair keeps its blank inside one argument.
    EXPECT_EQ(SplitArguments(QStringLiteral(" -b 128 -m j --tc \"a b\"")),
              QStringList({QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-m"), QStringLiteral("j"),
                           QStringLiteral("--tc"), QStringLiteral("a b")}));
}

// The encoder setting names a program, never a command, and a relative one
// is never found in the folder the program was started in: a "lame" put
// there by someone else must not run.
TEST_F(OutputCheck, EncoderPathResolution)
{
    // "app" plays the program's own folder, "bin" is a folder on the search path, and "here"
    // becomes the current folder, holding a lame and an other that must never be chosen.
    const QString app = path(QStringLiteral("app"));
    const QString bin = path(QStringLiteral("bin"));
    const QString here = path(QStringLiteral("here"));
    for (const QString &folder : {app, bin, here, path(QStringLiteral("empty"))})
        ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &program : {app + QStringLiteral("/mine"), bin + QStringLiteral("/lame"),
                                   here + QStringLiteral("/lame"), here + QStringLiteral("/other")}) {
        Write(program, "#!/bin/sh\n");
        // The owner execute bit is added so these scripts count as programs wherever a search
        // requires that.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    // The current folder is process-wide, so it is restored after the table for the code that
    // follows.
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here));
    const QString lost = QStringLiteral("couldn't be found");
    const QString relative = QStringLiteral("is a relative path");
    const QString command = QStringLiteral("is a command, not a program's path");
    // Each row gives a setting, a colon-separated search path, the expected program and a message
    // fragment. An empty program means nothing may run, and an empty problem means none is
    // expected.
    const struct {
        const char *setting;
        QString searchPath;
        QString program;
        QString problem;
    } cases[] = {
        {"lame", bin, bin + QStringLiteral("/lame"), {}},
        {"lame", QStringLiteral("relative:") + bin, bin + QStringLiteral("/lame"), {}},
        // Empty entries, "." and relative ones would mean the current folder.
        {"lame", QStringLiteral(":.:here:") + path(QStringLiteral("empty")) + QStringLiteral(":"), {}, lost},
        {"other", QStringLiteral("::.") , {}, lost},
        {"lame", {}, {}, lost},
        // The program folder is where the program was put, not where it runs.
        {"mine", bin, app + QStringLiteral("/mine"), {}},
        {"./lame", bin, {}, relative},
        {"here/lame", bin, {}, relative},
        {"../here/lame", bin, {}, relative},
        {"/usr/bin/lame", {}, QStringLiteral("/usr/bin/lame"), {}},
        {"/usr/bin/../bin/lame", {}, QStringLiteral("/usr/bin/lame"), {}},
        {"/nowhere/lame", bin, {}, lost},
        {"lame -V2", bin, {}, command},
        {"/usr/bin/lame --preset standard", {}, {}, command},
        {"lame; rm -rf ~", bin, {}, command},
        {"$(which lame)", bin, {}, command},
        {"`which lame`", bin, {}, command},
        {"sh -c lame", bin, {}, command},
        {"", bin, {}, QStringLiteral("No encoder is set")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " with PATH " + c.searchPath.toStdString());
        const EncoderLocation found = LocateEncoder(QString::fromUtf8(c.setting), app, c.searchPath);
        EXPECT_EQ(found.program, c.program);
        if (c.problem.isEmpty()) {
            EXPECT_EQ(found.problem, QString());
        } else {
            EXPECT_TRUE(found.problem.contains(c.problem)) << found.problem.toStdString();
            // Every refusal must quote the setting itself, so the user sees which value is wrong.
            EXPECT_TRUE(found.problem.contains(QString::fromUtf8(c.setting))) << "the message names the setting";
        }
    }
    QDir::setCurrent(savedCurrent);
    // A path with blanks that exists is a program's path all the same.
    const QString spaced = path(QStringLiteral("my tools"));
    ASSERT_TRUE(QDir().mkpath(spaced));
    Write(spaced + QStringLiteral("/lame"), "#!/bin/sh\n");
    EXPECT_EQ(LocateEncoder(spaced + QStringLiteral("/lame"), app, {}).program, spaced + QStringLiteral("/lame"));

    // "/opt/my tools/lame" does not exist, so the built command has no program, and nothing would
    // be started.
    const EncoderCommand cmd = BuildEncoderCommand(QStringLiteral("/opt/my tools/lame"), app, QStringLiteral(" -b 128 -m j"),
                                                   QStringLiteral("/in/a b.wav"), QStringLiteral("/out/a b.mp3"));
    EXPECT_EQ(cmd.program, QString()) << "a program that is not there is not run";
    const EncoderCommand real = BuildEncoderCommand(spaced + QStringLiteral("/lame"), app, QStringLiteral(" -b 128 -m j"),
                                                    QStringLiteral("/in/a b.wav"), QStringLiteral("/out/a b.mp3"));
    // The printed command line quotes the program and both paths containing blanks. The leading
    // blank of the option string is dropped.
    EXPECT_EQ(real.commandLine, QStringLiteral("\"%1/lame\" -b 128 -m j \"/in/a b.wav\" \"/out/a b.mp3\"").arg(spaced));
    // The argument list passed to the process holds no quotes and excludes the program: options
    // first, then input and output.
    EXPECT_EQ(real.arguments, QStringList({QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-m"),
                                           QStringLiteral("j"), QStringLiteral("/in/a b.wav"), QStringLiteral("/out/a b.mp3")}));
}

// A temporary name must stay short even when the output's name is at the file system's limit.
TEST_F(OutputCheck, TemporaryOutputIsAShortHiddenFileBesideTheOutput)
{
    // A name of 255 bytes, the most the file system takes: the temporary name
    // must not grow with it.
    const QString out = path(QString(251, QLatin1Char('n')) + QStringLiteral(".mp3"));
    PartFileHold hold;
    const QString temp = CreateTemporaryBeside(out, hold);
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(out).absolutePath());
    // The leading dot hides the file in listings; the ".part" suffix marks it as incomplete.
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QStringLiteral(".kx-")));
    EXPECT_TRUE(temp.endsWith(QStringLiteral(".part")));
    // The file is created empty at once, so its name is claimed on disk before any encoder writes
    // to it.
    EXPECT_EQ(QFileInfo(temp).size(), 0);
    PartFileHold secondHold;
    const QString second = CreateTemporaryBeside(out, secondHold);
    // While the first hold is still alive, a second request for the same output gets a different
    // name.
    EXPECT_NE(second, temp);

    QString error;
    // A missing folder yields an empty path and a message naming the folder. The existing hold is
    // passed again but no file is made.
    EXPECT_TRUE(CreateTemporaryBeside(path(QStringLiteral("gone/song.mp3")), hold, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("gone"))) << error.toStdString();
}

TEST_F(OutputCheck, EncoderProgramAndCommittingOutputs)
{
    // Relies on /usr/bin/lame existing on the machine running the tests.
    EXPECT_EQ(CheckEncoderProgram(QStringLiteral("/usr/bin/lame")), QString());
    EXPECT_TRUE(CheckEncoderProgram(dir.path()).contains(QStringLiteral("folder")));
    // The script gets no execute bit, so it exists as a file but is refused as "not an
    // executable".
    EXPECT_TRUE(CheckEncoderProgram(Write(path(QStringLiteral("lame")), "#!/bin/sh\n")).contains(QStringLiteral("not an executable")));
    EXPECT_TRUE(CheckEncoderProgram(path(QStringLiteral("nothing"))).contains(QStringLiteral("does not exist")));

    const QString out = Write(path(QStringLiteral("old.mp3")), "earlier output");
    PartFileHold hold;
    const QString temp = Write(CreateTemporaryBeside(out, hold), "new output");
    // Committing replaces the existing output's contents with the temporary file's contents and
    // removes the temporary file. An empty message means success.
    EXPECT_EQ(CommitOutput(temp, out, HolderOfName(out)), QString());
    EXPECT_EQ(Read(out), QByteArray("new output"));
    EXPECT_FALSE(QFileInfo::exists(temp));

    // The same hold object is reused for a second temporary file beside the same output.
    const QString failed = Write(CreateTemporaryBeside(out, hold), "partial");
    // Committing into a missing folder fails with a message, and discarding then removes the
    // temporary file. The earlier output is left as it was.
    EXPECT_FALSE(CommitOutput(failed, path(QStringLiteral("gone/old.mp3")), NameHolder{}).isEmpty());
    DiscardTemporaryOutput(failed);
    EXPECT_FALSE(QFileInfo::exists(failed));
    EXPECT_EQ(Read(out), QByteArray("new output"));
}

// The real encoder, run with the built argument list on awkward names, and
// its outputs verified the way the batch does before a source is deleted.
TEST_F(OutputCheck, RealEncodeAndDecodeOfAwkwardNamesVerify)
{
    // If any name reached a shell, "$(touch pwned)" would create a file named pwned, and "-b
    // 8.wav" could be read as an option. The final checks look for that file in both places.
    const QStringList names = {
        QStringLiteral("with blanks.wav"), QStringLiteral("say \"hi\".wav"), QStringLiteral("$(touch pwned) `id`; *.wav"),
        QStringLiteral("-b 8.wav"), QStringLiteral("Müßiggang – 夜.aiff"), QStringLiteral("back\\\"slash.wav"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString input = path(name);
        // 1.5 s is long enough to span many MP3 frames, so a lost frame would show in the verified
        // length.
        ASSERT_TRUE(MakeTone(input, 1.5));
        const AudioInputInfo info = CheckInputFile(input);
        ASSERT_TRUE(info.ok()) << info.error.toStdString();
        const QString mp3 = path(QFileInfo(name).completeBaseName() + QStringLiteral(".mp3"));
        PartFileHold hold;
        const QString temp = CreateTemporaryBeside(mp3, hold);
        // The encoder writes into the temporary file beside the MP3, not the final name, just as
        // the batch does before committing.
        const EncoderCommand enc = BuildEncoderCommand(QStringLiteral("/usr/bin/lame"), dir.path(),
                                                       QStringLiteral(" -b 128 -m j"), input, temp);
        const ProgramRun run = RunProgram(enc.program, enc.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output.constData();
        // The temporary MP3 is verified against the source's frame count and rate from
        // CheckInputFile.
        EXPECT_EQ(VerifyMp3Output(temp, info.frames, info.sampleRate), QString());

        PartFileHold wavHold;
        const QString wav = CreateTemporaryBeside(path(QStringLiteral("back.wav")), wavHold);
        // The same command builder is used with "--decode" to turn the MP3 back into a WAV. That
        // WAV must then pass CheckWavOutput.
        const EncoderCommand dec = BuildEncoderCommand(QStringLiteral("/usr/bin/lame"), dir.path(),
                                                       QStringLiteral(" --decode"), temp, wav);
        ASSERT_EQ(RunProgram(dec.program, dec.arguments).exitCode, 0);
        EXPECT_EQ(CheckWavOutput(wav).error, QString());
        // The decoded WAV is removed each round because every name decodes to a temporary file
        // beside the same "back.wav".
        QFile::remove(wav);
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pwned"))));
    // The current folder is checked too, because a shell would run touch in the current folder
    // rather than in the temporary one.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(OutputCheck, BrokenOutputsAreRefused)
{
    const QString wav = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(MakeTone(wav, 2.0));
    const QString mp3 = path(QStringLiteral("tone.mp3"));
    // Runs "lame" by bare name through RunProgram, unlike the tests above that pass /usr/bin/lame.
    ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("-b"), QStringLiteral("128"), wav, mp3}).exitCode, 0);
    const AudioInputInfo source = CheckInputFile(wav);
    EXPECT_EQ(VerifyMp3Output(mp3, source.frames, source.sampleRate), QString());
    // Without the LAME tag the decoder keeps the encoder's delay and padding.
    const QString untagged = path(QStringLiteral("untagged.mp3"));
    ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("-t"), wav, untagged}).exitCode, 0);
    // "-t" leaves out the tag, yet verification must still accept the output against the same
    // source length.
    EXPECT_EQ(VerifyMp3Output(untagged, source.frames, source.sampleRate), QString());
    // Resampled output counts at its own rate.
    const QString resampled = path(QStringLiteral("resampled.mp3"));
    // Resampling to 22.05 kHz changes the output's rate, while the source's frame count and rate
    // are still what is passed.
    ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("--resample"), QStringLiteral("22.05"), wav, resampled}).exitCode, 0);
    EXPECT_EQ(VerifyMp3Output(resampled, source.frames, source.sampleRate), QString());

    const QByteArray good = Read(mp3);
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 frames;
    };
    // Each case must be refused: half a good file, random bytes, an empty file, and a good file
    // claimed to come from a source twice its length.
    const Case cases[] = {
        {"half.mp3", good.left(good.size() / 2), source.frames},
        {"random.mp3", RandomBytes(20000), source.frames},
        {"empty.mp3", QByteArray(), source.frames},
        {"short source", good, source.frames * 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one file name, overwritten each time.
        const QString file = Write(path(QStringLiteral("case.mp3")), c.bytes);
        EXPECT_FALSE(VerifyMp3Output(file, c.frames, source.sampleRate).isEmpty());
    }

    const QString decoded = path(QStringLiteral("decoded.wav"));
    ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("--decode"), mp3, decoded}).exitCode, 0);
    EXPECT_EQ(CheckWavOutput(decoded).error, QString());
    const QByteArray full = Read(decoded);
    // Cutting 1000 bytes from the end leaves a header that promises more than the file holds, and
    // the message must mention size.
    EXPECT_TRUE(CheckWavOutput(Write(path(QStringLiteral("partial.wav")), full.left(full.size() - 1000)))
                    .error.contains(QStringLiteral("size")));
    EXPECT_FALSE(CheckWavOutput(Write(path(QStringLiteral("noise.wav")), RandomBytes(4000))).ok());
    EXPECT_FALSE(CheckWavOutput(path(QStringLiteral("absent.wav"))).ok());
}

} // namespace

namespace {

// Puts a 32-bit number into `bytes` at `at`, little- or big-endian.
void Poke32(QByteArray &bytes, qsizetype at, quint32 value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

} // namespace

// The length a header gives must be the length of the sound in the file: the
// encoder converts only what the header says, and a check against the same
// header would then let the source be deleted.
TEST_F(OutputCheck, HeaderLengthsAreHeldToTheFile)
{
    // Both tones last 1.0 s, taken to be 44100 frames, which the accepted cases check.
    ASSERT_TRUE(MakeTone(path(QStringLiteral("one.wav")), 1.0));
    ASSERT_TRUE(MakeTone(path(QStringLiteral("one.aiff")), 1.0));
    const QByteArray wav = Read(path(QStringLiteral("one.wav")));
    const QByteArray aiff = Read(path(QStringLiteral("one.aiff")));
    // Each offset is the first match of the chunk id in the file. The offsets below count from the
    // start of that id.
    const qsizetype data = wav.indexOf("data");
    const qsizetype comm = aiff.indexOf("COMM");
    const qsizetype ssnd = aiff.indexOf("SSND");
    ASSERT_GT(data, 0);
    ASSERT_GT(comm, 0);
    ASSERT_GT(ssnd, 0);
    // One second of the tone in bytes, counting four bytes a frame; the cases cut or claim
    // quarters and halves of it.
    const quint32 bytes = 44100 * 4;
    // A LIST chunk: an 8-byte header with size 12, covering "INFO", "IART" and an empty sub-chunk
    // size, 20 bytes in all. It is trailing metadata that must not count as sound.
    const QByteArray listChunk = QByteArray("LIST\x0c\0\0\0INFOIART\0\0\0\0", 20);
    // AIFF sizes are big-endian: an ANNO chunk of size 4 holding "note", 12 bytes in all.
    const QByteArray annoChunk = QByteArray("ANNO\0\0\0\x04note", 12);

    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason; // nullptr: accepted, holding one second
    };
    QList<Case> cases;
    QByteArray b = wav;
    // The size field follows the 4-byte chunk id. bytes / 4 is 44100 bytes, a quarter second.
    Poke32(b, data + 4, bytes / 4, false); // says 0.25 s, holds 1 s
    cases.append({"short header.wav", b, "its header gives 0:00.250 of sound, but the file holds 0:01.000"});
    b = wav;
    Poke32(b, data + 4, 0xFFFFFFFF, false); // a streaming writer's "unknown"
    // Only the file's own length is required in the message here, since the header's claim is not
    // a real length.
    cases.append({"unknown size.wav", b, "but the file holds 0:01.000"});
    // Dropping bytes / 2 from the end removes half a second of sound.
    cases.append({"cut short.wav", wav.left(wav.size() - bytes / 2), "its header gives 0:01.000 of sound, but the file holds 0:00.500"});
    cases.append({"with a tag after.wav", wav + listChunk, nullptr});
    // data + 8 skips the data chunk's id and size, so the sound is appended again. The file then
    // holds 2 s while the header still says 1 s.
    b = wav + wav.mid(data + 8); // a size that wrapped past 4 GiB: more sound follows
    cases.append({"wrapped.wav", b, "its header gives 0:01.000 of sound, but the file holds 0:02.000"});
    b = aiff;
    // In a COMM chunk the frame count follows the id, the size and the 2-byte channel count, hence
    // the offset of 10. 44100 / 2 claims half a second.
    Poke32(b, comm + 10, 44100 / 2, true); // the frame count says 0.5 s
    cases.append({"short count.aiff", b, "its header gives 0:00.500 of sound"});
    b = aiff;
    // The SSND size also counts its 8 bytes of offset and block size before the sound, so 8 +
    // bytes / 4 claims a quarter second.
    Poke32(b, ssnd + 4, 8 + bytes / 4, true); // the sound chunk says 0.25 s
    cases.append({"short chunk.aiff", b, "but the file holds 0:01.000"});
    cases.append({"cut short.aiff", aiff.left(aiff.size() - bytes / 2), "but the file holds 0:00.500"});
    cases.append({"with a note after.aiff", aiff + annoChunk, nullptr});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AudioInputInfo info = CheckInputFile(Write(path(QString::fromUtf8(c.name)), c.bytes));
        if (!c.reason) {
            EXPECT_TRUE(info.ok()) << info.error.toStdString();
            // Accepted files must report exactly the one second they hold, with the trailing chunk
            // not counted.
            EXPECT_EQ(info.frames, 44100);
        } else {
            EXPECT_TRUE(info.error.contains(QString::fromUtf8(c.reason))) << info.error.toStdString();
        }
    }
}

// MP3s joined end to end whose format changes: the decoder stops at the
// change and still reports success, so the frames themselves must tell.
TEST_F(OutputCheck, Mp3ScanFindsTheRealLengthAndAFormatChange)
{
    ASSERT_TRUE(MakeTone(path(QStringLiteral("stereo.wav")), 2.0));
    ASSERT_TRUE(MakeTone(path(QStringLiteral("mono.wav")), 2.0, 1));
    ASSERT_TRUE(MakeTone(path(QStringLiteral("low.wav")), 2.0, 2, 22050));
    // Each tone is encoded at 128 kbit/s, giving three MP3s that differ only in channels or rate.
    for (const char *name : {"stereo", "mono", "low"}) {
        const QString base = path(QString::fromUtf8(name));
        ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("-b"), QStringLiteral("128"),
                                                     base + QStringLiteral(".wav"), base + QStringLiteral(".mp3")})
                      .exitCode,
                  0);
    }
    const QByteArray stereo = Read(path(QStringLiteral("stereo.mp3")));
    const AudioInputInfo good = ScanMp3File(path(QStringLiteral("stereo.mp3")));
    ASSERT_TRUE(good.ok()) << good.error.toStdString();
    EXPECT_EQ(good.channels, 2);
    EXPECT_EQ(good.sampleRate, 44100);
    // 2.0 s at 44100 Hz is 88200 frames. lengthExact is set because the length comes from an exact
    // source.
    EXPECT_EQ(good.frames, 88200);
    EXPECT_TRUE(good.lengthExact);

    const AudioInputInfo twice = ScanMp3File(Write(path(QStringLiteral("twice.mp3")), stereo + stereo));
    ASSERT_TRUE(twice.ok()) << twice.error.toStdString();
    // The same format twice is one longer MP3 (the second tag frame reads as
    // a silent frame, the first delay and padding stay inside), counted as
    // the decoder counts it.
    ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("--decode"), path(QStringLiteral("twice.mp3")),
                                                 path(QStringLiteral("twice.wav"))})
                  .exitCode,
              0);
    // The length expected for the doubled file is whatever the decoder writes, not twice 88200.
    EXPECT_EQ(twice.frames, CheckWavOutput(path(QStringLiteral("twice.wav"))).frames);

    struct Case {
        const char *second;
        const char *change;
    };
    // Each second half changes one thing from the stereo 44100 Hz first half: the channel count or
    // the rate.
    for (const Case c : {Case{"mono", "44100 Hz stereo to 44100 Hz mono"}, Case{"low", "44100 Hz stereo to 22050 Hz stereo"}}) {
        SCOPED_TRACE(c.second);
        const QByteArray joined = stereo + Read(path(QString::fromUtf8(c.second) + QStringLiteral(".mp3")));
        const AudioInputInfo info = ScanMp3File(Write(path(QStringLiteral("joined.mp3")), joined));
        // The change follows the 2-second first half, so the message gives a time starting "0:02."
        // and the formats on both sides.
        EXPECT_TRUE(info.error.contains(QStringLiteral("format changes after 0:02."))) << info.error.toStdString();
        EXPECT_TRUE(info.error.contains(QString::fromUtf8(c.change))) << info.error.toStdString();
    }
}

namespace {

// `count` silent MPEG audio frames of layer I or II: a header and a body of
// zeros (no subband has bits, so every sample is silence). `version` is the
// header's two bits: 3 for MPEG-1, 2 for MPEG-2.
QByteArray SilentFrames(int version, int layer, int count)
{
    // 48 kHz (MPEG-1) or 24 kHz (MPEG-2) at 128 or 64 kbit/s: frames of
    // whole bytes without padding.
    const int bytes = layer == 1 ? (version == 3 ? 128 : 256) : 384;
    const int bitrateIndex = layer == 1 ? (version == 3 ? 4 : 8) : 8;
    QByteArray frame(bytes, '\0');
    // The 0xFF here and the top bits 0xE0 of the next byte form the frame sync.
    frame[0] = char(0xFF);
    // After the sync come the version bits, then the layer stored as 4 - layer (3 for layer I, 2
    // for layer II). A final 1 marks the frame as carrying no CRC.
    frame[1] = char(0xE0 | (version << 3) | ((4 - layer) << 1) | 1);
    // The bitrate index takes the top four bits. Sample-rate index 1 gives 48 kHz for MPEG-1 or 24
    // kHz for MPEG-2, and the padding bit stays zero.
    frame[2] = char((bitrateIndex << 4) | (1 << 2));
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += frame;
    return all;
}

} // namespace

// Every MPEG version, tagged and not, and layers I and II: the length read
// from the frames is what the encoder's decoder writes, to the sample, and
// an encoded MP3 holds its source exactly, so that one sample more or less
// in the source is told.
TEST_F(OutputCheck, LengthsAreCountedAsTheDecoderCountsThem)
{
    struct Case {
        int rate;
        int version; // MPEG-1, 2 or 25 for 2.5
        QStringList options;
        bool tagged;
    };
    const QStringList mono = {QStringLiteral("-m"), QStringLiteral("m")};
    // Rates cover the three sample rates of each MPEG version, and "tagged" says whether the scan
    // should find an exact length.
    const Case cases[] = {
        {44100, 1, {}, true},
        {48000, 1, mono, true},
        {32000, 1, {}, true},
        {22050, 2, {}, true},
        {24000, 2, mono, false}, // mono at the default bitrate: no tag
        {16000, 2, {}, true},
        {11025, 25, {}, true},
        {12000, 25, mono, false},
        {8000, 25, {}, true},
        // At 8 kbit/s a frame is too small for the tag.
        {8000, 25, {QStringLiteral("-b"), QStringLiteral("8")}, false},
        {44100, 1, {QStringLiteral("-t")}, false},
        {22050, 2, {QStringLiteral("-t")}, false},
    };
    for (const Case &c : cases) {
        // Options are joined with nothing between them to keep names apart. For example, 24000
        // with "-m m" gives "24000--mm", and 44100 with no options gives "44100-".
        const QString name = QStringLiteral("%1-%2").arg(c.rate).arg(c.options.join(QString()));
        SCOPED_TRACE(name.toStdString());
        const QString wav = path(name + QStringLiteral(".wav"));
        // An odd length, so that the last frame is padded.
        ASSERT_TRUE(MakeTone(wav, 1.2345, 2, c.rate));
        const AudioInputInfo source = CheckInputFile(wav);
        ASSERT_TRUE(source.ok()) << source.error.toStdString();
        const QString mp3 = path(name + QStringLiteral(".mp3"));
        // c is const, so its options are copied before the input and output are appended.
        ASSERT_EQ(RunProgram(QStringLiteral("lame"), QStringList(c.options) << wav << mp3).exitCode, 0);

        const AudioInputInfo scanned = ScanMp3File(mp3);
        ASSERT_TRUE(scanned.measured()) << scanned.error.toStdString();
        EXPECT_EQ(scanned.sampleRate, c.rate);
        // Layer III frames hold 1152 samples in MPEG-1 and 576 in MPEG-2 and 2.5.
        EXPECT_EQ(scanned.samplesPerFrame, c.version == 1 ? 1152 : 576);
        EXPECT_EQ(scanned.lengthExact, c.tagged);
        if (c.tagged) {
            EXPECT_EQ(scanned.frames, source.frames);
        }
        EXPECT_EQ(VerifyMp3Output(mp3, source.frames, source.sampleRate), QString());
        // Exact with a tag; without one, a frame more or less is told.
        QList<qint64> others{source.frames - scanned.samplesPerFrame, source.frames + scanned.samplesPerFrame};
        if (c.tagged)
            others << source.frames - 1 << source.frames + 1;
        for (const qint64 other : others)
            EXPECT_NE(VerifyMp3Output(mp3, other, source.sampleRate), QString()) << other;

        const QString decoded = path(name + QStringLiteral("-back.wav"));
        ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("--decode"), mp3, decoded}).exitCode, 0);
        const AudioInputInfo back = CheckWavOutput(decoded);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        // Whether tagged or not, the scanned length must equal what the decoder writes.
        EXPECT_EQ(back.frames, scanned.frames);
    }

    // Layers I and II, of MPEG-1 and MPEG-2, which the encoder decodes too.
    for (const int version : {3, 2}) {
        for (const int layer : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "version bits " << version << ", layer " << layer);
            const QString mp3 = Write(path(QStringLiteral("layer.mp3")), SilentFrames(version, layer, 50));
            const AudioInputInfo scanned = ScanMp3File(mp3);
            ASSERT_TRUE(scanned.measured()) << scanned.error.toStdString();
            EXPECT_EQ(scanned.samplesPerFrame, layer == 1 ? 384 : 1152);
            // Hand-made frames carry no tag, so the length is never exact.
            EXPECT_FALSE(scanned.lengthExact);
            const QString decoded = path(QStringLiteral("layer.wav"));
            ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("--decode"), mp3, decoded}).exitCode, 0);
            EXPECT_EQ(CheckWavOutput(decoded).frames, scanned.frames);
        }
    }
}

// A resampled output holds the source's length at its own rate, rounded
// either way by less than a sample.
TEST_F(OutputCheck, ResampledOutputsHoldTheSourceToTheSample)
{
    const QString wav = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(MakeTone(wav, 1.2345));
    const AudioInputInfo source = CheckInputFile(wav);
    // Rates are in kHz, as lame's --resample takes them.
    for (const char *rate : {"8", "11.025", "22.05", "32"}) {
        SCOPED_TRACE(rate);
        const QString mp3 = path(QStringLiteral("resampled.mp3"));
        ASSERT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("--resample"),
                                                     QString::fromUtf8(rate), wav, mp3})
                      .exitCode,
                  0);
        // Every rate is encoded at 64 kbit/s. The scan must still find an exact length after
        // resampling.
        const AudioInputInfo out = ScanMp3File(mp3);
        ASSERT_TRUE(out.lengthExact);
        EXPECT_EQ(VerifyMp3Output(mp3, source.frames, source.sampleRate), QString());
        // A tenth of a second less is told at every rate.
        EXPECT_NE(VerifyMp3Output(mp3, source.frames - source.sampleRate / 10, source.sampleRate), QString());
    }
}

// A WAV given an .mp3 name has no MP3 length: the decoder makes something
// of it, but nothing tells whether that is all of it.
TEST_F(OutputCheck, AWavNamedMp3IsNotMeasured)
{
    ASSERT_TRUE(MakeTone(path(QStringLiteral("tone.wav")), 1.0));
    // The copy keeps the WAV bytes and changes only the name.
    QFile::copy(path(QStringLiteral("tone.wav")), path(QStringLiteral("tone.mp3")));
    const AudioInputInfo info = ScanMp3File(path(QStringLiteral("tone.mp3")));
    // ok() and measured() differ: no error is reported, yet no length could be read, and the
    // reason is kept in unmeasured.
    EXPECT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_FALSE(info.measured());
    EXPECT_TRUE(info.unmeasured.contains(QStringLiteral("could not be measured"))) << info.unmeasured.toStdString();
}
