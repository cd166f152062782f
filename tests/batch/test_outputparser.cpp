#include "batch/infofile.h"
#include "batch/outputparser.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable strings in failure messages.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Remembers what the run would show.
struct RecordingDisplay final : IRunDisplay {
    QString version, output, working, status, statusRemaining, batch, elapsed, estimated, remaining, title;
    int statusBar = -1, batchBar = -1, histograms = 0, statusCalls = 0;
    void setVersion(const QString &t) override { version = t; }
    void setOutput(const QString &t) override { output = t; }
    void setWorking(const QString &t) override { working = t; }
    void setStatus(const QString &t, int bar) override
    {
        status = t;
        statusBar = bar;
        ++statusCalls;
    }
    void setStatusRemaining(const QString &t) override { statusRemaining = t; }
    void setBatch(const QString &t, int bar) override
    {
        batch = t;
        batchBar = bar;
    }
    void setElapsed(const QString &t) override { elapsed = t; }
    void setEstimated(const QString &t) override { estimated = t; }
    void setRemaining(const QString &t) override { remaining = t; }
    void histogramComplete() override { ++histograms; }
    void setTitle(const QString &t) override { title = t; }
};

// Captured once per test program: the real encoder on generated tones.
struct Captures {
    QByteArray cbr, vbr, abr, decode, shortCbr;
};

const Captures &RealOutput()
{
    static const Captures c = [] {
        Captures out;
        QTemporaryDir dir;
        const QString stereo = dir.filePath(QStringLiteral("tone.wav"));
        const QString mono = dir.filePath(QStringLiteral("mono.wav"));
        const QString tiny = dir.filePath(QStringLiteral("tiny.wav"));
        EXPECT_TRUE(MakeTone(stereo, 3.0));
        EXPECT_TRUE(MakeTone(mono, 2.0, 1));
        EXPECT_TRUE(MakeTone(tiny, 0.2));
        const QString mp3 = dir.filePath(QStringLiteral("out.mp3"));
        auto lame = [&](QStringList args) {
            const ProgramRun run = RunProgram(QStringLiteral("lame"), args);
            EXPECT_EQ(run.exitCode, 0) << run.output.constData();
            return run.output;
        };
        out.cbr = lame({QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-m"), QStringLiteral("j"), stereo, mp3});
        out.decode = lame({QStringLiteral("--decode"), mp3, dir.filePath(QStringLiteral("back.wav"))});
        out.vbr = lame({QStringLiteral("-V"), QStringLiteral("2"), stereo, mp3});
        out.abr = lame({QStringLiteral("--abr"), QStringLiteral("160"), mono, mp3});
        out.shortCbr = lame({QStringLiteral("-b"), QStringLiteral("128"), tiny, mp3});
        return out;
    }();
    return c;
}

class OutputParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadInfoFile(AppPaths::infoFile());
        startRun();
    }
    void startRun()
    {
        GlobalVars.LogLines.clear();
        GlobalVars.RunStart = 100.0;
        GlobalVars.FilesTotal = 1;
        GlobalVars.FilesDone = 0;
        GlobalVars.FilesFailed = 0;
        GlobalVars.BytesTotal = 1000;
        GlobalVars.BytesFinished = 0;
        GlobalVars.FileBytes = 1000;
        GlobalVars.CurrentFileName = QStringLiteral("tone.wav");
        BeginFileOutput(now);
    }
    // Feeds `output` in chunks of the given sizes (the rest in one chunk); the
    // child is seen ended only with the last chunk.
    void feed(const QByteArray &output, bool decode, const QList<qsizetype> &cuts = {})
    {
        qsizetype pos = 0;
        for (qsizetype cut : cuts) {
            parse(output.mid(pos, cut - pos), decode, false);
            pos = cut;
        }
        parse(output.mid(pos), decode, true);
        decode ? FinishDecodeOutput(true, &display, clock()) : FinishEncodeOutput(true, &display, clock());
    }
    void parse(const QByteArray &chunk, bool decode, bool ended)
    {
        decode ? ParseDecodeOutput(chunk, ended, true, &display, clock())
               : ParseEncodeOutput(chunk, ended, true, &display, clock());
    }
    RunClock clock()
    {
        return [this] { return now; };
    }
    // Everything the driver reads at the end of a file.
    QStringList facts() const
    {
        const TGlobalVars &g = GlobalVars;
        QStringList f = g.LogLines;
        f << QStringLiteral("--histogram--") << g.HistogramLines;
        f << g.LastProgressLine << QString::number(g.FileHadError) << QString::number(g.FrameTableSeen)
          << QString::number(EncodeOutputComplete()) << QString::number(DecodeOutputComplete())
          << g.PendingOutput;
        return f;
    }

    ProgramDir programDir;
    RecordingDisplay display;
    TDateTime now = 100.0;
};

