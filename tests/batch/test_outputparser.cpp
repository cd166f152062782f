/*
 * Tests the parser that turns the encoder's console output into a file's log, progress figures,
 * histogram rows and error flag. Real output is captured once from the encoder run on generated
 * tones, then replayed through feed(), which cuts it into chunks as a pipe might and ends with the
 * matching Finish call. Hand-written lines cover single rules: line ends, progress rows, decode
 * records and histogram blocks. Many tests compare facts() snapshots to check that the chunk
 * boundaries do not change what the driver reads at the end of a file.
 */
#include "batch/filerun.h"
#include "batch/infofile.h"
#include "batch/outputparser.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Readable strings in failure messages.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Captured once per test program: the real encoder on generated tones.
struct Captures {
    // Raw bytes of each encoder run, kept unparsed with their control characters, so every test
    // replays the same output.
    QByteArray cbr, vbr, abr, decode, shortCbr;
};

// Runs the encoder only on the first call. The function-local static keeps the captures for every
// later test, so an EXPECT that fails inside the lambda is reported in whichever test called
// first.
const Captures &RealOutput()
{
    static const Captures c = [] {
        Captures out;
        // The directory and its tones are removed when the lambda returns; only the captured bytes
        // outlive it.
        QTemporaryDir dir;
        const QString stereo = dir.filePath(QStringLiteral("tone.wav"));
        const QString mono = dir.filePath(QStringLiteral("mono.wav"));
        const QString tiny = dir.filePath(QStringLiteral("tiny.wav"));
        EXPECT_TRUE(MakeTone(stereo, 3.0));
        EXPECT_TRUE(MakeTone(mono, 2.0, 1));
        EXPECT_TRUE(MakeTone(tiny, 0.2));
        const QString mp3 = dir.filePath(QStringLiteral("out.mp3"));
        // Each run must exit with code 0. Its output is returned even when that check fails, so
        // the static is still built and the later tests still run.
        auto lame = [&](QStringList args) {
            const ProgramRun run = RunProgram(QStringLiteral("lame"), args);
            EXPECT_EQ(run.exitCode, 0) << run.output.constData();
            return run.output;
        };
        out.cbr = lame({QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-m"), QStringLiteral("j"), stereo, mp3});
        // The decode run reads the CBR file before the VBR, ABR and short runs overwrite the same
        // out.mp3, so these two calls must stay first and in this order.
        out.decode = lame({QStringLiteral("--decode"), mp3, dir.filePath(QStringLiteral("back.wav"))});
        out.vbr = lame({QStringLiteral("-V"), QStringLiteral("2"), stereo, mp3});
        out.abr = lame({QStringLiteral("--abr"), QStringLiteral("160"), mono, mp3});
        // The shortest tone gives output small enough to try every split point in one test.
        out.shortCbr = lame({QStringLiteral("-b"), QStringLiteral("128"), tiny, mp3});
        return out;
    }();
    return c;
}

class OutputParser : public ::testing::Test {
protected:
    void SetUp() override { LoadInfoFile(AppPaths::infoFile()); }
    // A fresh file, as the driver starts one.
    void startRun() { run = std::make_unique<TFileRun>(); }
    // Feeds `output` in chunks of the given sizes (the rest in one chunk); the
    // child is seen ended only with the last chunk.
    void feed(const QByteArray &output, bool decode, const QList<qsizetype> &cuts = {})
    {
        // Cuts are absolute byte offsets in ascending order. For example, cuts {3, 7} on 10 bytes
        // feed [0,3) and [3,7) with ended false, then [7,10) with ended true.
        qsizetype pos = 0;
        for (qsizetype cut : cuts) {
            parse(output.mid(pos, cut - pos), decode, false);
            pos = cut;
        }
        parse(output.mid(pos), decode, true);
        // Finish runs after the ended chunk, as the driver calls it once the child has exited.
        decode ? FinishDecodeOutput(*run) : FinishEncodeOutput(*run);
    }
    void parse(const QByteArray &chunk, bool decode, bool ended)
    {
        decode ? ParseDecodeOutput(*run, chunk, ended) : ParseEncodeOutput(*run, chunk, ended);
    }
    QStringList log() const { return run->logBlock(); }
    // Everything the driver reads at the end of a file.
    QStringList facts() const
    {
        // The histogram marker separates log lines from histogram rows, so a row that moved from
        // one list to the other still changes the snapshot.
        QStringList f = log();
        f << QStringLiteral("--histogram--") << run->histogramLines;
        // Flags and numbers become strings, so one QStringList equality covers them all.
        // pendingOutput is included, so unparsed leftover bytes also count as a difference.
        f << run->lastProgressLine << QString::number(run->hadError) << QString::number(run->frameTableSeen)
          << QString::number(EncodeOutputComplete(*run)) << QString::number(DecodeOutputComplete(*run))
          << QString::fromLatin1(run->pendingOutput) << QString::number(run->percent)
          << QString::number(run->histogramBlocks);
        return f;
    }

    ProgramDir programDir;
    // Built here too, so tests that never call startRun still have a run to feed.
    std::unique_ptr<TFileRun> run = std::make_unique<TFileRun>();
};

// True if any line still holds ESC, backspace or a carriage return. The parser must strip these
// from everything it logs or stores.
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
    const QStringList lines = log();
    EXPECT_FALSE(run->hadError) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run->frameTableSeen);
    EXPECT_TRUE(EncodeOutputComplete(*run));
    EXPECT_TRUE(run->lastProgressLine.contains(QStringLiteral("(100%)|"))) << run->lastProgressLine.toStdString();
    // The summary is built from the final progress row: frame count, real time, CPU time and play
    // speed, as the hand-made rows further down show.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Encoded \\d+ samples in \\d+:\\d\\d \\(CPU: \\d+:\\d\\d\\) \\([0-9.]+x\\)$"))
                    .match(EncodeSummaryLine(*run))
                    .hasMatch())
        << EncodeSummaryLine(*run).toStdString();
    EXPECT_FALSE(HasControls(lines));
    // No line of real output may be followed by the error marker.
    EXPECT_FALSE(lines.contains(QStringLiteral("^^^ Error Line! ^^^")));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("LAME 3.100")));
    // The statistics block reaches the log once, with its final figures, just
    // before the lines that follow the table.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\s+kbps"))).size(), 1);
    // The ASSERT keeps tag - 1 in range and leaves room for the statistics block before the tag
    // line. The row right above the tag line must carry the final 128.0 figure.
    const qsizetype tag = lines.indexOf(QStringLiteral("Writing LAME Tag...done"));
    ASSERT_GE(tag, 3);
    EXPECT_TRUE(lines[tag - 1].contains(QStringLiteral("128.0"))) << lines[tag - 1].toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("ReplayGain: ")));
    // Progress rows such as "767/767 ..." never reach the log; they only move the figures.
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^\\s*\\d+/"))).size());

    EXPECT_TRUE(run->versionBanner.startsWith(QStringLiteral("LAME 3.100")));
    EXPECT_TRUE(run->outputFormat.startsWith(QStringLiteral("Outputformat: 44.1 kHz j-stereo MPEG-1 Layer III")));
    EXPECT_EQ(run->percent, 100);
    // remaining is the ETA column of the last progress row, which is 0:00 at the end.
    EXPECT_EQ(run->remaining, QStringLiteral("0:00"));
}

