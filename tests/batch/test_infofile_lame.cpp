// Runs the real lame over the option strings the program builds and over
// valid and broken inputs, and checks the shipped kestrix.dat against what
// lame prints before its progress table: every line of a valid run must be
// expected, and a broken run must print at least one line that is not.

#include "batch/filerun.h"
#include "batch/infofile.h"
#include "batch/outputparser.h"
#include "settings/mp3settings.h"
#include "support/programdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

// Result of one child run; exitCode stays -1 and output stays empty when the program never
// started.
struct RunResult {
    bool started = false;
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray output;
};

// Standard output and error go through one pipe, so their lines keep the
// order lame wrote them in. No shell is involved.
RunResult runProgram(const QString &program, const QStringList &arguments, const QString &workingDir = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    RunResult r;
    // If starting fails, the result comes back with started false and nothing else filled in.
    r.started = process.waitForStarted(30000);
    if (!r.started)
        return r;
    // Closing standard input gives the child end-of-file at once, so a program that reads it
    // cannot wait forever.
    process.closeWriteChannel();
    r.finished = process.waitForFinished(120000);
    // A run that outlasts 120 seconds is killed and reaped. Its partial output is still collected,
    // and finished stays false for the caller to check.
    if (!r.finished) {
        process.kill();
        process.waitForFinished();
    }
    r.status = process.exitStatus();
    r.exitCode = process.exitCode();
    r.output = process.readAll();
    return r;
}

QString describe(const QString &program, const QStringList &arguments)
{
    return program + u' ' + arguments.join(u' ');
}

// What the output parser makes of a whole real output once the encoder has
// ended: the lines it logged (the ones it judged against the info file are
// among them), whether the table began, and which lines failed the file.
struct Judged {
    QStringList lines;
    QStringList failing;
    bool tableSeen = false;
    bool failed = false;
};

Judged judgeWholeOutput(const QByteArray &output, bool decode, const InfoMessages &info)
{
    // The parsers judge lines against the global message lists, so the lists under test are copied
    // into them first, replacing whatever an earlier load left there.
    TGlobalVars &g = GlobalVars;
    g.EncodeInfoMsgs = info.encodeMsgs;
    g.EncodeInfoLengths = info.encodeLengths;
    g.DecodeInfoMsgs = info.decodeMsgs;
    g.DecodeInfoLengths = info.decodeLengths;
    TFileRun run;
    if (decode) {
        // The true flag passes the output as complete; the Finish call then closes the run so that
        // hadError and the log hold their final state.
        ParseDecodeOutput(run, output, true);
        FinishDecodeOutput(run);
    } else {
        ParseEncodeOutput(run, output, true);
        FinishEncodeOutput(run);
    }
    Judged j;
    j.tableSeen = run.frameTableSeen;
    j.failed = run.hadError;
    const QStringList logged = run.logBlock();
    const QString marker = QStringLiteral("^^^ Error Line! ^^^");
    // The log places a marker line right after each encoder line it rejected. Markers are dropped
    // here and only flag the line before them.
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const QString &line = logged[i];
        if (line == marker)
            continue;
        j.lines << line;
        // The encoder's failing lines carry the marker; the decoder's do not.
        const bool marked = logged.value(i + 1) == marker;
        // Decoder failures carry no marker, so for a failed decode each line is judged again here.
        // Lines naming the input or output format and lines the decode list expects are left out;
        // every other line counts as failing.
        if (marked || (decode && j.failed && !line.startsWith(QLatin1String("input: "))
                       && !line.startsWith(QLatin1String("output: "))
                       && !IsExpectedMessage(line, info.decodeMsgs, info.decodeLengths)))
            j.failing << line;
    }
    return j;
}

// The options the settings record produces, as the argument list the child gets.
// Built option strings hold no quotes, so blanks separate the arguments.
QStringList optionArguments(const TMP3Settings &s)
{
    // SkipEmptyParts means two blanks in a row produce no empty argument.
    return BuildLameCommandLine(s).split(u' ', Qt::SkipEmptyParts);
}

using Tweak = std::function<void(TMP3Settings &)>;

TMP3Settings settingsWith(const Tweak &tweak)
{
    // Starts from the record's defaults, so each set differs from them only in what the tweak
    // changes.
    TMP3Settings s;
    tweak(s);
    return s;
}

