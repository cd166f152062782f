#pragma once

#include "settings/mp3settings.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TFileRun;

// One running file as the progress window shows it in its list of jobs.
struct RunJobRow {
    QString name;     // the file's name
    int barPosition;  // 0..1000
    QString percent;  // "42%"
};

// What a running batch shows. The progress window implements it; the batch
// driver refreshes it from the run a few times a second. Bar positions run
// from 0 to 1000.
class IRunDisplay {
public:
    virtual ~IRunDisplay() = default;
    virtual void setVersion(const QString &banner) = 0;          // the encoder's banner line
    virtual void setOutput(const QString &text) = 0;             // "Outputformat: ..."
    virtual void setWorking(const QString &text) = 0;            // "Working on file 1 of 3: \"a.wav\""
    virtual void setStatus(const QString &text, int barPosition) = 0; // the oldest file in flight, "Status=42%"
    virtual void setStatusRemaining(const QString &text) = 0;    // the file's remaining time
    virtual void setBatch(const QString &text, int barPosition) = 0;  // the whole run, "Batch=42%"
    virtual void setElapsed(const QString &text) = 0;
    virtual void setEstimated(const QString &text) = 0;
    virtual void setRemaining(const QString &text) = 0;
    // A histogram block is complete: the rows as the encoder printed them.
    virtual void histogramComplete(const QStringList &lines) = 0;
    // The batch percent and the count of files, "[42%] 3 of 10".
    virtual void setTitle(const QString &title) = 0;
    // Every file in flight, in the order they started; one row when one job runs.
    virtual void setJobs(const QList<RunJobRow> &jobs) = 0;
};

// The clock of a run: now, as a date-time (fraction of days).
using RunClock = std::function<TDateTime()>;
TDateTime SystemNow();

// A span of days as "h:nn:ss"; of a span of a day or more only the hours
// within the day show. Negative spans show as 0:00:00.
QString FormatRunTime(TDateTime span);
// Percent 0..100 to a bar position 0..1000, rounded.
int BarPosition(qint64 percent);

// The encoder's output of one file, read chunk by chunk as the child writes
// it (standard output and standard error alike), into `run`: its log block,
// whether an unexpected line failed it, its progress figures and histogram.
// `processEnded` is the redirector's ProcessEnded: once the child has ended,
// nothing is held back for want of a line end. Every line is read; nothing
// is dropped for pace (the display is refreshed on a timer of its own).
void ParseEncodeOutput(TFileRun &run, QByteArrayView chunk, bool processEnded);
void ParseDecodeOutput(TFileRun &run, QByteArrayView chunk, bool processEnded);

// After the child's end notice, before the file is judged: parses text still
// held back as a last line and logs the open statistics block.
void FinishEncodeOutput(TFileRun &run);
void FinishDecodeOutput(TFileRun &run);

// Frame counts of a progress line ("   116/116   (100%)|...") or a decode
// record ("Frame#   116/116    128 kbps"); total is 0 when not given.
struct FrameCount {
    qint64 current = 0;
    qint64 total = 0;
};
FrameCount EncodeFrameCount(const QString &progressLine);
FrameCount DecodeFrameCount(const QString &record);

// Whether the file's last progress line (encode) or "Frame#" record
// (decode) reached the total frame count.
bool EncodeOutputComplete(const TFileRun &run);
bool DecodeOutputComplete(const TFileRun &run);

// "Encoded %s samples in %s (CPU: %s) (%s)" from the file's last progress
// line; empty when the line holds no count of at least 1.
QString EncodeSummaryLine(const TFileRun &run);
