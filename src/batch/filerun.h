#pragma once

#include "batch/audiofilecheck.h"
#include "settings/mp3settings.h"
#include "settings/partfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TRedirector;

// Where a listed file stands in a run, as the file list's status column
// shows it. A file that is done leaves the list, so it needs no state,
// unless its source was to be deleted and is kept (Kept, with why).
struct FileRunStatus {
    enum State { None, Waiting, Converting, Failed, Skipped, Stopped, Kept };
    State state = None;
    int percent = 0;  // while converting
    QString reason;   // why it failed, was skipped or its source kept
};

// One file in flight: what is converted and where to, the encoder's output as
// the parser has read it so far, the figures the display shows for it, and
// the file's own block of the log. Several of these run at once, one per
// job; nothing of one file lives anywhere else.
class TFileRun {
public:
    TFileRun() = default;
    ~TFileRun();
    TFileRun(const TFileRun &) = delete;
    TFileRun &operator=(const TFileRun &) = delete;

    // What is converted.
    QString input;        // the source, folder and name
    QString name;         // the source's name, as the display shows it
    QString output;       // the final output
    NameHolder plannedOutput; // what `output` held when the run planned it
    QString temporary;    // where the encoder writes; empty once committed or removed
    PartFileHold temporaryHold; // keeps clean-ups away from `temporary` until it is committed or removed
    QString plainCopy;    // what the encoder reads instead of a source it cannot (NeedsPlainCopy); goes with the file
    PartFileHold plainCopyHold;
    qint64 bytes = 0;     // the source's size as the list gives it, for the run's progress
    int ordinal = 0;      // 1 for the run's first file, 2 for the next started, ...
    AudioInputInfo source;  // what the source really holds
    FileIdentity identity;  // the source as it was when its file started
    TRedirector *redirector = nullptr; // the job's child runner while the encoder runs
    bool started = false;   // the encoder was started
    bool silenced = false;  // stopped for making no progress too long
    QString startError;     // why it could not be converted at all, for the log
    QString startProblem;   // the same, short, for the file list
    TDateTime startTime = 0;

    // The encoder's output as read so far.
    QByteArray pendingOutput;   // text after the last line end, waiting for its end
    bool frameTableSeen = false;
    bool inStatistics = false;
    bool inHistogram = false;
    bool hadError = false;      // an unexpected line, or any reason the file is not done
    QStringList histogramLines; // the latest histogram block (the part received so far while one arrives)
    QStringList statisticsLines;
    int histogramBlocks = 0;    // histogram blocks completed
    int histogramBlocksShown = 0; // of those, how many the display was given
    QString lastProgressLine;   // the last progress line or decoder record
    qint32 percentColumn = 0;   // where the percentage stands in a progress line; 0 until the first

    // What the display shows for the file.
    QString versionBanner; // "LAME 3.100 64bits (http://lame.sf.net)"
    QString outputFormat;  // "Outputformat: 44.1 kHz j-stereo MPEG-1 Layer III ..."
    qint32 percent = 0;    // 0..100
    QString remaining;     // the file's remaining time as the encoder or the decoder's pace gives it
    int listedPercent = -1; // the percentage the file list was last given

    // The file's block of the log, written to the run's log whole when the
    // file ends. The first lines are kept; past them only the last few, with
    // a count of those left out, so that an encoder printing without end
    // cannot fill the memory.
    void log(const QString &line);
    // The lines in order, with the count of those left out where they were.
    QStringList logBlock() const;
    const QStringList &logHead() const { return m_head; }

private:
    QStringList m_head;
    QStringList m_tail;
    qint64 m_leftOut = 0;
};