// Codes of the output sample rates: encoder's choice, then 16, 22.05, 24, 32,
// 44.1, 48, 8, 11.025 and 12 kHz.
const quint8 ResampleCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Every option the settings dialog can set, alone and in combinations.
QList<TMP3Settings> allOptionSets()
{
    // Five modes times ten rates give 50 plain sets; modes 1 and 3 add a VBR and an ABR set per
    // rate, 40 more. The whole function returns 152 sets.
    QList<TMP3Settings> sets;
    for (quint8 mode = 0; mode <= 4; ++mode)
        for (quint8 rate : ResampleCodes) {
            // The lambdas capture the loop variables by reference. That is sound only because
            // settingsWith calls the tweak before it returns.
            sets << settingsWith([&](TMP3Settings &s) { s.Mode = mode; s.Resampling = rate; });
            if (mode == 1 || mode == 3) {
                sets << settingsWith([&](TMP3Settings &s) {
                    s.Mode = mode; s.Resampling = rate; s.VbrEnabled = true; s.VbrQuality = 4;
                });
                sets << settingsWith([&](TMP3Settings &s) {
                    s.Mode = mode; s.Resampling = rate; s.VbrEnabled = true; s.UseABR = true;
                });
            }
        }
    for (qint32 bitrate : {8, 32, 64, 160, 320})
        for (quint8 mode : {quint8(0), quint8(3)})
            sets << settingsWith([&](TMP3Settings &s) { s.Bitrate = bitrate; s.Mode = mode; });
    // VBR quality 0 to 9, with strict minimum on even values and the tag off on multiples of 3;
    // then quality level 0 to 9 on its own.
    for (qint32 q = 0; q <= 9; ++q) {
        sets << settingsWith([&](TMP3Settings &s) {
            s.VbrEnabled = true; s.VbrQuality = q; s.StrictMin = q % 2 == 0; s.DisableTag = q % 3 == 0;
        });
        sets << settingsWith([&](TMP3Settings &s) { s.qLevel = q; });
    }
    // Minimum above maximum, and low maxima.
    sets << settingsWith([](TMP3Settings &s) { s.Bitrate = 320; s.VbrEnabled = true; s.MaxBitrate = 8; });
    // A 32 kbit/s minimum with a maximum of 32 and a strict minimum, at the best VBR quality.
    sets << settingsWith([](TMP3Settings &s) {
        s.Bitrate = 32; s.VbrEnabled = true; s.VbrQuality = 0; s.MaxBitrate = 32; s.StrictMin = true;
    });
    // ABR targets at the low end, in the middle and at the top, each with strict minimum and no
    // tag.
    for (qint32 target : {8, 64, 320})
        sets << settingsWith([&](TMP3Settings &s) {
            s.VbrEnabled = true; s.UseABR = true; s.ABRTargetBitrate = target; s.StrictMin = true; s.DisableTag = true;
        });
    sets << settingsWith([](TMP3Settings &s) { s.Optimization = 1; });
    sets << settingsWith([](TMP3Settings &s) { s.Optimization = 2; s.qLevel = 0; });
    sets << settingsWith([](TMP3Settings &s) { s.Crc = true; });
    sets << settingsWith([](TMP3Settings &s) { s.Flags = Copy; });
    sets << settingsWith([](TMP3Settings &s) { s.Flags = Copyright; });
    sets << settingsWith([](TMP3Settings &s) { s.Crc = true; s.Flags = Copy | Copyright; });
    // ATH control values 1, 2 and 3.
    for (quint8 ath = 1; ath <= 3; ++ath)
        sets << settingsWith([&](TMP3Settings &s) { s.ATHControl = ath; });
    sets << settingsWith([](TMP3Settings &s) { s.DifferentBlockTypes = true; });
    sets << settingsWith([](TMP3Settings &s) { s.DisableFiltering = true; });
    sets << settingsWith([](TMP3Settings &s) { s.NoRes = true; });
    sets << settingsWith([](TMP3Settings &s) { s.NoShort = true; });
    sets << settingsWith([](TMP3Settings &s) { s.ISO = true; });
    // Every switch at once, so that a line printed only when options combine is also seen.
    sets << settingsWith([](TMP3Settings &s) {
        s.Optimization = 2; s.Crc = true; s.Flags = Copy | Copyright; s.ATHControl = 3; s.DifferentBlockTypes = true;
        s.DisableFiltering = true; s.NoRes = true; s.NoShort = true; s.ISO = true; s.qLevel = 2;
    });
    // Frequencies and widths in kHz, the unit the broken-run names give them. {5, 0, 3, 0} puts
    // the highpass above the lowpass.
    struct Filter {
        double hp, hpWidth, lp, lpWidth;
    };
    // 0 leaves a filter or its width off.
    const Filter filters[] = {
        {0.01, 0, 0, 0}, {0.5, 0, 0, 0}, {1, 0.5, 0, 0}, {5, 1, 0, 0}, {30, 0, 0, 0},
        {0, 0, 5, 0}, {0, 0, 5, 1}, {0, 0, 15.5, 1.5}, {0, 0, 20, 0}, {0, 0, 0.1, 0},
        {1, 0.5, 5, 1}, {5, 0, 3, 0},
    };
    // Each enable flag comes from its value being positive, so a zero leaves that filter or width
    // switched off.
    for (const Filter &f : filters)
        sets << settingsWith([&](TMP3Settings &s) {
            s.HighpassEnabled = f.hp > 0; s.HighpassFreq = f.hp;
            s.HighWidthEnabled = f.hpWidth > 0; s.HighpassWidth = f.hpWidth;
            s.LowpassEnabled = f.lp > 0; s.LowpassFreq = f.lp;
            s.LowWidthEnabled = f.lpWidth > 0; s.LowpassWidth = f.lpWidth;
        });
    return sets;
}