TEST_F(OutputParser, RealVbrEncodeCollectsTheLastHistogramBlock)
{
    feed(RealOutput().vbr, false);
    EXPECT_FALSE(run->hadError);
    EXPECT_TRUE(EncodeOutputComplete(*run));
    const QStringList &rows = run->histogramLines;
    // The kept block has one row per bitrate, from 32 to 320: 14 rows.
    ASSERT_EQ(rows.size(), 14) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral(" 32 [")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("320 [")));
    EXPECT_FALSE(HasControls(rows));
    qsizetype stars = 0;
    for (const QString &l : rows) {
        // The bitrate is right-aligned in three places followed by a space, so column 4 is the
        // bracket in every row, as in " 32 [" and "320 [".
        EXPECT_EQ(l.at(4), QLatin1Char('['));
        stars += l.count(QLatin1Char('*')) + l.count(QLatin1Char('%'));
    }
    EXPECT_GT(stars, 0);
    EXPECT_GE(run->histogramBlocks, 1);
    // Histogram rows go to histogramLines and never to the log.
    EXPECT_FALSE(log().filter(QRegularExpression(QStringLiteral("^...\\s\\["))).size());
}

TEST_F(OutputParser, RealAbrMonoEncodeIsComplete)
{
    feed(RealOutput().abr, false);
    EXPECT_FALSE(run->hadError);
    EXPECT_TRUE(EncodeOutputComplete(*run));
    // A mono source shows as single-ch in the format line.
    EXPECT_TRUE(run->outputFormat.contains(QStringLiteral("single-ch")));
    EXPECT_FALSE(EncodeSummaryLine(*run).isEmpty());
}

