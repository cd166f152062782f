#include "batch/outputparser.h"

#include "batch/filerun.h"
#include "batch/infofile.h"

#include <QDateTime>
#include <QFile>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using Line = std::string_view;

// Bounds on what one file's output may hold in memory: the text held back
// for want of a line end, the lines of one histogram or statistics block and
// the length of a logged line (TFileRun::log bounds the number of lines).
constexpr qsizetype kMaxHeldBack = 64 * 1024;
constexpr qsizetype kMaxBlockLines = 64;
constexpr qsizetype kMaxLoggedLine = 1000;

bool startsWith(Line line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Characters `from` (1-based) to `from + count - 1` of `line`, clipped to the
// line; a start before the first character reads from the first.
Line columns(Line line, qsizetype from, qsizetype count)
{
    if (from < 1)
        from = 1;
    if (from > qsizetype(line.size()))
        return {};
    return line.substr(size_t(from - 1), size_t(count));
}

Line trimmed(Line s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool isBlank(Line s) { return trimmed(s).empty(); }

// A whole decimal number with an optional sign; nothing else.
bool readInteger(Line s, qint64 &value)
{
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 18)
        return false;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

qint64 integerOr(Line s, qint64 fallback)
{
    qint64 v = 0;
    return readInteger(s, v) ? v : fallback;
}

QString text(Line s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Removes terminal control sequences (ESC "[" ... final byte, ESC "]" ... BEL
// or ESC "\", ESC and one character) and backspaces, in place. The encoder
// writes them even to a pipe: "[K" after each table line, "[A" to move back
// up over its statistics block, backspaces after each decode record.
qsizetype stripControls(char *p, qsizetype n)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < n;) {
        const char c = p[i];
        if (c == '\b') {
            ++i;
        } else if (c == '\x1b') {
            ++i;
            if (i < n && p[i] == '[') {
                ++i;
                while (i < n && static_cast<unsigned char>(p[i]) >= 0x20 && static_cast<unsigned char>(p[i]) <= 0x3f)
                    ++i;
                if (i < n && static_cast<unsigned char>(p[i]) >= 0x40 && static_cast<unsigned char>(p[i]) <= 0x7e)
                    ++i;
            } else if (i < n && p[i] == ']') {
                ++i;
                while (i < n && p[i] != '\a' && !(p[i] == '\x1b' && i + 1 < n && p[i + 1] == '\\'))
                    ++i;
                i += (i < n && p[i] == '\a') ? 1 : 2;
            } else if (i < n) {
                ++i;
            }
        } else {
            p[out++] = c;
            ++i;
        }
    }
    return out;
}

// A progress line of the encoder's table starts with the frame counter,
// "   767/767   (100%)|...": blanks, digits and "/", and has column bars.
// The statistics and time-bar lines printed inside the table never do.
bool isProgressLine(Line line)
{
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != '/')
        return false;
    return line.find('|', i) != Line::npos;
}

// Lines of the statistics block the encoder redraws inside its table:
// the time bar "----------00:17-------...", the header
// "   kbps        LR    MS  %     long switch short %" and its figures
// "  128.0      100.0        97.4   1.7   0.9".
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isTimeBar(Line line)
{
    if (line.empty() || (line.front() != '-' && !isDigit(line.front())))
        return false;
    for (char c : line)
        if (c != '-' && c != ':' && c != ' ' && !isDigit(c))
            return false;
    return line.find("-----") != Line::npos;
}

// A histogram row, " 32 [  1] *" or "128 [ 52] *****%%%": the 5th character is "[".
bool isHistogramLine(Line line) { return line.size() >= 5 && line[4] == '['; }

bool isStatisticsLine(Line line)
{
    const Line t = trimmed(line);
    if (startsWith(t, "kbps"))
        return true;
    for (char c : t)
        if (c != '.' && c != ' ' && c != '%' && !isDigit(c))
            return false;
    return true;
}

// Lines gathered within one chunk as views into the chunk's buffer and turned
// into strings only once per chunk, however many blocks the chunk held; the
// stored list keeps the part received in earlier chunks.
struct ChunkBlock {
    QStringList *stored = nullptr;
    std::vector<Line> rows;
    bool extendsStored = true; // the stored lines belong to the same block

    void restart()
    {
        rows.clear();
        extendsStored = false;
    }
    // A real block has a few lines; an encoder repeating such lines without
    // end keeps only the first ones.
    void push(Line row)
    {
        if (qsizetype(rows.size()) + (extendsStored ? stored->size() : 0) < kMaxBlockLines)
            rows.push_back(row);
    }
    QStringList lines() const
    {
        QStringList out = extendsStored ? *stored : QStringList();
        for (Line r : rows)
            out.append(text(r));
        return out;
    }
    void store()
    {
        if (!extendsStored)
            stored->clear();
        for (Line r : rows)
            stored->append(text(r));
        rows.clear();
        extendsStored = true;
    }
};

// The file's own paths that hold a line break, as the encoder prints them
// ("Encoding /music/a<LF>b.wav to ...", "input:  /music/a<LF>b.mp3  (...)").
QList<QByteArray> namesWithLineBreaks(const TFileRun &run)
{
    QList<QByteArray> names;
    for (const QString *path : {&run.input, &run.plainCopy, &run.temporary, &run.output}) {
        if (path->contains(u'\n') || path->contains(u'\r'))
            names.append(QFile::encodeName(*path));
    }
    return names;
}

// A name as one line: its line breaks shown as the symbols for them, as the
// log shows them.
QByteArray asOneLine(QByteArray name)
{
    name.replace("\r", "\xE2\x90\x8D"); // SYMBOL FOR CARRIAGE RETURN
    name.replace("\n", "\xE2\x90\x8A"); // SYMBOL FOR LINE FEED
    return name;
}

// Where the end of `buf` begins a name it has not finished, past one of the
// name's line breaks; -1 when it does not.
qsizetype unfinishedName(const QByteArray &buf, const QList<QByteArray> &names)
{
    qsizetype from = -1;
    for (const QByteArray &name : names) {
        for (qsizetype p = std::max<qsizetype>(0, buf.size() - name.size() + 1); p < buf.size(); ++p) {
            const QByteArray begun = name.left(buf.size() - p);
            if ((begun.contains('\n') || begun.contains('\r')) && QByteArrayView(buf).sliced(p) == begun) {
                from = from < 0 ? p : std::min(from, p);
                break;
            }
        }
    }
    return from;
}

// Puts the held-back text in front of the chunk, cuts the chunk at a zero
// byte, and holds back the text after the last line end when asked to. The
// file's own names are made one line each, so that a line break in a name
// does not split the message that names it.
QByteArray takeChunk(TFileRun &run, QByteArrayView chunk, bool holdBack)
{
    if (const void *zero = std::memchr(chunk.data(), 0, size_t(chunk.size())))
        chunk = chunk.first(static_cast<const char *>(zero) - chunk.data());
    QByteArray buf = std::move(run.pendingOutput);
    run.pendingOutput = QByteArray();
    buf.append(chunk);
    const QList<QByteArray> names = namesWithLineBreaks(run);
    for (const QByteArray &name : names)
        buf.replace(name, asOneLine(name));
    if (holdBack) {
        qsizetype last = buf.size() - 1;
        // A name the chunk cut after one of its line breaks waits, with its
        // line, for its rest.
        if (const qsizetype cut = unfinishedName(buf, names); cut >= 0)
            last = cut - 1;
        while (last >= 0 && buf[last] != '\r' && buf[last] != '\n')
            --last;
        // Text that never ends a line is taken as a line once it is long
        // enough, so that it cannot pile up without end.
        if (buf.size() - last - 1 <= kMaxHeldBack) {
            run.pendingOutput = buf.mid(last + 1);
            buf.truncate(last + 1);
        }
    }
    return buf;
}

// Calls `handle` for each non-blank line of `buf` (ended by CR, LF or CR LF),
// control sequences removed. The views stay valid while `buf` lives.
template <typename F>
void forEachLine(QByteArray &buf, F &&handle)
{
    char *p = buf.data();
    const qsizetype n = buf.size();
    qsizetype start = 0;
    bool controls = false;
    for (qsizetype i = 0; i <= n; ++i) {
        // Skip eight ordinary characters at a time: a word holds a byte
        // below 0x1c (a line end, ESC or backspace) exactly when
        // (x - 0x1c..1c) & ~x & 0x80..80 is not zero.
        while (i + 8 <= n) {
            quint64 x;
            std::memcpy(&x, p + i, 8);
            if ((x - 0x1c1c1c1c1c1c1c1cULL) & ~x & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        const char c = i < n ? p[i] : '\n';
        if (static_cast<unsigned char>(c) > 0x1b)
            continue;
        if (c == '\x1b' || c == '\b') {
            controls = true;
            continue;
        }
        if (c != '\r' && c != '\n')
            continue;
        qsizetype len = i - start;
        if (controls)
            len = stripControls(p + start, len);
        const Line line(p + start, size_t(len));
        if (!isBlank(line))
            handle(line);
        start = i + 1;
        controls = false;
    }
}

void logLine(TFileRun &run, Line line) { run.log(text(line.substr(0, size_t(kMaxLoggedLine)))); }

// An unexpected line fails the file, wherever it comes in the output.
void judgeEncodeLine(TFileRun &run, Line line)
{
    const TGlobalVars &g = GlobalVars;
    if (IsExpectedMessage(text(line), g.EncodeInfoMsgs, g.EncodeInfoLengths))
        return;
    run.hadError = true;
    run.log(QStringLiteral("^^^ Error Line! ^^^"));
}

// The percentage and the remaining time of an encoder progress line:
// "   767/767   (100%)|    0:00/    0:00|    0:00/    0:00|   143.40x|    0:00 "
//  frame/total in 1-13, percent in the 3 characters before the first "%",
//  CPU time 21-28, real time 39-46, speed 57-66, remaining time 68-76.
void takeEncodeProgress(TFileRun &run, Line line)
{
    if (run.percentColumn == 0) {
        const size_t pos = line.find('%');
        run.percentColumn = (pos == Line::npos ? 0 : qint32(pos) + 1) - 3;
    }
    Line p = trimmed(columns(line, run.percentColumn, 3));
    if (!p.empty() && p.front() == '(')
        p = trimmed(p.substr(1));
    const qint64 n = integerOr(p, 0);
    if (n >= 1 && n <= 100)
        run.percent = qint32(n);
    run.remaining = text(trimmed(columns(line, 68, 9)));
}

struct EncodeChunk {
    TFileRun &run;
    ChunkBlock histogram;     // the block being received
    ChunkBlock lastHistogram; // the last block completed in this chunk
    int histogramsCompleted = 0;
    ChunkBlock statistics;
    Line lastProgress;

    explicit EncodeChunk(TFileRun &r) : run(r)
    {
        histogram.stored = &run.histogramLines;
        histogram.extendsStored = run.inHistogram;
        lastHistogram.stored = &run.histogramLines;
        statistics.stored = &run.statisticsLines;
    }

    void flushStatistics()
    {
        for (const QString &row : statistics.lines())
            run.log(row);
        statistics.rows.clear();
        statistics.extendsStored = true;
        run.statisticsLines.clear();
    }

    void line(Line l)
    {
        if (startsWith(l, "LAME"))
            run.versionBanner = text(l);
        if (startsWith(l, "----- bitrate statistics -----")) {
            flushStatistics();
            run.inStatistics = true;
            logLine(run, l);
            return;
        }
        if (run.inStatistics) {
            logLine(run, l);
            if (!isStatisticsLine(l) && !isTimeBar(l) && !isHistogramLine(l))
                judgeEncodeLine(run, l);
            return;
        }
        if (run.frameTableSeen) {
            if (isHistogramLine(l)) {
                if (!run.inHistogram) {
                    run.inHistogram = true;
                    histogram.restart();
                }
                histogram.push(l);
                return;
            }
            if (run.inHistogram) {
                run.inHistogram = false;
                std::swap(lastHistogram.rows, histogram.rows);
                lastHistogram.extendsStored = histogram.extendsStored;
                ++histogramsCompleted;
                histogram.restart();
            }
            if (startsWith(l, "average:")) {
                logLine(run, l);
            } else if (isProgressLine(l)) {
                lastProgress = l;
            } else if (isTimeBar(l)) {
                statistics.restart();
                statistics.push(l);
            } else if (isStatisticsLine(l)) {
                statistics.push(l);
            } else {
                // "Writing LAME Tag...done", "ReplayGain: -8.3dB" and whatever
                // else follows the table: logged after the final figures,
                // and judged like the lines before the table.
                flushStatistics();
                logLine(run, l);
                judgeEncodeLine(run, l);
            }
            return;
        }
        if (startsWith(l, "    Frame          ")) {
            run.frameTableSeen = true;
            return;
        }
        logLine(run, l);
        // The indented lines the encoder wraps long messages onto
        // ("      to /a/long/path.mp3") are listed in the info-message file.
        if (startsWith(l, "Encoding as "))
            run.outputFormat = QStringLiteral("Outputformat: ") + text(trimmed(l.substr(12)));
        else if (!startsWith(l, "Encoding "))
            judgeEncodeLine(run, l);
    }

    void finish()
    {
        if (histogramsCompleted > 0) {
            lastHistogram.store();
            run.histogramBlocks += histogramsCompleted;
        }
        if (run.inHistogram)
            histogram.store();
        statistics.store();
        // Only the last progress line of a chunk is read: the figures of
        // the ones before it are overtaken anyway.
        if (!lastProgress.empty()) {
            run.lastProgressLine = text(lastProgress);
            takeEncodeProgress(run, lastProgress);
        }
    }
};

} // namespace

TDateTime SystemNow()
{
    // Days since 1899-12-30, the classic date-time origin.
    return double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

QString FormatRunTime(TDateTime span)
{
    qint64 seconds = span > 0 ? qint64(span * 86400.0 + 1e-6) : 0;
    const qint64 hours = (seconds / 3600) % 24;
    seconds %= 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int BarPosition(qint64 percent) { return int((percent * 1000 + 50) / 100); }

void ParseEncodeOutput(TFileRun &run, QByteArrayView chunk, bool processEnded)
{
    QByteArray buf = takeChunk(run, chunk, !processEnded);
    if (buf.isEmpty())
        return;
    EncodeChunk state(run);
    forEachLine(buf, [&state](Line l) { state.line(l); });
    state.finish();
}

void ParseDecodeOutput(TFileRun &run, QByteArrayView chunk, bool processEnded)
{
    QByteArray buf = takeChunk(run, chunk, !processEnded);
    if (buf.isEmpty())
        return;
    const TGlobalVars &g = GlobalVars;
    Line lastRecord;
    forEachLine(buf, [&](Line l) {
        if (startsWith(l, "Frame#")) {
            // "Frame#     2/116    128 kbps  LMSR" (backspaces removed); the
            // first one opens the table and is a record too.
            run.frameTableSeen = true;
            lastRecord = l;
            return;
        }
        logLine(run, l);
        if (!run.frameTableSeen && startsWith(l, "output: ")) {
            run.outputFormat = QStringLiteral("Outputformat: .WAV");
            return;
        }
        if (!run.frameTableSeen && startsWith(l, "input: "))
            return; // the file the program named itself
        // Inside the table too: "Error: number of channels has changed in
        // MP3 file - not supported" comes there, and the decoder still ends
        // with success after writing only part of the file.
        if (!IsExpectedMessage(text(l), g.DecodeInfoMsgs, g.DecodeInfoLengths))
            run.hadError = true;
    });
    if (!lastRecord.empty()) {
        run.lastProgressLine = text(lastRecord);
        const FrameCount count = DecodeFrameCount(run.lastProgressLine);
        if (count.total > 0) {
            const qint64 n = count.current * 100 / count.total;
            if (n >= 1 && n <= 100)
                run.percent = qint32(n);
        }
    }
}

void FinishEncodeOutput(TFileRun &run)
{
    if (!run.pendingOutput.isEmpty())
        ParseEncodeOutput(run, "\n", true);
    if (run.inHistogram) {
        run.inHistogram = false;
        ++run.histogramBlocks;
    }
    for (const QString &row : std::as_const(run.statisticsLines))
        run.log(row);
    run.statisticsLines.clear();
}

void FinishDecodeOutput(TFileRun &run)
{
    if (!run.pendingOutput.isEmpty())
        ParseDecodeOutput(run, "\n", true);
}

FrameCount EncodeFrameCount(const QString &progressLine)
{
    // "   116/116   (100%)|..." and, before the first frame, "     0/       ( 0%)|..."
    const QByteArray b = progressLine.toLatin1();
    const Line l(b.constData(), size_t(b.size()));
    FrameCount c;
    const size_t slash = l.find('/');
    if (slash == Line::npos || !isProgressLine(l))
        return c;
    c.current = integerOr(l.substr(0, slash), 0);
    Line rest = l.substr(slash + 1);
    const size_t open = rest.find('(');
    c.total = integerOr(rest.substr(0, open), 0);
    return c;
}

FrameCount DecodeFrameCount(const QString &record)
{
    // "Frame#     2/116    128 kbps  LMSR", or the total in brackets:
    // "Frame#     2 [  116]".
    const QByteArray b = record.toLatin1();
    const Line l(b.constData(), size_t(b.size()));
    FrameCount c;
    const size_t bracket = l.find('[');
    if (bracket != Line::npos) {
        const size_t close = l.find(']', bracket);
        c.current = integerOr(columns(l, 7, qsizetype(bracket) - 6), 0);
        c.total = integerOr(l.substr(bracket + 1, close == Line::npos ? Line::npos : close - bracket - 1), 0);
    } else {
        const size_t slash = l.find('/');
        if (slash == Line::npos)
            return c;
        c.current = integerOr(columns(l, 7, qsizetype(slash) - 6), 0);
        c.total = integerOr(l.substr(slash + 1, 7), 0);
    }
    return c;
}

bool EncodeOutputComplete(const TFileRun &run)
{
    const FrameCount c = EncodeFrameCount(run.lastProgressLine);
    return c.total > 0 && c.current >= c.total;
}

bool DecodeOutputComplete(const TFileRun &run)
{
    const FrameCount c = DecodeFrameCount(run.lastProgressLine);
    return c.total > 0 && c.current >= c.total;
}

QString EncodeSummaryLine(const TFileRun &run)
{
    const QByteArray b = run.lastProgressLine.toLatin1();
    const Line l(b.constData(), size_t(b.size()));
    // Same columns as the progress line above: count 8-13, CPU 21-28,
    // real time 39-46, speed 57-66.
    const Line count = trimmed(columns(l, 8, 6));
    if (integerOr(count, -1) < 1)
        return {};
    const QString cpu = text(trimmed(columns(l, 21, 8)));
    const QString real = text(trimmed(columns(l, 39, 8)));
    const QString speed = text(trimmed(columns(l, 57, 10)));
    const QString pattern = speed.contains(QLatin1Char('x')) ? QStringLiteral("Encoded %1 samples in %2 (CPU: %3) (%4)")
                                                             : QStringLiteral("Encoded %1 samples in %2 (CPU: %3) (%4 x)");
    return pattern.arg(text(count), real, cpu, speed);
}
