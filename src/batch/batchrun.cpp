/*
 * Keeps the state of one encode or decode run and turns it into text and figures for the window.
 * The constructor sums the file sizes. takeNext hands out the files in list order, and fileEnded
 * counts each ended file and records any failure. summary, shortSummary, endSummary and
 * failureLines read those counters. figures adds the share reported by the files still in flight,
 * and ShowRunFigures passes the result to an IRunDisplay. A caller calls takeNext before a file
 * starts and fileEnded once it ends, and sets end before endSummary can report an elapsed time.
 */
#include "batch/batchrun.h"

#include "batch/filerun.h"
#include "batch/outputparser.h"

#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>

TBatchRun::TBatchRun(bool decode, QList<BatchFile> files, TDateTime startTime, QList<SkippedFile> skipped)
    : start(startTime)
    , m_decode(decode)
    , m_files(std::move(files))
    , m_skipped(std::move(skipped))
{
    // A negative size adds nothing, so a file whose size is unknown cannot shrink the total.
    for (const BatchFile &f : std::as_const(m_files))
        bytesTotal += qMax<qint64>(f.size, 0);
}

bool TBatchRun::takeNext(BatchFile &file)
{
    if (allStarted())
        return false;
    // The post-increment hands each file out once, and m_next then doubles as the count of files
    // started.
    file = m_files.at(m_next++);
    return true;
}

void TBatchRun::fileEnded(const TFileRun &file, bool done, const QString &reason)
{
    // A failed file's bytes count too, so the batch bar can still reach its end.
    bytesFinished += file.bytes;
    if (done) {
        ++filesDone;
        // Only the first done file's output is kept; endSummary shows its folder.
        if (m_firstOutput.isEmpty())
            m_firstOutput = file.output;
    } else {
        ++filesFailed;
        hadError = true;
        m_failures.append({file.input, reason});
    }
}

QStringList TBatchRun::failureLines(int shown) const
{
    QStringList lines;
    // mid returns every failure when there are fewer than `shown`. With 7 failures and `shown` 5,
    // five lines come first and then "and 2 more".
    for (const Failure &f : m_failures.mid(0, shown)) {
        const QString name = QFileInfo(f.path).fileName();
        lines << (f.reason.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, f.reason));
    }
    if (m_failures.size() > shown)
        lines << QStringLiteral("and %1 more").arg(m_failures.size() - shown);
    return lines;
}

void TBatchRun::addBlock(QStringList &log, const QStringList &block)
{
    // The first block gets no empty line before it, and each later block gets one.
    if (m_anyBlock)
        log.append(QString());
    m_anyBlock = true;
    log.append(block);
}

QStringList TBatchRun::summary(TDateTime now) const
{
    const QString verb = m_decode ? QStringLiteral("Decoded") : QStringLiteral("Encoded");
    const QString time = FormatRunTime(now - start);
    // The leading empty line sets the summary apart from the last file's block.
    QStringList lines{QString()};
    lines << (filesDone == 1 ? QStringLiteral("%1 one file in %2").arg(verb, time)
                             : QStringLiteral("%1 %2 files in %3").arg(verb).arg(filesDone).arg(time));
    if (filesFailed == 1)
        lines << QStringLiteral("There was an unexpected LAME message for one file, please check log for error "
                                "messages.");
    else if (filesFailed > 1)
        lines << QStringLiteral("There were unexpected LAME messages for %1 files, please check log for error "
                                "messages.")
                     .arg(filesFailed);
    if (m_skipped.size() == 1)
        lines << QStringLiteral("One file was skipped; the top of the log says why.");
    else if (m_skipped.size() > 1)
        lines << QStringLiteral("%1 files were skipped; the top of the log says why.").arg(m_skipped.size());
    return lines;
}

int TBatchRun::skippedForError() const
{
    // Counts the skipped rows whose error flag is set.
    return int(std::count_if(m_skipped.begin(), m_skipped.end(), [](const SkippedFile &f) { return f.error; }));
}

QStringList TBatchRun::skippedLines() const
{
    QStringList lines;
    for (const SkippedFile &f : m_skipped)
        lines << QStringLiteral("Skipped \"%1\": %2.").arg(f.path, f.reason);
    return lines;
}

QString TBatchRun::shortSummary() const
{
    // A run with files neither done nor failed reads, for example, "stopped: 4 of 10 files
    // converted".
    QString text = stoppedEarly() ? QStringLiteral("stopped: %1 of %2 files converted").arg(filesDone).arg(filesTotal())
                   : filesDone == 1 ? QStringLiteral("1 file converted")
                                    : QStringLiteral("%1 files converted").arg(filesDone);
    if (filesFailed > 0)
        text += QStringLiteral(", %1 failed").arg(filesFailed);
    if (!m_skipped.isEmpty())
        text += QStringLiteral(", %1 skipped").arg(m_skipped.size());
    return text;
}