bool HasControls(const QStringList &lines)
{
    for (const QString &l : lines)
        if (l.contains(QChar(0x1b)) || l.contains(QChar(0x08)) || l.contains(QLatin1Char('\r')))
            return true;
    return false;
}

TEST_F(OutputParser, RealCbrEncodeIsCompleteAndLogsItsStatisticsOnce)
{
    feed(RealOutput().cbr, false);
    const TGlobalVars &g = GlobalVars;
    EXPECT_FALSE(g.FileHadError) << g.LogLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g.FrameTableSeen);
    EXPECT_TRUE(EncodeOutputComplete());
    EXPECT_TRUE(g.LastProgressLine.contains(QStringLiteral("(100%)|"))) << g.LastProgressLine.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Encoded \\d+ samples in \\d+:\\d\\d \\(CPU: \\d+:\\d\\d\\) \\([0-9.]+x\\)$"))
                    .match(EncodeSummaryLine())
                    .hasMatch())
        << EncodeSummaryLine().toStdString();
    EXPECT_FALSE(HasControls(g.LogLines));
    EXPECT_FALSE(g.LogLines.contains(QStringLiteral("^^^ Error Line! ^^^")));
    EXPECT_TRUE(g.LogLines.first().startsWith(QStringLiteral("LAME 3.100")));
    // The statistics block reaches the log once, with its final figures, just
    // before the lines that follow the table.
    EXPECT_EQ(g.LogLines.filter(QRegularExpression(QStringLiteral("^\\s+kbps"))).size(), 1);
    const qsizetype tag = g.LogLines.indexOf(QStringLiteral("Writing LAME Tag...done"));
    ASSERT_GE(tag, 3);
    EXPECT_TRUE(g.LogLines[tag - 1].contains(QStringLiteral("128.0"))) << g.LogLines[tag - 1].toStdString();
    EXPECT_TRUE(g.LogLines.last().startsWith(QStringLiteral("ReplayGain: ")));
    EXPECT_FALSE(g.LogLines.filter(QRegularExpression(QStringLiteral("^\\s*\\d+/"))).size());

    EXPECT_TRUE(display.version.startsWith(QStringLiteral("LAME 3.100")));
    EXPECT_TRUE(display.output.startsWith(QStringLiteral("Outputformat: 44.1 kHz j-stereo MPEG-1 Layer III")));
    EXPECT_EQ(display.working, QStringLiteral("Working on file 1 of 1: \"tone.wav\""));
    EXPECT_EQ(display.status, QStringLiteral("Status=100%"));
    EXPECT_EQ(display.statusBar, 1000);
    EXPECT_EQ(display.batch, QStringLiteral("Batch=100%"));
    EXPECT_EQ(display.title, QStringLiteral("[100%] Kestrix"));
}