// A few sets that change what lame reports about the input: run against every input.
QList<TMP3Settings> coreOptionSets()
{
    // Seven sets: defaults, mode 3, mode 4 with VBR, mode 0 with rate code 6, ABR with rate code
    // 7, 32 kbit/s in mode 2, and a highpass with a lowpass.
    return {
        TMP3Settings{},
        settingsWith([](TMP3Settings &s) { s.Mode = 3; }),
        settingsWith([](TMP3Settings &s) { s.Mode = 4; s.VbrEnabled = true; s.VbrQuality = 2; }),
        settingsWith([](TMP3Settings &s) { s.Mode = 0; s.Resampling = 6; }),
        settingsWith([](TMP3Settings &s) { s.Resampling = 7; s.VbrEnabled = true; s.UseABR = true; }),
        settingsWith([](TMP3Settings &s) { s.Bitrate = 32; s.Mode = 2; }),
        settingsWith([](TMP3Settings &s) {
            s.HighpassEnabled = true; s.HighpassFreq = 1; s.LowpassEnabled = true; s.LowpassFreq = 5;
        }),
    };
}

struct Fixture {
    QString name;
    QStringList format; // sox output format options
};

// Valid inputs: WAV at every common rate, mono and stereo, 8 to 32-bit and
// float, and AIFF.
const QList<Fixture> &inputFixtures()
{
    // Built on the first call only and shared by every later call.
    static const QList<Fixture> fixtures = [] {
        QList<Fixture> list;
        // Twelve 16-bit WAVs, six rates in mono and stereo, named like "w44100s16.wav": 'w', the
        // rate, 'm' or 's', then the bit depth.
        for (int rate : {8000, 11025, 22050, 32000, 44100, 48000})
            for (int channels : {1, 2}) {
                list << Fixture{u'w' + QString::number(rate) + (channels == 1 ? u'm' : u's') + QStringLiteral("16.wav"),
                                {QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                                 QString::number(channels), QStringLiteral("-b"), QStringLiteral("16")}};
            }
        // Ten more fixtures vary bit depth and encoding, add a 96 kHz file and three AIFF files;
        // sox picks the container from the file extension. That makes 22 in all.
        auto fmt = [](const char *rate, const char *channels, const char *bits, const char *encoding) {
            return QStringList{QStringLiteral("-r"), QLatin1String(rate), QStringLiteral("-c"), QLatin1String(channels),
                               QStringLiteral("-b"), QLatin1String(bits), QStringLiteral("-e"), QLatin1String(encoding)};
        };
        list << Fixture{QStringLiteral("w44100s8.wav"), fmt("44100", "2", "8", "unsigned-integer")};
        list << Fixture{QStringLiteral("w44100s24.wav"), fmt("44100", "2", "24", "signed-integer")};
        list << Fixture{QStringLiteral("w44100s32.wav"), fmt("44100", "2", "32", "signed-integer")};
        list << Fixture{QStringLiteral("w44100sfloat.wav"), fmt("44100", "2", "32", "floating-point")};
        list << Fixture{QStringLiteral("w22050m24.wav"), fmt("22050", "1", "24", "signed-integer")};
        list << Fixture{QStringLiteral("w48000mfloat.wav"), fmt("48000", "1", "32", "floating-point")};
        list << Fixture{QStringLiteral("w96000s16.wav"), fmt("96000", "2", "16", "signed-integer")};
        list << Fixture{QStringLiteral("a44100s16.aif"), fmt("44100", "2", "16", "signed-integer")};
        list << Fixture{QStringLiteral("a22050m8.aiff"), fmt("22050", "1", "8", "signed-integer")};
        list << Fixture{QStringLiteral("a48000s24.aiff"), fmt("48000", "2", "24", "signed-integer")};
        return list;
    }();
    return fixtures;
}

