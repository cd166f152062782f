#pragma once

#include "settings/mp3settings.h"

#include <QByteArrayView>
#include <QString>
#include <functional>

// What a running batch shows. The progress window implements it; the parser
// and the batch driver only talk to this interface. Bar positions run from 0
// to 1000.
class IRunDisplay {
public:
    virtual ~IRunDisplay() = default;
    virtual void setVersion(const QString &banner) = 0;          // the encoder's banner line
    virtual void setOutput(const QString &text) = 0;             // "Outputformat: ..."
    virtual void setWorking(const QString &text) = 0;            // "Working on file 1 of 3: \"a.wav\""
    virtual void setStatus(const QString &text, int barPosition) = 0; // "Status=42%"
    virtual void setStatusRemaining(const QString &text) = 0;    // the file's remaining time
    virtual void setBatch(const QString &text, int barPosition) = 0;  // "Batch=42%"
    virtual void setElapsed(const QString &text) = 0;
    virtual void setEstimated(const QString &text) = 0;
    virtual void setRemaining(const QString &text) = 0;
    // A histogram block is complete in GlobalVars.HistogramLines.
    virtual void histogramComplete() = 0;
    virtual void setTitle(const QString &title) = 0;             // the application's title
};

// The clock of a run: now, as a date-time (fraction of days).
using RunClock = std::function<TDateTime()>;
TDateTime SystemNow();

// Progress figures change at most this often (in days: 10 seconds).
constexpr TDateTime ProgressPace = 10.0 / 86400.0;

// A span of days as "h:nn:ss"; of a span of a day or more only the hours
// within the day show. Negative spans show as 0:00:00.
QString FormatRunTime(TDateTime span);
// Percent 0..100 to a bar position 0..1000, rounded.
int BarPosition(qint64 percent);

// File start: resets the per-file output state of GlobalVars (the flags,
// histogram and statistics blocks, the held-back text, the last progress
// line, the file percentage) and sets FileStart.
void BeginFileOutput(TDateTime now);

// Adds one line of the current file's encoder output to the log. The first
// lines of a file are kept; past them only the last few are, with a count of
// the lines left out in between, written by FlushEncoderLogTail.
void LogEncoderLine(const QString &line);
void FlushEncoderLogTail();

// The redirector's data handlers. `chunk` is what the child wrote (stdout and
// stderr alike); `processEnded` is the redirector's ProcessEnded;
// `runInProgress` whether the progress window's modal loop is running.
// `display` may be null when nothing is shown.
void ParseEncodeOutput(QByteArrayView chunk, bool processEnded, bool runInProgress, IRunDisplay *display,
                       const RunClock &clock);
void ParseDecodeOutput(QByteArrayView chunk, bool processEnded, bool runInProgress, IRunDisplay *display,
                       const RunClock &clock);

// After the child's end notice, before the file is judged: parses text still
// held back as a last line, logs the open statistics block and shows the
// last progress record.
void FinishEncodeOutput(bool runInProgress, IRunDisplay *display, const RunClock &clock);
void FinishDecodeOutput(bool runInProgress, IRunDisplay *display, const RunClock &clock);

// Frame counts of a progress line ("   116/116   (100%)|...") or a decode
// record ("Frame#   116/116    128 kbps"); total is 0 when not given.
struct FrameCount {
    qint64 current = 0;
    qint64 total = 0;
};
FrameCount EncodeFrameCount(const QString &progressLine);
FrameCount DecodeFrameCount(const QString &record);

// Whether the current file's last progress line (encode) or "Frame#" record
// (decode) reached the total frame count.
bool EncodeOutputComplete();
bool DecodeOutputComplete();

// "Encoded %s samples in %s (CPU: %s) (%s)" from GlobalVars.LastProgressLine;
// empty when the line holds no count of at least 1.
QString EncodeSummaryLine();