TEST_F(OutputParser, RealVbrEncodeCollectsTheLastHistogramBlock)
{
    feed(RealOutput().vbr, false);
    const TGlobalVars &g = GlobalVars;
    EXPECT_FALSE(g.FileHadError);
    EXPECT_TRUE(EncodeOutputComplete());
    ASSERT_EQ(g.HistogramLines.size(), 14) << g.HistogramLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g.HistogramLines.first().startsWith(QStringLiteral(" 32 [")));
    EXPECT_TRUE(g.HistogramLines.last().startsWith(QStringLiteral("320 [")));
    EXPECT_FALSE(HasControls(g.HistogramLines));
    qsizetype stars = 0;
    for (const QString &l : g.HistogramLines) {
        EXPECT_EQ(l.at(4), QLatin1Char('['));
        stars += l.count(QLatin1Char('*')) + l.count(QLatin1Char('%'));
    }
    EXPECT_GT(stars, 0);
    EXPECT_GE(display.histograms, 1);
    EXPECT_FALSE(g.LogLines.filter(QRegularExpression(QStringLiteral("^...\\s\\["))).size());
}

TEST_F(OutputParser, RealAbrMonoEncodeIsComplete)
{
    feed(RealOutput().abr, false);
    EXPECT_FALSE(GlobalVars.FileHadError);
    EXPECT_TRUE(EncodeOutputComplete());
    EXPECT_TRUE(display.output.contains(QStringLiteral("single-ch")));
    EXPECT_FALSE(EncodeSummaryLine().isEmpty());
}

TEST_F(OutputParser, RealDecodeIsCompleteWithoutFailing)
{
    feed(RealOutput().decode, true);
    const TGlobalVars &g = GlobalVars;
    EXPECT_FALSE(g.FileHadError) << g.LogLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(DecodeOutputComplete()) << g.LastProgressLine.toStdString();
    EXPECT_EQ(g.FilePercent, 100);
    EXPECT_EQ(display.output, QStringLiteral("Outputformat: .WAV"));
    EXPECT_EQ(display.status, QStringLiteral("Status=100%"));
    EXPECT_TRUE(g.LogLines.first().startsWith(QStringLiteral("input:  ")));
    EXPECT_FALSE(HasControls(g.LogLines));
    EXPECT_TRUE(g.LogLines.filter(QStringLiteral("Frame#")).isEmpty());
}