TEST_F(OutputParser, RealDecodeIsCompleteWithoutFailing)
{
    feed(RealOutput().decode, true);
    const QStringList lines = log();
    EXPECT_FALSE(run->hadError) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(DecodeOutputComplete(*run)) << run->lastProgressLine.toStdString();
    EXPECT_EQ(run->percent, 100);
    EXPECT_EQ(run->outputFormat, QStringLiteral("Outputformat: .WAV"));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("input:  ")));
    EXPECT_FALSE(HasControls(lines));
    // Decode Frame# records, like encode progress rows, update the figures without being logged.
    EXPECT_TRUE(lines.filter(QStringLiteral("Frame#")).isEmpty());
}

// Whatever the chunk boundaries, the driver must find the same facts.
TEST_F(OutputParser, ChunkBoundariesDoNotChangeTheResult)
{
    struct Case {
        const char *name;
        QByteArray output;
        bool decode;
    };
    // Each capture is parsed once whole and once a byte at a time, and both snapshots must be
    // equal.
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
        // Cuts at 1 to size-1 make every chunk a single byte; the last byte arrives with ended
        // true.
        for (qsizetype i = 1; i < c.output.size(); ++i)
            bytes << i;
        feed(c.output, c.decode, bytes);
        EXPECT_EQ(facts(), whole) << "1-byte chunks";
    }
}

TEST_F(OutputParser, EverySplitPointOfAShortEncodeGivesTheSameResult)
{
    const QByteArray out = RealOutput().shortCbr;
    // Guards against an empty or cut-short capture before the loop of splits starts.
    ASSERT_GT(out.size(), 300);
    feed(out, false);
    const QStringList whole = facts();
    EXPECT_TRUE(EncodeOutputComplete(*run));
    for (qsizetype cut = 1; cut < out.size(); ++cut) {
        startRun();
        feed(out, false, {cut});
        // ASSERT stops at the first split that differs instead of reporting hundreds of failures.
        ASSERT_EQ(facts(), whole) << "split at " << cut;
    }
}

