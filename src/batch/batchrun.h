#pragma once

#include "batch/batchchecks.h"
#include "batch/runendsummary.h"
#include "settings/mp3settings.h"

#include <QList>
#include <QStringList>
#include <vector>

class IRunDisplay;
class TFileRun;

// One encode or decode run: the files it takes (the list as it stood when the
// run began, in list order, each once), its totals, whether it stops once the
// files in flight are done, and the order its log is written in: one block
// per file, whole, in the order the files end.
class TBatchRun {
public:
    // `skipped` are the rows the run leaves alone, named at the top of its
    // log and counted in its summary.
    TBatchRun(bool decode, QList<BatchFile> files, TDateTime start, QList<SkippedFile> skipped = {});

    bool decode() const { return m_decode; }
    // The next file to start; false when every file has been started.
    bool takeNext(BatchFile &file);
    bool allStarted() const { return m_next >= m_files.size(); }
    const QList<BatchFile> &files() const { return m_files; }

    int filesTotal() const { return int(m_files.size()); }
    int filesStarted() const { return int(m_next); }
    const QList<SkippedFile> &skipped() const { return m_skipped; }
    // Rows skipped for a reason other than the user's choice to keep an output.
    int skippedForError() const;
    int filesDone = 0;
    int filesFailed = 0;
    qint64 bytesTotal = 0;
    qint64 bytesFinished = 0; // of the files that ended, done or failed
    TDateTime start = 0;
    TDateTime end = -1; // when the run ended; -1 while it goes on
    bool stopWhenDone = false;
    bool hadError = false;

    // A file has ended: its bytes count as processed, whether it was done or
    // not; a file that failed is kept with `reason` in failures.
    void fileEnded(const TFileRun &file, bool done, const QString &reason = {});
    struct Failure {
        QString path;
        QString reason;
    };
    const QList<Failure> &failures() const { return m_failures; }
    // The failed files for a message: one line each, "a.wav: why", the
    // first `shown` of them and then "and 3 more".
    QStringList failureLines(int shown) const;

    // Adds a finished file's block to the run's `log`, an empty line before
    // every block but the first.
    void addBlock(QStringList &log, const QStringList &block);
    // The lines that end the run's log: an empty line, "Encoded 3 files in
    // 0:01:02" and, when files failed, the line that says how many.
    QStringList summary(TDateTime now) const;
    // "Skipped \"/m/a.mp3\": it is an MP3 file; ...", one line per skipped row.
    QStringList skippedLines() const;
    // Files were left unconverted: the run was stopped before they ended.
    bool stoppedEarly() const { return filesDone + filesFailed < filesTotal(); }
    // "10 files converted, 1 failed, 2 skipped", for the status bar and a
    // notification; a run stopped early says "stopped: 4 of 10 files converted".
    QString shortSummary() const;
    // What the window at the end of the run says; the run has ended.
    RunEndSummary endSummary() const;

    // The run's progress, from the files that ended and the share of each
    // file in flight its encoder has reported.
    struct Figures {
        qint64 bytesDone = 0;
        int percent = 0;          // 0..100, 0 when the run has no bytes
        TDateTime elapsed = 0;
        TDateTime estimated = -1; // the whole run's time; -1 until anything is done
    };
    Figures figures(const std::vector<const TFileRun *> &inFlight, TDateTime now) const;

private:
    bool m_decode;
    QList<BatchFile> m_files;
    QList<SkippedFile> m_skipped;
    QList<Failure> m_failures;
    QString m_firstOutput; // of the first file done
    qsizetype m_next = 0;
    bool m_anyBlock = false;
};

// The question at the end of a run in which files failed: how many, the
// first few by name with why, where the log was saved, and whether to view it.
QString FailedRunQuestion(const TBatchRun &run, const QString &logFile);

// A time the encoder printed ("0:07", "1:02:03") as the window shows every
// time: "h:mm:ss". Text that is no time is returned as it is.
QString EncoderTimeText(const QString &encoderTime);

// Shows the run's figures on `display`: the batch bar and times, one row per
// file in flight, the oldest file's bar and remaining time, the newest file's
// "Working on" line, encoder banner and format, and the title's "[42%] 3 of 10".
void ShowRunFigures(IRunDisplay &display, const TBatchRun &run, const std::vector<const TFileRun *> &files,
                    TDateTime now);