// MP3s to decode, made by lame from the WAV fixtures.
struct Mp3Fixture {
    const char *name;
    const char *source;
    QStringList options;
};

const QList<Mp3Fixture> &mp3Fixtures()
{
    // Each source must be an input fixture or SpecialWav, and SetUpTestSuite makes all of them
    // before these MP3s.
    static const QList<Mp3Fixture> fixtures = {
        {"cbr.mp3", "w44100s16.wav", {QStringLiteral("-b"), QStringLiteral("128")}},
        {"cbr-notag.mp3", "w44100s16.wav", {QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t")}},
        {"vbr.mp3", "w48000s16.wav", {QStringLiteral("-V"), QStringLiteral("2")}},
        {"vbr-notag.mp3", "w32000m16.wav", {QStringLiteral("-V"), QStringLiteral("0"), QStringLiteral("-t")}},
        {"abr-crc.mp3", "w22050s16.wav", {QStringLiteral("--abr"), QStringLiteral("96"), QStringLiteral("-p")}},
        {"mono-8k.mp3", "w8000m16.wav", {QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-m"), QStringLiteral("m")}},
        {"mpeg25.mp3", "w11025s16.wav", {QStringLiteral("-b"), QStringLiteral("64")}},
        {"tagged.mp3", "w44100m16.wav",
         {QStringLiteral("--tt"), QStringLiteral("Title"), QStringLiteral("--ta"), QStringLiteral("Artist"),
          QStringLiteral("--add-id3v2")}},
        {"id3v1.mp3", "w44100s16.wav", {QStringLiteral("--id3v1-only"), QStringLiteral("--tt"), QStringLiteral("T")}},
        // Blanks, "#" and letters beyond ASCII as users name their files.
        {"Track 01 – Größe #1.mp3", "Track 01 – Größe #1.wav", {}},
    };
    return fixtures;
}

// The same name as the last MP3 fixture's source. It is built from UTF-8 because the literal holds
// letters beyond ASCII.
const QString SpecialWav = QString::fromUtf8("Track 01 – Größe #1.wav");

class LameOutput : public ::testing::Test {
protected:
    // Runs once before the suite's first test. It makes a shared temporary folder, finds lame and
    // sox on PATH, reads the built info file, and then makes every input and MP3 fixture. A failed
    // ASSERT ends the setup early and leaves the rest unmade.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        s_lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
        ASSERT_FALSE(s_lame.isEmpty()) << "lame is not on PATH";
        const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
        ASSERT_FALSE(sox.isEmpty()) << "sox is not on PATH";

        // Reads the info file from the program's build folder into s_info; judgeWholeOutput copies
        // it into the globals before each judgement.
        s_info = ReadInfoFile(BuiltProgramDir() + QStringLiteral("/kestrix.dat"));
        ASSERT_FALSE(s_info.encodeMsgs.isEmpty());

        for (const Fixture &f : inputFixtures()) {
            // -V1 keeps sox quiet except for failures. Each fixture holds 0.3 s of a 440 Hz sine
            // at half volume in that fixture's format.
            const QStringList args = QStringList{QStringLiteral("-V1"), QStringLiteral("-n")} + f.format +
                QStringList{path(f.name), QStringLiteral("synth"), QStringLiteral("0.3"),
                            QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")};
            const RunResult r = runProgram(sox, args);
            // A fixture counts only if sox finished, exited with 0 and left a non-empty file.
            ASSERT_TRUE(r.finished && r.exitCode == 0 && QFileInfo(path(f.name)).size() > 0)
                << describe(sox, args).toStdString() << "\n" << r.output.toStdString();
        }
        // Six channels, which lame refuses.
        const QStringList six = {QStringLiteral("-V1"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                 QStringLiteral("-c"), QStringLiteral("6"), QStringLiteral("-b"), QStringLiteral("16"),
                                 path(QStringLiteral("six.wav")), QStringLiteral("synth"), QStringLiteral("0.3"),
                                 QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")};
        // six.wav feeds the six-channel broken cases in both broken-run tests.
        ASSERT_EQ(runProgram(sox, six).exitCode, 0);

        // Copied before the MP3 loop, which encodes this copy into the MP3 with the special name.
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("w44100s16.wav")), path(SpecialWav)));

        for (const Mp3Fixture &m : mp3Fixtures()) {
            // --quiet keeps these fixture runs silent; their output is never judged.
            const QStringList args = QStringList{QStringLiteral("--quiet")} + m.options +
                QStringList{path(QString::fromUtf8(m.source)), path(QString::fromUtf8(m.name))};
            const RunResult r = runProgram(s_lame, args);
            ASSERT_TRUE(r.finished && r.exitCode == 0 && QFileInfo(path(QString::fromUtf8(m.name))).size() > 0)
                << describe(s_lame, args).toStdString();
        }
    }

    // Dropping the pointer destroys the QTemporaryDir, which removes the folder and every fixture
    // in it.
    static void TearDownTestSuite() { s_dir.reset(); }

    static QString path(const QString &name) { return s_dir->filePath(name); }

    // Returns the path even when opening fails; the EXPECT records that failure.
    static QString write(const QString &name, const QByteArray &content)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    // Bytes from a fixed seed: the same file, and the same lame output, on every run.
    static QByteArray randomBytes(unsigned seed)
    {
        // mt19937 is fully specified by the C++ standard, so a given seed yields the same 64 KiB
        // on every platform.
        std::mt19937 generator(seed);
        QByteArray bytes(65536, '\0');
        for (char &b : bytes)
            b = char(generator() & 0xff);
        return bytes;
    }

    // Inline static members live for the whole program and are shared by every test of the suite.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_lame;
    static inline InfoMessages s_info;
};

// Problems of one matrix, reported together so that one run shows them all.
struct Findings {
    // problems holds one text per failed check. judgedLines gathers every distinct line seen
    // across runs, used afterwards to show that each listed message really appears.
    QStringList problems;
    QSet<QString> judgedLines;

    void add(const QString &what) { problems << what; }
    void report() const
    {
        // Only the first 40 problems are printed, but the count covers all of them.
        EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problem(s):\n"
                                        << problems.mid(0, 40).join(u'\n').toStdString();
    }
};

TEST_F(LameOutput, ValidEncodesPrintOnlyExpectedLines)
{
    const QString output = path(QStringLiteral("out.mp3"));
    Findings findings;
    // lame writes "Encoding <input> to <output>" on one line when the paths
    // are short and breaks it in two when they are long; both forms occur.
    auto encode = [&](const TMP3Settings &settings, const QString &input, bool shortPaths = false) {
        // Removing the old output first means the size check below sees only what this run wrote.
        QFile::remove(output);
        // Short paths are bare file names resolved against the fixture folder as working
        // directory, which gives the one-line "Encoding" form.
        const QStringList paths = shortPaths ? QStringList{QFileInfo(input).fileName(), QFileInfo(output).fileName()}
                                             : QStringList{input, output};
        const QStringList args = optionArguments(settings) + paths;
        const RunResult r = runProgram(s_lame, args, shortPaths ? s_dir->path() : QString());
        const QString command = describe(s_lame, args);
        // A failed run is recorded with up to 2000 bytes of its output and is not judged further.
        if (!r.finished || r.status != QProcess::NormalExit || r.exitCode != 0) {
            findings.add(QStringLiteral("failed (exit %1): %2\n%3")
                             .arg(r.exitCode).arg(command, QString::fromLatin1(r.output.left(2000))));
            return;
        }
        const Judged t = judgeWholeOutput(r.output, false, s_info);
        if (!t.tableSeen)
            findings.add(QStringLiteral("no progress table: ") + command);
        if (QFileInfo(output).size() == 0)
            findings.add(QStringLiteral("no output: ") + command);
        if (t.failed)
            findings.add(QStringLiteral("unexpected \"%1\" from %2").arg(t.failing.join(QStringLiteral("\", \"")), command));
        for (const QString &line : t.lines)
            findings.judgedLines.insert(line);
    };

    const QList<TMP3Settings> all = allOptionSets();
    const QList<TMP3Settings> core = coreOptionSets();
    // Every option set runs on a 44.1 kHz stereo input and an 8 kHz mono input: 304 encodes.
    for (const char *input : {"w44100s16.wav", "w8000m16.wav"})
        for (const TMP3Settings &s : all)
            encode(s, path(QLatin1String(input)));
    QStringList inputs;
    for (const Fixture &f : inputFixtures())
        inputs << path(f.name);
    // The core sets also run on every fixture, on the special name and on two MP3s, which lame
    // takes as input too.
    inputs << path(SpecialWav) << path(QStringLiteral("cbr.mp3")) << path(QStringLiteral("mono-8k.mp3"));
    for (const QString &input : inputs)
        for (const TMP3Settings &s : core)
            encode(s, input);
    // The core sets once more with short paths.
    for (const TMP3Settings &s : core)
        encode(s, path(QStringLiteral("w44100s16.wav")), true);
    findings.report();

    // Every listed message is one lame really prints for some valid input,
    // so the list holds nothing that was not measured.
    for (qsizetype k = 0; k < s_info.encodeMsgs.size(); ++k) {
        // A message counts as used when at least one line from any valid run matches it, tested
        // with the same matcher, one message at a time.
        bool used = false;
        for (const QString &line : findings.judgedLines)
            used = used || IsExpectedMessage(line, {s_info.encodeMsgs[k]}, {s_info.encodeLengths[k]});
        EXPECT_TRUE(used) << "never printed: " << s_info.encodeMsgs[k].toStdString();
    }
}

TEST_F(LameOutput, ValidDecodesPrintOnlyExpectedLines)
{
    const QString output = path(QStringLiteral("out.wav"));
    Findings findings;
    for (const Mp3Fixture &m : mp3Fixtures()) {
        // Each MP3 is decoded with full paths and with bare names, so both layouts of the format
        // lines are judged.
        for (bool shortPaths : {false, true}) {
            QFile::remove(output);
            // Long paths put the input's and output's formats on lines of their own.
            const QString input = path(QString::fromUtf8(m.name));
            const QStringList args = {QStringLiteral("--decode"), shortPaths ? QFileInfo(input).fileName() : input,
                                      shortPaths ? QFileInfo(output).fileName() : output};
            const RunResult r = runProgram(s_lame, args, shortPaths ? s_dir->path() : QString());
            const QString command = describe(s_lame, args);
            if (!r.finished || r.status != QProcess::NormalExit || r.exitCode != 0) {
                findings.add(QStringLiteral("failed (exit %1): %2").arg(r.exitCode).arg(command));
                continue;
            }
            const Judged t = judgeWholeOutput(r.output, true, s_info);
            if (!t.tableSeen)
                findings.add(QStringLiteral("no progress table: ") + command);
            // A WAV of 44 bytes or less is treated as holding no samples.
            if (QFileInfo(output).size() <= 44)
                findings.add(QStringLiteral("no samples written: ") + command);
            if (t.failed)
                findings.add(QStringLiteral("unexpected \"%1\" from %2").arg(t.failing.join(QStringLiteral("\", \"")), command));
            for (const QString &line : t.lines)
                findings.judgedLines.insert(line);
        }
    }
    findings.report();
    // The same coverage check as for encodes, this time against the decode messages.
    for (qsizetype k = 0; k < s_info.decodeMsgs.size(); ++k) {
        bool used = false;
        for (const QString &line : findings.judgedLines)
            used = used || IsExpectedMessage(line, {s_info.decodeMsgs[k]}, {s_info.decodeLengths[k]});
        EXPECT_TRUE(used) << "never printed: " << s_info.decodeMsgs[k].toStdString();
    }
}

struct BrokenRun {
    QString name;
    QStringList arguments;
    // Part of lame's own complaint: shows the run reached lame and failed
    // the intended way (empty when it differs from case to case).
    const char *says = "";
    // Selects which parser, encode or decode, judges the output.
    bool decode = false;
    bool asOtherUser = false; // root reads any file: drop to an unprivileged user
};

// Runs each case and expects a line, anywhere in the output, that the info
// file does not expect.
void expectUnexpectedLine(const QString &lame, const QList<BrokenRun> &runs, const InfoMessages &info)
{
    for (const BrokenRun &b : runs) {
        SCOPED_TRACE(b.name.toStdString());
        QString program = lame;
        QStringList arguments = b.arguments;
        // Only as root; any other user already cannot read the locked file.
        if (b.asOtherUser && geteuid() == 0) {
            program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            ASSERT_FALSE(program.isEmpty()) << "setpriv is needed to test an unreadable file as root";
            // setpriv starts lame under another user and group id with the supplementary groups
            // cleared, so no group grants access either.
            arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups"), lame} + arguments;
        }
        const RunResult r = runProgram(program, arguments);
        // An unfinished run stops the remaining cases in the list.
        ASSERT_TRUE(r.finished) << describe(program, arguments).toStdString();
        // The text check shows the run failed in the intended way; the judgement below shows
        // whether the info file catches that failure.
        EXPECT_TRUE(r.output.contains(b.says)) << "lame did not say \"" << b.says << "\":\n" << r.output.toStdString();
        const Judged t = judgeWholeOutput(r.output, b.decode, info);
        EXPECT_TRUE(t.failed) << describe(program, arguments).toStdString() << "\nprinted:\n"
                                    << r.output.left(3000).toStdString();
    }
}

// Not here: an empty file, a folder, text, random bytes or a truncated WAV
// named .wav or .aif. lame reads them as raw PCM without a word and prints
// exactly what it prints for a good file, so no list of messages can catch
// them; whoever starts the encoder has to.
TEST_F(LameOutput, BrokenEncodesPrintAnUnexpectedLine)
{
    // Default options, the base of most broken cases.
    const QStringList defaults = optionArguments(TMP3Settings{});
    const QString wav = path(QStringLiteral("w44100s16.wav"));
    const QString out = path(QStringLiteral("broken.mp3"));
    const QString textFile = write(QStringLiteral("text.mp3"), "this is not audio\r\njust text\r\n");
    const QString emptyMp3 = write(QStringLiteral("empty.mp3"), QByteArray());
    // Turns defaults changed by one tweak into option arguments.
    auto options = [](const Tweak &tweak) { return optionArguments(settingsWith(tweak)); };

    // A folder only the owner may enter would hide the file from the other
    // user, so the unreadable file lives in a folder everybody may enter.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // Other users may enter and write the shared folder, so the other user can reach locked.wav
    // and create o.mp3 there.
    QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString locked = shared.filePath(QStringLiteral("locked.wav"));
    ASSERT_TRUE(QFile::copy(wav, locked));
    // An empty permission set leaves the file unreadable to any ordinary user.
    QFile::setPermissions(locked, QFileDevice::Permissions());

    // Each case gives text that lame's own complaint should contain; only the unreadable case also
    // sets asOtherUser.
    QList<BrokenRun> runs = {
        {QStringLiteral("missing input"), defaults + QStringList{path(QStringLiteral("missing.wav")), out},
         "Could not find"},
        {QStringLiteral("unreadable input"), defaults + QStringList{locked, shared.filePath(QStringLiteral("o.mp3"))},
         "Can't init infile", false, true},
        {QStringLiteral("six channels"), defaults + QStringList{path(QStringLiteral("six.wav")), out},
         "Unsupported number of channels"},
        {QStringLiteral("empty file named .mp3"), defaults + QStringList{emptyMp3, out}, "Error reading headers"},
        {QStringLiteral("text named .mp3"), defaults + QStringList{textFile, out}, "Error reading headers"},
        {QStringLiteral("unknown custom option"),
         options([](TMP3Settings &s) { s.CustomOptions = QStringLiteral("--bogus"); }) + QStringList{wav, out},
         "unrecognized option"},
        {QStringLiteral("highpass of 0 kHz"),
         options([](TMP3Settings &s) { s.HighpassEnabled = true; s.HighpassFreq = 0; }) + QStringList{wav, out},
         "Must specify highpass"},
        {QStringLiteral("lowpass width of 0 kHz"),
         options([](TMP3Settings &s) {
             s.LowpassEnabled = true; s.LowpassFreq = 5; s.LowWidthEnabled = true; s.LowpassWidth = 0;
         }) + QStringList{wav, out},
         "Must specify lowpass width"},
        {QStringLiteral("missing output folder"), defaults + QStringList{wav, path(QStringLiteral("nowhere/o.mp3"))},
         "Can't init outfile"},
        {QStringLiteral("output folder is a file"), defaults + QStringList{wav, textFile + QStringLiteral("/o.mp3")},
         "Can't init outfile"},
        {QStringLiteral("input and output the same"), defaults + QStringList{wav, wav}, "are the same"},
    };
    // Random bytes named .mp3 are read as MP3 and make the decoder complain.
    for (unsigned seed : {1u, 2u, 4u, 6u, 20u}) {
        // Each seed gets its own 64 KiB file; says stays empty because the complaint differs from
        // seed to seed.
        const QString name = QStringLiteral("random%1.mp3").arg(seed);
        runs << BrokenRun{QStringLiteral("random bytes, seed %1").arg(seed),
                          defaults + QStringList{write(name, randomBytes(seed)), out}};
    }
    expectUnexpectedLine(s_lame, runs, s_info);
    // The same-path case must not have destroyed the input.
    EXPECT_TRUE(QFileInfo::exists(wav)) << "the input must survive being named as output";
}

TEST_F(LameOutput, BrokenDecodesPrintAnUnexpectedLine)
{
    const QString mp3 = path(QStringLiteral("cbr.mp3"));
    const QString out = path(QStringLiteral("broken.wav"));
    const QString textFile = write(QStringLiteral("text-d.mp3"), "this is not audio\njust text\n");
    const QString emptyMp3 = write(QStringLiteral("empty-d.mp3"), QByteArray());
    // Every case here passes --decode and sets decode, so the decode parser judges the output.
    const QString decode = QStringLiteral("--decode");

    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString locked = shared.filePath(QStringLiteral("locked.mp3"));
    ASSERT_TRUE(QFile::copy(mp3, locked));
    // The same locked-file setup as the encode test, this time with an MP3.
    QFile::setPermissions(locked, QFileDevice::Permissions());

    QList<BrokenRun> runs = {
        {QStringLiteral("missing input"), {decode, path(QStringLiteral("missing.mp3")), out}, "Could not find", true},
        {QStringLiteral("empty input"), {decode, emptyMp3, out}, "Error reading headers", true},
        {QStringLiteral("unreadable input"), {decode, locked, shared.filePath(QStringLiteral("o.wav"))},
         "Can't init infile", true, true},
        {QStringLiteral("text input"), {decode, textFile, out}, "Error reading headers", true},
        {QStringLiteral("six-channel WAV"), {decode, path(QStringLiteral("six.wav")), out}, "Unsupported number of channels",
         true},
        {QStringLiteral("missing output folder"), {decode, mp3, path(QStringLiteral("nowhere/o.wav"))}, "Can't init outfile",
         true},
        {QStringLiteral("output folder is a file"), {decode, mp3, textFile + QStringLiteral("/o.wav")}, "Can't init outfile",
         true},
        {QStringLiteral("input and output the same"), {decode, mp3, mp3}, "are the same", true},
    };
    for (unsigned seed : {1u, 2u, 4u, 6u, 20u}) {
        const QString name = QStringLiteral("random-d%1.mp3").arg(seed);
        // The random files are decoded as MP3, with no fixed complaint text and decode set.
        runs << BrokenRun{QStringLiteral("random bytes, seed %1").arg(seed),
                          {decode, write(name, randomBytes(seed)), out}, "", true};
    }
    expectUnexpectedLine(s_lame, runs, s_info);
}

} // namespace