// A source whose name holds a line break: the encoder prints the name as it
// is, and the message naming it is still one message, however the output
// is cut into chunks.
TEST_F(OutputParser, NamesWithLineBreaksStayInTheirMessage)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QString input, output;
        bool decode;
    };
    // Names holding LF, and CR plus CRLF: bytes the parser otherwise takes as line ends.
    const QString tone = dir.filePath(QStringLiteral("a\nb.wav"));
    const QString crTone = dir.filePath(QStringLiteral("c\rd\r\n.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("e\nf.mp3"));
    ASSERT_TRUE(MakeTone(tone, 0.2));
    ASSERT_TRUE(MakeTone(crTone, 0.2));
    const Case cases[] = {
        {"encode", tone, dir.filePath(QStringLiteral(".kx-1.part")), false},
        {"encode, CR", crTone, dir.filePath(QStringLiteral(".kx-2.part")), false},
        {"encode to a broken name", tone, mp3, false},
        {"decode", mp3, dir.filePath(QStringLiteral("g\nh.wav")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun lame = RunProgram(QStringLiteral("lame"), c.decode ? QStringList{QStringLiteral("--decode"), c.input, c.output}
                                                                              : QStringList{c.input, c.output});
        ASSERT_EQ(lame.exitCode, 0) << lame.output.constData();
        // encodeName gives the bytes the encoder received for the name, so this shows the break is
        // printed as it is.
        ASSERT_TRUE(lame.output.contains(QFile::encodeName(c.input))) << "the encoder names the file";
        // Every replay starts from a fresh run that knows the input, temporary and output names,
        // which are the names that may appear inside a message.
        const auto begin = [&] {
            startRun();
            run->input = c.input;
            run->temporary = c.output;
            run->output = c.decode ? c.output : dir.filePath(QStringLiteral("a\nb.mp3"));
        };
        begin();
        feed(lame.output, c.decode);
        const QStringList whole = facts();
        EXPECT_FALSE(run->hadError) << log().join(u'\n').toStdString();
        EXPECT_TRUE(c.decode ? DecodeOutputComplete(*run) : EncodeOutputComplete(*run));
        // Every two-chunk split must give the same snapshot as the whole output.
        for (qsizetype cut = 1; cut < lame.output.size(); ++cut) {
            begin();
            feed(lame.output, c.decode, {cut});
            ASSERT_EQ(facts(), whole) << "split at " << cut;
        }
    }
    // Another file's name is no part of this one's messages.
    startRun();
    // The run knows another name, so the broken name splits its message into stray lines, each
    // judged on its own, and the file fails.
    run->input = dir.filePath(QStringLiteral("other.wav"));
    feed(RunProgram(QStringLiteral("lame"), {tone, dir.filePath(QStringLiteral(".kx-3.part"))}).output, false);
    EXPECT_TRUE(run->hadError);
}

TEST_F(OutputParser, TruncatedOutputIsNotComplete)
{
    const QByteArray out = RealOutput().cbr;
    // lastIndexOf finds the final 100% row. Dropping the 15 bytes before it loses that row, so the
    // encode is not complete, yet nothing counts as an error.
    const qsizetype last = out.lastIndexOf("(100%)");
    ASSERT_GT(last, 0);
    feed(out.left(last - 15), false);
    EXPECT_FALSE(EncodeOutputComplete(*run));
    EXPECT_FALSE(run->hadError);

    startRun();
    const QByteArray dec = RealOutput().decode;
    // Half of the decode output lacks the final Frame# record.
    feed(dec.left(dec.size() / 2), true);
    EXPECT_FALSE(DecodeOutputComplete(*run));
}

TEST_F(OutputParser, LinesBeforeTheTableAreJudged)
{
    // Each case is one line ending in CRLF. fails is the expected hadError, and marker says
    // whether the error marker line follows. A decode header error fails without a marker.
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
        const QStringList lines = log();
        EXPECT_EQ(run->hadError, c.fails);
        // The line is logged as it was received, without its CRLF.
        EXPECT_EQ(lines.first(), QString::fromLatin1(c.line));
        EXPECT_EQ(lines.contains(QStringLiteral("^^^ Error Line! ^^^")), c.marker);
        if (c.marker) {
            // The marker sits right after the offending line.
            EXPECT_EQ(lines.at(1), QStringLiteral("^^^ Error Line! ^^^"));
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
    // Inserts go just before the first 100% text, so table output continues after them.
    const qsizetype cbrTable = cbr.indexOf("(100%)"), vbrTable = vbr.indexOf("(100%)");
    // Twenty bytes past Frame# lies inside the first decode record. The ASSERT below fails if
    // indexOf returned -1, since -1 + 20 is 19.
    const qsizetype decTable = dec.indexOf("Frame#") + 20;
    ASSERT_GT(cbrTable, 0);
    ASSERT_GT(vbrTable, 0);
    ASSERT_GT(decTable, 20);
    // Wraps the line in newlines, so it stands alone instead of joining a row.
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
        EXPECT_EQ(run->hadError, c.fails) << log().join(u'\n').toStdString();
    }
}

// An encoder that prints without end: the log keeps the first lines and the
// last ones of the file, and says how many it left out.
TEST_F(OutputParser, OneFilesLogIsBounded)
{
    QByteArray flood;
    // 20000 short lines, then 500000 bytes with no line end. The cuts fall a third of the way into
    // the lines and 100000 bytes into the x run, so the long line spans two chunks and ends only
    // with the child.
    for (int i = 0; i < 20000; ++i)
        flood += "noise " + QByteArray::number(i) + "\n";
    feed(flood + QByteArray(500000, 'x'), false, {flood.size() / 3, flood.size() + 100000});
    const QStringList lines = log();
    EXPECT_TRUE(run->hadError);
    EXPECT_LT(lines.size(), 300);
    EXPECT_EQ(lines.first(), QStringLiteral("noise 0"));
    // The marker gives the count of lines dropped between the kept head and the kept tail.
    const qsizetype leftOut = lines.indexOf(QRegularExpression(QStringLiteral("^\\[\\d+ more lines of the encoder's output left out\\]$")));
    ASSERT_GT(leftOut, 0);
    // The end of the output is there, cut to a line of bounded length.
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("xxxx")));
    for (const QString &line : lines)
        EXPECT_LE(line.size(), 1000);
    // Nothing is left pending once Finish has run.
    EXPECT_TRUE(run->pendingOutput.isEmpty());
}

TEST_F(OutputParser, EncodingLinesSetTheFileFigures)
{
    // The "Encoding as " prefix is replaced by "Outputformat: " and the rest is kept.
    feed("Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3\n", false);
    EXPECT_EQ(run->outputFormat, QStringLiteral("Outputformat: 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3"));
    EXPECT_FALSE(run->hadError);
}

TEST_F(OutputParser, LineEndsAndSplitLines)
{
    // A partial line is held back until its end arrives in a later chunk.
    parse("Encoding a.wav", false, false);
    EXPECT_TRUE(log().isEmpty()) << "a line without its end waits";
    parse(" to a.mp3\r", false, false);
    // \r, \n, \n\r and \r\r\n each end a line, and no empty lines are logged, leaving three
    // entries.
    parse("\nUsing polyphase lowpass filter\n\rLAME 3.100\r\r\n", false, false);
    EXPECT_EQ(log(), QStringList({QStringLiteral("Encoding a.wav to a.mp3"), QStringLiteral("Using polyphase lowpass filter"),
                                  QStringLiteral("LAME 3.100")}));
    parse("Bad thing", false, true);
    EXPECT_EQ(log().at(3), QStringLiteral("Bad thing")) << "nothing is held back once the child ended";
    // 15 bytes: the zero at index 3 cuts off everything after it, the newline included.
    parse(QByteArray("Enc\0oding junk\n", 15), false, true);
    EXPECT_EQ(log().at(5), QStringLiteral("Enc")) << "a zero byte ends the chunk";
}

// Every progress line is read, however quickly they come: the display's
// pace is the driver's, never the parser's.
TEST_F(OutputParser, EveryProgressLineMovesTheFigures)
{
    // Each row ends in CR, as a console row that overwrites itself.
    const QByteArray header = "    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \r";
    const QByteArray first = "   100/767    (13%)|    0:01/    0:07|    0:01/    0:07|   20.100x|    0:06 \r";
    const QByteArray later = "   500/767    (65%)|    0:05/    0:07|    0:05/    0:07|   20.100x|    0:02 \r";
    const QByteArray last = "   767/767   (100%)|    0:07/    0:07|    0:07/    0:07|   20.100x|    0:00 \r";
    parse(header + first, false, false);
    // 13 and 0:06 come from the (13%) column and the ETA column of the first row.
    EXPECT_EQ(run->percent, 13);
    EXPECT_EQ(run->remaining, QStringLiteral("0:06"));
    parse(later, false, false);
    EXPECT_EQ(run->percent, 65);
    EXPECT_EQ(run->remaining, QStringLiteral("0:02"));
    EXPECT_FALSE(EncodeOutputComplete(*run));
    parse(last, false, false);
    EXPECT_EQ(run->percent, 100);
    EXPECT_TRUE(EncodeOutputComplete(*run));
    // The summary takes 767, 0:07, 0:07 and 20.100x from the 100% row.
    EXPECT_EQ(EncodeSummaryLine(*run), QStringLiteral("Encoded 767 samples in 0:07 (CPU: 0:07) (20.100x)"));
}

TEST_F(OutputParser, PercentColumnWithoutPercentReadsFromTheFirstCharacter)
{
    // A data row with no percent sign, after a Frame header.
    parse("    Frame          |\n42 /767  |x\n", false, false);
    // The stored column is -3, and percent is read from the row's start: "42 /767" gives 42.
    EXPECT_EQ(run->percentColumn, -3);
    EXPECT_EQ(run->percent, 42);
}

TEST_F(OutputParser, DecodeRecords)
{
    struct Case {
        const char *record;
        int percent;
        bool complete;
    };
    // percent is current over total: 50/200 gives 25, and the bracket form "50 [ 200]" gives the
    // same. 0/0 gives 0, and only a record that reached its total is complete.
    const Case cases[] = {
        {"Frame#    50/200    128 kbps  LMSR  ", 25, false},
        {"Frame#   200/200    128 kbps   MS   ", 100, true},
        {"Frame#    50 [  200]", 25, false},
        {"Frame#     0/0      ", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        startRun();
        // Backspaces and a CR end each record, as the decoder writes them.
        parse(QByteArray(c.record) + "\b\b\b\r", true, false);
        EXPECT_EQ(run->percent, c.percent);
        EXPECT_EQ(DecodeOutputComplete(*run), c.complete);
    }
}

TEST_F(OutputParser, HistogramBlockCountsWhenItEnds)
{
    // A block is counted only once a line that is not a row follows it; rows received so far are
    // already visible.
    parse("    Frame          |\n 32 [  1] *\n", false, false);
    EXPECT_EQ(run->histogramBlocks, 0);
    EXPECT_EQ(run->histogramLines, QStringList{QStringLiteral(" 32 [  1] *")}) << "part received so far";
    // The progress row ends the block: one block counted, two rows kept.
    parse("320 [  2] %%\n   100/767   (13%)|\n", false, false);
    EXPECT_EQ(run->histogramBlocks, 1);
    EXPECT_EQ(run->histogramLines.size(), 2);
    parse(" 64 [  3] ***\n", false, false);
    EXPECT_EQ(run->histogramLines, QStringList{QStringLiteral(" 64 [  3] ***")}) << "a new block replaces the old";
}

} // namespace