RunEndSummary TBatchRun::endSummary() const
{
    RunEndSummary s;
    s.kind = m_decode ? RunEndSummary::Kind::Decode : RunEndSummary::Kind::Encode;
    s.done = filesDone;
    s.failed = filesFailed;
    s.skipped = int(m_skipped.size());
    // Files never started count as stopped as well. With 10 files, 4 done and 1 failed, 5 are
    // stopped.
    s.stopped = filesTotal() - filesDone - filesFailed;
    // Elapsed stays -1 while end is still -1.
    s.elapsed = end >= 0 ? end - start : -1;
    if (!m_firstOutput.isEmpty())
        s.outputFolder = QFileInfo(m_firstOutput).absolutePath();
    return s;
}

TBatchRun::Figures TBatchRun::figures(const std::vector<const TFileRun *> &inFlight, TDateTime now) const
{
    Figures f;
    f.bytesDone = bytesFinished;
    for (const TFileRun *file : inFlight)
        f.bytesDone += file->bytes * file->percent / 100;
    // The value is capped at 100 and is 0 for a run without bytes. 500 of 2000 bytes gives 25.
    f.percent = bytesTotal > 0 ? int(qMin<qint64>(f.bytesDone * 100 / bytesTotal, 100)) : 0;
    f.elapsed = now - start;
    if (f.bytesDone > 0)
        f.estimated = double(bytesTotal) * f.elapsed / double(f.bytesDone);
    return f;
}

QString FailedRunQuestion(const TBatchRun &run, const QString &logFile)
{
    // Enough names to recognise the run by, few enough for the screen.
    constexpr int kNamed = 5;
    const int failed = int(run.failures().size());
    const QString head = failed == 1 ? QStringLiteral("One file was not converted:")
                                     : QStringLiteral("%1 files were not converted:").arg(failed);
    QStringList lines{head, QString()};
    // failureLines gives at most kNamed names plus a count line, each indented here.
    for (const QString &line : run.failureLines(kNamed))
        lines << QStringLiteral("    ") + line;
    lines << QString() << QStringLiteral("The log with the details is saved as \"%1\".").arg(logFile)
          << QStringLiteral("Do you want to view the log?");
    return lines.join(u'\n');
}

QString EncoderTimeText(const QString &encoderTime)
{
    // "m:ss" or "h:mm:ss" as the encoder prints it, into the window's one format.
    const QStringList parts = encoderTime.trimmed().split(u':');
    // Only two or three colon-separated parts are read as a time.
    if (parts.size() < 2 || parts.size() > 3)
        return encoderTime;
    qint64 seconds = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0)
            return encoderTime;
        // Each part shifts the total by 60: "1:02:03" gives (1*60+2)*60+3 = 3723 seconds.
        seconds = seconds * 60 + value;
    }
    return FormatRunTime(double(seconds) / 86400.0);
}

void ShowRunFigures(IRunDisplay &d, const TBatchRun &run, const std::vector<const TFileRun *> &files, TDateTime now)
{
    const TBatchRun::Figures fig = run.figures(files, now);
    d.setElapsed(FormatRunTime(fig.elapsed));
    // "Batch=100%" and "Batch done" stand once every file is done.
    if (run.filesDone < run.filesTotal()) {
        d.setBatch(QStringLiteral("Batch=%1%").arg(fig.percent), BarPosition(fig.percent));
        if (fig.estimated >= 0) {
            // Only an encode run shows the estimated total; the remaining time is shown for both
            // kinds of run.
            if (!run.decode())
                d.setEstimated(FormatRunTime(fig.estimated));
            d.setRemaining(FormatRunTime(fig.estimated - fig.elapsed));
        }
    }
    QList<RunJobRow> rows;
    for (const TFileRun *f : files)
        rows.append({f->name, BarPosition(f->percent), QStringLiteral("%1%").arg(f->percent)});
    d.setJobs(rows);
    // The title counts up to the newest file in flight, or up to the files that ended when none is
    // in flight.
    const int shownCount = files.empty() ? run.filesDone + run.filesFailed : files.back()->ordinal;
    d.setTitle(QStringLiteral("[%1%] %2 of %3").arg(fig.percent).arg(shownCount).arg(run.filesTotal()));
    if (files.empty())
        return;
    // The bar and remaining time of one file: the oldest in flight; the
    // "Working on" line, banner and format: the newest.
    const TFileRun &oldest = *files.front();
    d.setStatus(QStringLiteral("Status=%1%").arg(oldest.percent), BarPosition(oldest.percent));
    QString remaining = QStringLiteral("?");
    if (run.decode()) {
        // The decoder gives no time of its own: its pace so far.
        const TDateTime fe = now - oldest.startTime;
        if (oldest.percent > 0)
            remaining = FormatRunTime(fe * 100.0 / oldest.percent - fe);
    } else if (!oldest.remaining.isEmpty()) {
        remaining = EncoderTimeText(oldest.remaining);
    }
    d.setStatusRemaining(remaining);
    const TFileRun &newest = *files.back();
    d.setWorking(QStringLiteral("Working on file %1 of %2: \"%3\"").arg(newest.ordinal).arg(run.filesTotal()).arg(newest.name));
    if (!newest.versionBanner.isEmpty())
        d.setVersion(newest.versionBanner);
    if (!newest.outputFormat.isEmpty())
        d.setOutput(newest.outputFormat);
}