// Whatever the chunk boundaries, the driver must find the same facts.
TEST_F(OutputParser, ChunkBoundariesDoNotChangeTheResult)
{
    struct Case {
        const char *name;
        QByteArray output;
        bool decode;
    };
    const Case cases[] = {{"cbr", RealOutput().cbr, false},
                          {"vbr", RealOutput().vbr, false},
                          {"decode", RealOutput().decode, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startRun();
        feed(c.output, c.decode);
        const QStringList whole = facts();

        startRun();
        QList<qsizetype> bytes;
        for (qsizetype i = 1; i < c.output.size(); ++i)
            bytes << i;
        feed(c.output, c.decode, bytes);
        EXPECT_EQ(facts(), whole) << "1-byte chunks";
    }
}

TEST_F(OutputParser, EverySplitPointOfAShortEncodeGivesTheSameResult)
{
    const QByteArray out = RealOutput().shortCbr;
    ASSERT_GT(out.size(), 300);
    feed(out, false);
    const QStringList whole = facts();
    EXPECT_TRUE(EncodeOutputComplete());
    for (qsizetype cut = 1; cut < out.size(); ++cut) {
        startRun();
        feed(out, false, {cut});
        ASSERT_EQ(facts(), whole) << "split at " << cut;
    }
}

TEST_F(OutputParser, TruncatedOutputIsNotComplete)
{
    const QByteArray out = RealOutput().cbr;
    const qsizetype last = out.lastIndexOf("(100%)");
    ASSERT_GT(last, 0);
    feed(out.left(last - 15), false);
    EXPECT_FALSE(EncodeOutputComplete());
    EXPECT_FALSE(GlobalVars.FileHadError);

    startRun();
    const QByteArray dec = RealOutput().decode;
    feed(dec.left(dec.size() / 2), true);
    EXPECT_FALSE(DecodeOutputComplete());
}

TEST_F(OutputParser, LinesBeforeTheTableAreJudged)
{
    struct Case {
        const char *line;
        bool decode;
        bool fails;
        bool marker;
    };
    const Case cases[] = {
        {"LAME 3.100 64bits (http://lame.sf.net)", false, false, false},
        {"Using polyphase lowpass filter, transition band: 16538 Hz - 17071 Hz", false, false, false},
        {"Encoding a.wav to a.mp3", false, false, false},
        {"Could not find \"x.wav\".", false, true, true},
        {"Warning: unsupported audio format", false, true, true},
        {"      to /a/long/folder/name.mp3", false, false, false},
        {"input:  a.mp3  (44.1 kHz, 2 channels, MPEG-1 Layer III)", true, false, false},
        {"skipping final 227 samples (encoder padding-decoder delay)", true, false, false},
        {"Error reading headers in mp3 input file x.mp3.", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        startRun();
        feed(QByteArray(c.line) + "\r\n", c.decode);
        EXPECT_EQ(GlobalVars.FileHadError, c.fails);
        EXPECT_EQ(GlobalVars.LogLines.first(), QString::fromLatin1(c.line));
        EXPECT_EQ(GlobalVars.LogLines.contains(QStringLiteral("^^^ Error Line! ^^^")), c.marker);
        if (c.marker) {
            EXPECT_EQ(GlobalVars.LogLines.at(1), QStringLiteral("^^^ Error Line! ^^^"));
        }
    }
}

// Inside and after the progress table, too, a line that is neither part of
// the table nor an expected message fails the file.
TEST_F(OutputParser, LinesInsideAndAfterTheTableAreJudged)
{
    const QByteArray cbr = RealOutput().cbr, vbr = RealOutput().vbr, dec = RealOutput().decode;
    struct Case {
        const char *name;
        QByteArray output;
        bool decode;
        bool fails;
    };
    const qsizetype cbrTable = cbr.indexOf("(100%)"), vbrTable = vbr.indexOf("(100%)");
    const qsizetype decTable = dec.indexOf("Frame#") + 20;
    ASSERT_GT(cbrTable, 0);
    ASSERT_GT(vbrTable, 0);
    ASSERT_GT(decTable, 20);
    auto insert = [](const QByteArray &out, qsizetype at, const char *line) {
        return out.left(at) + "\n" + line + "\n" + out.mid(at);
    };
    const Case cases[] = {
        {"real CBR", cbr, false, false},
        {"real VBR", vbr, false, false},
        {"real decode", dec, true, false},
        {"error in the table", insert(cbr, cbrTable, "Error writing to the output file"), false, true},
        {"error in a VBR table", insert(vbr, vbrTable, "Error writing to the output file"), false, true},
        {"error after the table", cbr + "Error: could not update LAME tag.\n", false, true},
        {"tag written", cbr + "Writing LAME Tag...done\nReplayGain: -3.1dB\n", false, false},
        {"decoder's complaint in its table", insert(dec, decTable, "big_values too large! 341"), true, true},
        {"format change", dec + "Error: number of channels has changed in MP3 file - not supported\n", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startRun();
        feed(c.output, c.decode);
        EXPECT_EQ(GlobalVars.FileHadError, c.fails) << GlobalVars.LogLines.join(u'\n').toStdString();
    }
}

// An encoder that prints without end: the log keeps the first lines and the
// last ones of the file, and says how many it left out.
TEST_F(OutputParser, OneFilesLogIsBounded)
{
    QByteArray flood;
    for (int i = 0; i < 20000; ++i)
        flood += "noise " + QByteArray::number(i) + "\n";
    feed(flood + QByteArray(500000, 'x'), false, {flood.size() / 3, flood.size() + 100000});
    const QStringList &log = GlobalVars.LogLines;
    EXPECT_TRUE(GlobalVars.FileHadError);
    EXPECT_LT(log.size(), 300);
    EXPECT_EQ(log.first(), QStringLiteral("noise 0"));
    const qsizetype leftOut = log.indexOf(QRegularExpression(QStringLiteral("^\\[\\d+ more lines of the encoder's output left out\\]$")));
    ASSERT_GT(leftOut, 0);
    // The end of the output is there, cut to a line of bounded length.
    EXPECT_TRUE(log.at(log.size() - 2).startsWith(QStringLiteral("xxxx")));
    for (const QString &line : log)
        EXPECT_LE(line.size(), 1000);
    EXPECT_TRUE(GlobalVars.PendingOutput.isEmpty());
}

TEST_F(OutputParser, EncodingLinesSetTheDisplay)
{
    display.status = QStringLiteral("Status=50%");
    feed("Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3\n", false);
    EXPECT_EQ(display.output, QStringLiteral("Outputformat: 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3"));
    EXPECT_EQ(display.status, QStringLiteral("Status=50%")) << "\"Encoding as\" is no file start";
    feed("Encoding a.wav to a.mp3\n", false);
    EXPECT_EQ(display.status, QStringLiteral("Status=0%"));
    EXPECT_EQ(display.statusRemaining, QStringLiteral("?"));
}

TEST_F(OutputParser, LineEndsAndSplitLines)
{
    parse("Encoding a.wav", false, false);
    EXPECT_TRUE(GlobalVars.LogLines.isEmpty()) << "a line without its end waits";
    parse(" to a.mp3\r", false, false);
    parse("\nUsing polyphase lowpass filter\n\rLAME 3.100\r\r\n", false, false);
    EXPECT_EQ(GlobalVars.LogLines, QStringList({QStringLiteral("Encoding a.wav to a.mp3"),
                                                QStringLiteral("Using polyphase lowpass filter"),
                                                QStringLiteral("LAME 3.100")}));
    parse("Bad thing", false, true);
    EXPECT_EQ(GlobalVars.LogLines.at(3), QStringLiteral("Bad thing")) << "nothing is held back once the child ended";
    parse(QByteArray("Enc\0oding junk\n", 15), false, true);
    EXPECT_EQ(GlobalVars.LogLines.at(5), QStringLiteral("Enc")) << "a zero byte ends the chunk";
}

TEST_F(OutputParser, ProgressIsPacedButTheLastLineIsKept)
{
    const QByteArray header = "    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \r";
    const QByteArray first = "   100/767    (13%)|    0:01/    0:07|    0:01/    0:07|   20.100x|    0:06 \r";
    const QByteArray later = "   500/767    (65%)|    0:05/    0:07|    0:05/    0:07|   20.100x|    0:02 \r";
    const QByteArray last = "   767/767   (100%)|    0:07/    0:07|    0:07/    0:07|   20.100x|    0:00 \r";
    parse(header + first, false, false);
    EXPECT_EQ(display.status, QStringLiteral("Status=13%"));
    EXPECT_EQ(display.statusRemaining, QStringLiteral("0:06"));
    EXPECT_EQ(display.elapsed, QStringLiteral("0:00:00"));
    now += 5.0 / 86400;
    parse(later, false, false);
    EXPECT_EQ(display.status, QStringLiteral("Status=13%")) << "within 10 seconds nothing changes";
    EXPECT_TRUE(GlobalVars.LastProgressLine.startsWith(QStringLiteral("   500/767")));
    EXPECT_FALSE(EncodeOutputComplete());
    now += 1.0 / 86400;
    parse(last, false, false);
    EXPECT_EQ(display.status, QStringLiteral("Status=13%"));
    EXPECT_TRUE(EncodeOutputComplete()) << "the pace must not hide the last line";
    EXPECT_EQ(EncodeSummaryLine(), QStringLiteral("Encoded 767 samples in 0:07 (CPU: 0:07) (20.100x)"));
    now += 5.0 / 86400;
    parse("", false, true);
    FinishEncodeOutput(true, &display, clock());
    EXPECT_EQ(display.status, QStringLiteral("Status=100%"));
    EXPECT_EQ(display.elapsed, QStringLiteral("0:00:11"));
    EXPECT_EQ(GlobalVars.FilePercent, 100);
}

TEST_F(OutputParser, BatchFiguresAndEstimate)
{
    GlobalVars.BytesTotal = 4000;
    GlobalVars.BytesFinished = 1000;
    GlobalVars.FileBytes = 2000;
    now = 100.0 + 60.0 / 86400; // one minute into the run
    parse("    Frame          |\n   100/767   (50%)|    0:01/    0:07|    0:01/    0:07|   20.100x|    0:06 \n",
          false, false);
    EXPECT_EQ(GlobalVars.BytesDone, 2000);
    EXPECT_EQ(GlobalVars.BatchPercent, 50);
    EXPECT_EQ(display.batch, QStringLiteral("Batch=50%"));
    EXPECT_EQ(display.batchBar, 500);
    EXPECT_EQ(display.estimated, QStringLiteral("0:02:00"));
    EXPECT_EQ(display.remaining, QStringLiteral("0:01:00"));
    EXPECT_EQ(display.title, QStringLiteral("[50%] Kestrix"));

    startRun();
    GlobalVars.BytesTotal = 0;
    parse("    Frame          |\n   100/767   (50%)|\n", false, false);
    EXPECT_EQ(GlobalVars.BatchPercent, 0) << "no division by an empty total";
}

TEST_F(OutputParser, PercentColumnWithoutPercentReadsFromTheFirstCharacter)
{
    GlobalVars.PercentColumn = 0;
    parse("    Frame          |\n42 /767  |x\n", false, false);
    EXPECT_EQ(GlobalVars.PercentColumn, -3);
    EXPECT_EQ(display.status, QStringLiteral("Status=42%"));
}

TEST_F(OutputParser, DecodeRecords)
{
    struct Case {
        const char *record;
        int percent;
        bool complete;
    };
    const Case cases[] = {
        {"Frame#    50/200    128 kbps  LMSR  ", 25, false},
        {"Frame#   200/200    128 kbps   MS   ", 100, true},
        {"Frame#    50 [  200]", 25, false},
        {"Frame#     0/0      ", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        startRun();
        parse(QByteArray(c.record) + "\b\b\b\r", true, false);
        EXPECT_EQ(GlobalVars.FilePercent, c.percent);
        EXPECT_EQ(DecodeOutputComplete(), c.complete);
    }
}

TEST_F(OutputParser, AfterTheRunLinesAreOnlyLogged)
{
    ParseEncodeOutput("Could not find it\n   767/767   (100%)|\n", true, false, &display, clock());
    EXPECT_EQ(GlobalVars.LogLines.size(), 2);
    EXPECT_FALSE(GlobalVars.FileHadError);
    EXPECT_EQ(display.statusCalls, 0);
}

TEST_F(OutputParser, HistogramBlockEnablesTheButtonWhenItEnds)
{
    parse("    Frame          |\n 32 [  1] *\n", false, false);
    EXPECT_EQ(display.histograms, 0);
    EXPECT_EQ(GlobalVars.HistogramLines, QStringList{QStringLiteral(" 32 [  1] *")}) << "part received so far";
    parse("320 [  2] %%\n   100/767   (13%)|\n", false, false);
    EXPECT_EQ(display.histograms, 1);
    EXPECT_EQ(GlobalVars.HistogramLines.size(), 2);
    parse(" 64 [  3] ***\n", false, false);
    EXPECT_EQ(GlobalVars.HistogramLines, QStringList{QStringLiteral(" 64 [  3] ***")}) << "a new block replaces the old";
}

} // namespace
