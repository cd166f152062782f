#include "batch/outputparser.h"

#include "batch/infofile.h"

#include <QDateTime>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using Line = std::string_view;

const QString kAppTitle = QStringLiteral("Kestrix");

// Bounds on what one file's output may hold in memory: the text held back
// for want of a line end, the lines of one histogram or statistics block,
// the length of a logged line, and the lines logged before only the last
// ones are kept (see LogEncoderLine).
constexpr qsizetype kMaxHeldBack = 64 * 1024;
constexpr qsizetype kMaxBlockLines = 64;
constexpr qsizetype kMaxLoggedLine = 1000;
constexpr qint32 kFileLogHead = 200;
constexpr qsizetype kFileLogTail = 50;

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
                while (i < n && (unsigned char)p[i] >= 0x20 && (unsigned char)p[i] <= 0x3f)
                    ++i;
                if (i < n && (unsigned char)p[i] >= 0x40 && (unsigned char)p[i] <= 0x7e)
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

void setBatchFigures(IRunDisplay *display, TDateTime elapsed)
{
    TGlobalVars &g = GlobalVars;
    g.BytesDone = g.FileBytes * g.FilePercent / 100 + g.BytesFinished;
    g.BatchPercent = g.BytesTotal > 0 ? qint32(g.BytesDone * 100 / g.BytesTotal) : 0;
    if (!display)
        return;
    display->setBatch(QStringLiteral("Batch=%1%").arg(g.BatchPercent), BarPosition(g.BatchPercent));
    if (g.BytesDone > 0) {
        const TDateTime estimated = double(g.BytesTotal) * elapsed / double(g.BytesDone);
        display->setEstimated(FormatRunTime(estimated));
        display->setRemaining(FormatRunTime(estimated - elapsed));
    }
    display->setTitle(QStringLiteral("[%1%] ").arg(g.BatchPercent) + kAppTitle);
}

void showFileStart(IRunDisplay *display)
{
    if (!display)
        return;
    const TGlobalVars &g = GlobalVars;
    display->setWorking(QStringLiteral("Working on file %1 of %2: \"%3\"")
                            .arg(g.FilesDone + g.FilesFailed + 1)
                            .arg(g.FilesTotal)
                            .arg(g.CurrentFileName));
    display->setStatus(QStringLiteral("Status=0%"), 0);
    display->setStatusRemaining(QStringLiteral("?"));
}

void showEncodeProgress(Line line, TDateTime now, IRunDisplay *display)
{
    TGlobalVars &g = GlobalVars;
    g.LastProgressUpdate = now;
    const TDateTime elapsed = now - g.RunStart;
    if (display)
        display->setElapsed(FormatRunTime(elapsed));
    // "   767/767   (100%)|    0:00/    0:00|    0:00/    0:00|   143.40x|    0:00 "
    //  frame/total in 1-13, percent in the 3 characters before the first "%",
    //  CPU time 21-28, real time 39-46, speed 57-66, remaining time 68-76.
    if (g.PercentColumn == 0) {
        const size_t pos = line.find('%');
        g.PercentColumn = (pos == Line::npos ? 0 : qint32(pos) + 1) - 3;
    }
    Line p = trimmed(columns(line, g.PercentColumn, 3));
    if (!p.empty() && p.front() == '(')
        p = trimmed(p.substr(1));
    const qint64 n = integerOr(p, 0);
    if (n >= 1 && n <= 100) {
        g.FilePercent = qint32(n);
        if (display)
            display->setStatus(QStringLiteral("Status=") + text(p) + QLatin1Char('%'), BarPosition(n));
    }
    if (display)
        display->setStatusRemaining(text(trimmed(columns(line, 68, 9))));
    setBatchFigures(display, elapsed);
}

void showDecodeProgress(Line record, TDateTime now, IRunDisplay *display)
{
    TGlobalVars &g = GlobalVars;
    g.LastProgressUpdate = now;
    const TDateTime elapsed = now - g.RunStart;
    if (display)
        display->setElapsed(FormatRunTime(elapsed));
    const FrameCount count = DecodeFrameCount(text(record));
    if (count.total > 0) {
        const qint64 n = count.current * 100 / count.total;
        if (n >= 1 && n <= 100) {
            g.FilePercent = qint32(n);
            const qint64 done = g.FileBytes * n / 100;
            if (done > 0 && display) {
                const TDateTime fe = now - g.FileStart;
                display->setStatusRemaining(FormatRunTime(fe * double(g.FileBytes) / double(done) - fe));
            }
        }
    }
    if (display)
        display->setStatus(QStringLiteral("Status=%1%").arg(g.FilePercent), BarPosition(g.FilePercent));
    setBatchFigures(display, elapsed);
}

bool paceAllows(TDateTime now)
{
    return GlobalVars.LastProgressUpdate == 0 || now - GlobalVars.LastProgressUpdate >= ProgressPace;
}

// Puts the held-back text in front of the chunk, cuts the chunk at a zero
// byte, and holds back the text after the last line end when asked to. The
// held-back text keeps its bytes one character per byte.
QByteArray takeChunk(QByteArrayView chunk, bool holdBack)
{
    if (const void *zero = std::memchr(chunk.data(), 0, size_t(chunk.size())))
        chunk = chunk.first(static_cast<const char *>(zero) - chunk.data());
    QByteArray buf = GlobalVars.PendingOutput.toLatin1();
    GlobalVars.PendingOutput.clear();
    buf.append(chunk);
    if (holdBack) {
        qsizetype last = buf.size() - 1;
        while (last >= 0 && buf[last] != '\r' && buf[last] != '\n')
            --last;
        // Text that never ends a line is taken as a line once it is long
        // enough, so that it cannot pile up without end.
        if (buf.size() - last - 1 <= kMaxHeldBack) {
            GlobalVars.PendingOutput = QString::fromLatin1(buf.constData() + last + 1, buf.size() - last - 1);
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

void logLine(Line line) { LogEncoderLine(text(line.substr(0, size_t(kMaxLoggedLine)))); }

// An unexpected line fails the file, wherever it comes in the output.
void judgeEncodeLine(Line line)
{
    TGlobalVars &g = GlobalVars;
    if (IsExpectedMessage(text(line), g.EncodeInfoMsgs, g.EncodeInfoLengths))
        return;
    g.FileHadError = true;
    LogEncoderLine(QStringLiteral("^^^ Error Line! ^^^"));
}

struct EncodeChunk {
    IRunDisplay *display;
    TDateTime now;
    bool processEnded;
    ChunkBlock histogram;     // the block being received
    ChunkBlock lastHistogram; // the last block completed in this chunk
    bool histogramCompleted = false;
    ChunkBlock statistics;
    Line lastProgress;

    EncodeChunk(IRunDisplay *d, TDateTime t, bool ended) : display(d), now(t), processEnded(ended)
    {
        histogram.stored = &GlobalVars.HistogramLines;
        histogram.extendsStored = GlobalVars.InHistogram;
        lastHistogram.stored = &GlobalVars.HistogramLines;
        statistics.stored = &GlobalVars.StatisticsLines;
    }

    void flushStatistics()
    {
        for (const QString &row : statistics.lines())
            LogEncoderLine(row);
        statistics.rows.clear();
        statistics.extendsStored = true;
        GlobalVars.StatisticsLines.clear();
    }

    void line(Line l)
    {
        TGlobalVars &g = GlobalVars;
        if (startsWith(l, "LAME") && display)
            display->setVersion(text(l));
        if (startsWith(l, "----- bitrate statistics -----")) {
            flushStatistics();
            g.InStatistics = true;
            logLine(l);
            return;
        }
        if (g.InStatistics) {
            logLine(l);
            if (!isStatisticsLine(l) && !isTimeBar(l) && !isHistogramLine(l))
                judgeEncodeLine(l);
            return;
        }
        if (g.FrameTableSeen) {
            if (isHistogramLine(l)) {
                if (!g.InHistogram) {
                    g.InHistogram = true;
                    histogram.restart();
                }
                histogram.push(l);
                return;
            }
            if (g.InHistogram) {
                g.InHistogram = false;
                std::swap(lastHistogram.rows, histogram.rows);
                lastHistogram.extendsStored = histogram.extendsStored;
                histogramCompleted = true;
                histogram.restart();
            }
            if (startsWith(l, "average:")) {
                logLine(l);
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
                logLine(l);
                judgeEncodeLine(l);
            }
            return;
        }
        if (startsWith(l, "    Frame          ")) {
            g.FrameTableSeen = true;
            return;
        }
        logLine(l);
        // The indented lines the encoder wraps long messages onto
        // ("      to /a/long/path.mp3") are listed in the info-message file.
        if (startsWith(l, "Encoding as ")) {
            if (display)
                display->setOutput(QStringLiteral("Outputformat: ") + text(trimmed(l.substr(12))));
        } else if (startsWith(l, "Encoding ")) {
            showFileStart(display);
        } else {
            judgeEncodeLine(l);
        }
    }

    void finish()
    {
        TGlobalVars &g = GlobalVars;
        if (histogramCompleted) {
            lastHistogram.store();
            if (display)
                display->histogramComplete();
        }
        if (g.InHistogram)
            histogram.store();
        statistics.store();
        if (!lastProgress.empty()) {
            g.LastProgressLine = text(lastProgress);
            if (processEnded || paceAllows(now))
                showEncodeProgress(lastProgress, now, display);
        }
    }
};

void logAll(QByteArray &buf)
{
    forEachLine(buf, [](Line l) { logLine(l); });
}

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

void BeginFileOutput(TDateTime now)
{
    TGlobalVars &g = GlobalVars;
    g.FrameTableSeen = false;
    g.InStatistics = false;
    g.InHistogram = false;
    g.FileHadError = false;
    g.HistogramLines.clear();
    g.StatisticsLines.clear();
    g.FileStart = now;
    g.FilePercent = 0;
    g.LastProgressUpdate = 0;
    g.PendingOutput.clear();
    // A line of an earlier file must not vouch for this one.
    g.LastProgressLine.clear();
    g.FileLogKept = 0;
    g.FileLogTail.clear();
    g.FileLogLeftOut = 0;
}

void LogEncoderLine(const QString &line)
{
    TGlobalVars &g = GlobalVars;
    if (g.FileLogKept < kFileLogHead) {
        ++g.FileLogKept;
        g.LogLines.append(line);
        return;
    }
    g.FileLogTail.append(line);
    if (g.FileLogTail.size() > kFileLogTail) {
        g.FileLogTail.removeFirst();
        ++g.FileLogLeftOut;
    }
}

void FlushEncoderLogTail()
{
    TGlobalVars &g = GlobalVars;
    if (g.FileLogLeftOut > 0)
        g.LogLines.append(QStringLiteral("[%1 more lines of the encoder's output left out]").arg(g.FileLogLeftOut));
    g.LogLines.append(g.FileLogTail);
    g.FileLogTail.clear();
    g.FileLogLeftOut = 0;
    // Whatever still comes for this file is kept whole up to the limit again.
    g.FileLogKept = 0;
}

void ParseEncodeOutput(QByteArrayView chunk, bool processEnded, bool runInProgress, IRunDisplay *display,
                       const RunClock &clock)
{
    QByteArray buf = takeChunk(chunk, !processEnded);
    if (buf.isEmpty())
        return;
    if (!runInProgress) {
        logAll(buf);
        return;
    }
    EncodeChunk state(display, clock ? clock() : SystemNow(), processEnded);
    forEachLine(buf, [&state](Line l) { state.line(l); });
    state.finish();
}

void ParseDecodeOutput(QByteArrayView chunk, bool processEnded, bool runInProgress, IRunDisplay *display,
                       const RunClock &clock)
{
    QByteArray buf = takeChunk(chunk, true);
    if (buf.isEmpty())
        return;
    if (!runInProgress) {
        logAll(buf);
        return;
    }
    TGlobalVars &g = GlobalVars;
    Line lastRecord;
    forEachLine(buf, [&](Line l) {
        if (startsWith(l, "Frame#")) {
            // "Frame#     2/116    128 kbps  LMSR" (backspaces removed); the
            // first one opens the table and is a record too.
            g.FrameTableSeen = true;
            lastRecord = l;
            return;
        }
        logLine(l);
        if (startsWith(l, "output: ") && !g.FrameTableSeen) {
            if (display)
                display->setOutput(QStringLiteral("Outputformat: .WAV"));
        } else if (startsWith(l, "input: ") && !g.FrameTableSeen) {
            showFileStart(display);
        } else if (!IsExpectedMessage(text(l), g.DecodeInfoMsgs, g.DecodeInfoLengths)) {
            // Inside the table too: "Error: number of channels has changed
            // in MP3 file - not supported" comes there, and the decoder
            // still ends with success after writing only part of the file.
            g.FileHadError = true;
        }
    });
    if (!lastRecord.empty()) {
        g.LastProgressLine = text(lastRecord);
        const TDateTime now = clock ? clock() : SystemNow();
        if (processEnded || paceAllows(now))
            showDecodeProgress(lastRecord, now, display);
    }
}

void FinishEncodeOutput(bool runInProgress, IRunDisplay *display, const RunClock &clock)
{
    TGlobalVars &g = GlobalVars;
    if (!g.PendingOutput.isEmpty())
        ParseEncodeOutput("\n", true, runInProgress, display, clock);
    if (g.InHistogram) {
        g.InHistogram = false;
        if (display && runInProgress)
            display->histogramComplete();
    }
    for (const QString &row : std::as_const(g.StatisticsLines))
        LogEncoderLine(row);
    g.StatisticsLines.clear();
    FlushEncoderLogTail();
    if (runInProgress && !g.LastProgressLine.isEmpty()) {
        const QByteArray line = g.LastProgressLine.toUtf8();
        showEncodeProgress(Line(line.constData(), size_t(line.size())), clock ? clock() : SystemNow(), display);
    }
}

void FinishDecodeOutput(bool runInProgress, IRunDisplay *display, const RunClock &clock)
{
    TGlobalVars &g = GlobalVars;
    if (!g.PendingOutput.isEmpty())
        ParseDecodeOutput("\n", true, runInProgress, display, clock);
    FlushEncoderLogTail();
    if (runInProgress && !g.LastProgressLine.isEmpty()) {
        const QByteArray record = g.LastProgressLine.toUtf8();
        showDecodeProgress(Line(record.constData(), size_t(record.size())), clock ? clock() : SystemNow(), display);
    }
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

bool EncodeOutputComplete()
{
    const FrameCount c = EncodeFrameCount(GlobalVars.LastProgressLine);
    return c.total > 0 && c.current >= c.total;
}

bool DecodeOutputComplete()
{
    const FrameCount c = DecodeFrameCount(GlobalVars.LastProgressLine);
    return c.total > 0 && c.current >= c.total;
}

QString EncodeSummaryLine()
{
    const QByteArray b = GlobalVars.LastProgressLine.toLatin1();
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
