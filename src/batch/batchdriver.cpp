#include "batch/batchdriver.h"

#include "batch/batchrun.h"
#include "batch/encodercommand.h"
#include "batch/filerun.h"
#include "batch/poweractions.h"
#include "batch/redirector.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/partfile.h"
#include "settings/utilfuncs.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The display is refreshed this often (and so at least once a second, so
// that the times tick while an encoder is quiet); the encoders' silence is
// looked at as often.
constexpr int kRefreshMs = 250;
constexpr int kMaxJobs = 32;

} // namespace

// One encoder slot: its child runner, kept from file to file, and the file
// it converts now.
struct TBatchDriver::Job {
    std::unique_ptr<TRedirector> redirector;
    std::unique_ptr<TFileRun> file;
    // Since the file last made progress: its frame count grew (or, once, its
    // frame table began). Output alone does not count: an encoder that
    // floods or repeats itself without moving on is stalled all the same.
    QElapsedTimer sinceProgress;
    qint64 progressMark = 0;
};

RunClock &DefaultBatchClock()
{
    static RunClock clock = SystemNow;
    return clock;
}

TBatchDriver::TBatchDriver(IBatchHost &host)
    : m_host(host)
    , m_clock(DefaultBatchClock() ? DefaultBatchClock() : RunClock(SystemNow))
{
    m_refresh.setInterval(kRefreshMs);
    m_refresh.callOnTimeout([this] { refreshDisplay(); });
    m_watchdog.setInterval(kRefreshMs);
    m_watchdog.callOnTimeout([this] { checkSilence(); });
}

TBatchDriver::~TBatchDriver()
{
    // The children go first, so that none can write on after its temporary
    // output was removed.
    m_running = false;
    killAll();
    discardTemporaries();
}

bool TBatchDriver::decoding() const { return m_run && m_run->decode(); }

void TBatchDriver::beginRun(bool decode, IRunDisplay *display, int jobs, QList<BatchFile> files,
                            QList<SkippedFile> skipped, RunSettings settings)
{
    m_display = display;
    m_settings = std::move(settings);
    if (m_settings.encodeOptions.isEmpty())
        m_settings.encodeOptions = BuildLameCommandLine();
    m_running = true;
    ++m_generation;
    m_run = std::make_unique<TBatchRun>(decode, std::move(files), m_clock(), std::move(skipped));
    for (const BatchFile &f : m_run->files())
        listStatus(f.path(), FileRunStatus::Waiting);
    for (const SkippedFile &f : m_run->skipped())
        listStatus(f.path, FileRunStatus::Skipped, f.reason);
    GlobalVars.LogLines = m_run->skippedLines();
    GlobalVars.LogLines.append(removeLeftovers(decode));
    if (!GlobalVars.LogLines.isEmpty())
        GlobalVars.LogLines.append(QString());

    const int count = std::min(std::clamp(jobs, 1, kMaxJobs), std::max(m_run->filesTotal(), 1));
    m_jobs.clear();
    const auto priority = TRedirectorPriority(GlobalVars.Priority <= 3 ? GlobalVars.Priority + 1 : 1);
    for (int i = 0; i < count; ++i) {
        auto job = std::make_unique<Job>();
        job->redirector = std::make_unique<TRedirector>();
        TRedirector &r = *job->redirector;
        Job *j = job.get();
        r.SetInitialPriority(priority);
        r.SetDefaultErrorMode(true);
        r.OnData = r.OnErrorData = [this, j](TRedirector *, const char *buffer, quint32 size) {
            onOutput(*j, buffer, size);
        };
        r.OnTerminated = [this, j](TRedirector *) { onTerminated(*j); };
        r.OnReaderError = [this, j](TRedirector *, const QString &message) { onReaderError(*j, message); };
        r.KillOnDestroy = true;
        m_jobs.push_back(std::move(job));
    }
    // The machine stays awake while files are converted.
    m_awake = PowerActions().inhibitSleep(QStringLiteral("Kestrix is converting"));
    m_refresh.start();
    m_watchdog.start();
}

QStringList TBatchDriver::removeLeftovers(bool decode) const
{
    const QString extension = decode ? QStringLiteral(".wav") : QStringLiteral(".mp3");
    QStringList folders;
    for (const BatchFile &f : m_run->files())
        folders.append(QFileInfo(OutputPathFor(f, extension, m_settings.placement)).absolutePath());
    return RemoveLeftoverParts(folders);
}

bool TBatchDriver::startFiles()
{
    if (!m_running || !m_run)
        return false;
    for (const auto &job : m_jobs) {
        if (job->file)
            continue;
        BatchFile next;
        if (m_run->stopWhenDone || !m_run->takeNext(next))
            break;
        startFile(*job, next);
    }
    refreshDisplay();
    return !filesInFlight().empty();
}

void TBatchDriver::startFile(Job &job, const BatchFile &top)
{
    const bool decode = m_run->decode();
    job.file = std::make_unique<TFileRun>();
    TFileRun &f = *job.file;
    f.input = top.path();
    f.name = top.name;
    f.bytes = qMax<qint64>(top.size, 0);
    f.ordinal = m_run->filesStarted();
    f.startTime = m_clock();
    f.output = OutputPathFor(top, decode ? QStringLiteral(".wav") : QStringLiteral(".mp3"), m_settings.placement);
    f.plannedOutput = top.plannedOutput.value_or(HolderOfName(f.output));

    // The encoder reads anything as raw sound, believes any header and
    // reports success, so what it cannot convert whole is refused before it
    // runs, and what the source really holds is what its output is held to.
    f.identity = IdentifyFile(f.input);
    f.source = CheckInputFile(f.input);
    // An MP3 (the source of a decode, or an MP3 listed for encoding) is
    // known by its frames.
    if (f.source.ok() && (decode || f.source.frames == 0))
        f.source = m_host.scanMp3(f.input);
    QString problem = f.source.error;
    // A folder of the tree kept below the output folder is made as its
    // first file goes there.
    if (QString why; problem.isEmpty() && !MakeFolder(QFileInfo(f.output).absolutePath(), &why))
        problem = QStringLiteral("its output folder cannot be made: %1").arg(why);
    if (problem.isEmpty())
        f.temporary = CreateTemporaryBeside(f.output, f.temporaryHold, &problem);
    QString encoderInput = f.input;
    if (problem.isEmpty() && !decode && NeedsPlainCopy(f.source)) {
        f.plainCopy = CreateTemporaryBeside(f.output, f.plainCopyHold, &problem);
        if (problem.isEmpty())
            problem = WritePlainCopy(f.input, f.source, f.plainCopy);
        if (problem.isEmpty()) {
            encoderInput = f.plainCopy;
            f.log(QStringLiteral("The encoder reads a copy of \"%1\" without its %2 bytes of tags and notes.")
                      .arg(f.input)
                      .arg(f.source.otherBytes));
        }
    }
    if (!problem.isEmpty()) {
        f.startProblem = problem;
        f.startError = QStringLiteral("\"%1\" cannot be converted: %2.").arg(f.input, problem);
    }

    if (f.startError.isEmpty()) {
        const QString options = decode ? QStringLiteral(" --decode") : m_settings.encodeOptions;
        const EncoderCommand command =
            BuildEncoderCommand(GlobalVars.Encoder, AppPaths::appDir(), options, encoderInput, f.temporary);
        // The log names the output the command makes, not the hidden file
        // it writes first, so that the line can be run again as it stands.
        f.log(QStringLiteral("Command: ")
              + BuildEncoderCommand(GlobalVars.Encoder, AppPaths::appDir(), options, f.input, f.output).commandLine);
        try {
            job.redirector->SetCommandLine(command.commandLine);
            // The encoder holds the lock on its output too: should this
            // program be killed, no other run takes the file from it while
            // it still writes.
            job.redirector->InheritedDescriptor = f.temporaryHold.descriptor();
            job.redirector->Execute();
            f.started = true;
            f.redirector = job.redirector.get();
            job.progressMark = 0;
            job.sinceProgress.start();
        } catch (const KError &error) {
            f.startError = f.startProblem = error.message();
        }
    }
    if (!f.started) {
        // Judged like any other file, once this call has returned.
        f.log(f.startError);
        f.hadError = true;
        const TFileRun *expected = &f;
        m_host.post([this, &job, expected, generation = m_generation] {
            // The job is still this run's and still holds the file.
            if (generation == m_generation && job.file.get() == expected)
                fileEnded(job);
        });
    }
}

void TBatchDriver::setStopWhenDone(bool stop)
{
    if (m_run)
        m_run->stopWhenDone = stop;
}

void TBatchDriver::endRun()
{
    m_running = false;
    // The display goes with the run: the progress window is closed and gone.
    m_display = nullptr;
    ++m_generation;
    m_refresh.stop();
    m_watchdog.stop();
    m_awake.reset();
    // Files stopped in the middle: the children go first, so that none can
    // write on after its temporary output was removed. Their blocks of the
    // log say how far they came.
    killAll();
    if (m_run) {
        // A run stopped in the middle ends now.
        if (m_run->end < 0)
            m_run->end = m_clock();
        for (const TFileRun *f : filesInFlight()) {
            QStringList block = f->logBlock();
            block << QStringLiteral("The run was stopped before \"%1\" was converted; it is kept as it was.")
                         .arg(f->input);
            m_run->addBlock(GlobalVars.LogLines, block);
            listStatus(f->input, FileRunStatus::Stopped);
        }
        // The files the run did not get to wait no more.
        for (qsizetype i = m_run->filesStarted(); i < m_run->filesTotal(); ++i)
            listStatus(m_run->files().at(i).path(), FileRunStatus::None);
    }
    discardTemporaries();
}

std::vector<const TFileRun *> TBatchDriver::filesInFlight() const
{
    std::vector<const TFileRun *> files;
    for (const auto &job : m_jobs)
        if (job->file)
            files.push_back(job->file.get());
    std::sort(files.begin(), files.end(), [](const TFileRun *a, const TFileRun *b) { return a->ordinal < b->ordinal; });
    return files;
}

bool TBatchDriver::anyActive() const
{
    return std::any_of(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->redirector->Active(); });
}

void TBatchDriver::killAll()
{
    for (const auto &job : m_jobs)
        if (job->redirector->Active())
            job->redirector->Terminate(0);
}

void TBatchDriver::onOutput(Job &job, const char *buffer, quint32 size)
{
    if (!job.file)
        return;
    const QByteArrayView chunk(buffer, qsizetype(size));
    const bool ended = job.redirector->ProcessEnded();
    TFileRun &f = *job.file;
    if (m_run->decode())
        ParseDecodeOutput(f, chunk, ended);
    else
        ParseEncodeOutput(f, chunk, ended);
    if (!f.frameTableSeen)
        return;
    const FrameCount count = m_run->decode() ? DecodeFrameCount(f.lastProgressLine) : EncodeFrameCount(f.lastProgressLine);
    if (count.current + 1 > job.progressMark) {
        job.progressMark = count.current + 1;
        job.sinceProgress.start();
    }
}

void TBatchDriver::checkSilence()
{
    const qint64 limit = qint64(GlobalVars.EncoderTimeout) * 1000;
    if (!m_running || limit <= 0)
        return;
    for (const auto &job : m_jobs) {
        TFileRun *f = job->file.get();
        if (!f || !f->started || f->silenced || !job->redirector->Active() || job->sinceProgress.elapsed() < limit)
            continue;
        // Killed like "Stop now"; its end notice judges the file.
        f->silenced = true;
        job->redirector->Terminate(0);
    }
}

void TBatchDriver::onTerminated(Job &job) { fileEnded(job); }

void TBatchDriver::onReaderError(Job &job, const QString &message)
{
    if (job.file) {
        job.file->log(message);
        job.file->hadError = true;
    }
    fileEnded(job);
}

QString TBatchDriver::judgeFile(Job &job)
{
    const TFileRun &f = *job.file;
    if (!f.started)
        return f.startError;
    if (f.silenced)
        return QStringLiteral("The encoder made no progress for %1 seconds and was stopped.")
            .arg(GlobalVars.EncoderTimeout);
    // A source replaced or rewritten while it was read is not what the output
    // holds: the row stays for another run and the new file is never deleted.
    if (IdentifyFile(f.input) != f.identity)
        return QStringLiteral("The source file changed while it was converted; it is kept and its output discarded.");
    const TChildExit exit = job.redirector->LastExit();
    if (exit.known && exit.signalled)
        return QStringLiteral("The encoder was stopped by signal %1.").arg(exit.signal);
    if (exit.known && exit.exitCode != 0)
        return QStringLiteral("The encoder ended with exit code %1.").arg(exit.exitCode);
    if (f.hadError)
        return QStringLiteral("The encoder printed an unexpected message.");
    if (!f.frameTableSeen)
        return QStringLiteral("The encoder ended before it started converting.");
    const bool decode = m_run->decode();
    if (!(decode ? DecodeOutputComplete(f) : EncodeOutputComplete(f)))
        return QStringLiteral("The encoder stopped before the end of the file.");
    // The tags go in first, so that the check below sees the file as it will stay.
    QString notice;
    if (const QString problem = m_host.copyTags(f.input, f.temporary, &notice); !problem.isEmpty())
        return QStringLiteral("The tags of the source could not be given to the output: %1").arg(problem);
    if (!notice.isEmpty())
        job.file->log(QStringLiteral("The tags of the source were not copied: %1").arg(notice));
    // Whatever the encoder said, the output must hold all of the source.
    const AudioInputInfo output = decode ? CheckWavOutput(f.temporary) : m_host.scanMp3(f.temporary);
    if (!output.ok())
        return QStringLiteral("The output is not usable: %1.").arg(output.error);
    // A source that could not be measured has nothing to hold its output
    // to; it is converted but kept (fileDone).
    if (!f.source.measured())
        return {};
    if (const QString problem = CompareWithSource(output, f.source.frames, f.source.sampleRate); !problem.isEmpty())
        return QStringLiteral("The output is not complete: %1.").arg(problem);
    return {};
}

void TBatchDriver::fileEnded(Job &job)
{
    if (!job.file)
        return;
    if (!m_running) {
        // A late notice of a file stopped with the run.
        DiscardTemporaryOutput(job.file->temporary);
        job.file.reset();
        return;
    }
    TFileRun &f = *job.file;
    if (f.started) {
        if (m_run->decode())
            FinishDecodeOutput(f);
        else
            FinishEncodeOutput(f);
    }
    // From here the list hears of the file's end, not of its last percentage.
    f.listedPercent = f.percent;
    QString problem = judgeFile(job);
    if (problem.isEmpty())
        problem = CommitOutput(f.temporary, f.output, f.plannedOutput);
    if (problem.isEmpty()) {
        const QString kept = fileDone(f);
        m_host.fileEnded(f.input, f.output, QString(), kept);
    } else {
        if (f.started)
            f.log(problem);
        const QString reason = f.startProblem.isEmpty() ? problem : f.startProblem;
        fileFailed(f, reason);
        m_host.fileEnded(f.input, f.output, reason, QString());
    }
    // The file's last figures, before it leaves the display.
    refreshDisplay();
    const std::unique_ptr<TFileRun> finished = std::move(job.file);
    m_run->addBlock(GlobalVars.LogLines, finished->logBlock());
    afterFile();
}

QString TBatchDriver::fileDone(TFileRun &f)
{
    f.temporary.clear();
    QString kept; // why a source that was to be deleted is kept
    if (MP3Settings.DeleteSource) {
        // Checked again right before it goes: only the file that was read.
        if (!f.source.measured())
            kept = f.source.unmeasured;
        else if (IdentifyFile(f.input) != f.identity)
            f.log(QStringLiteral("The source file \"%1\" changed after it was converted; it was not deleted.")
                      .arg(f.input));
        else if (!QFile::remove(f.input))
            f.log(QStringLiteral("Could not delete the source file \"%1\".").arg(f.input));
    }
    if (!kept.isEmpty()) {
        // Its row stays, saying why, so that the user sees what is left to do.
        f.log(QStringLiteral("The source file \"%1\" was kept: %2.").arg(f.input, kept));
        listStatus(f.input, FileRunStatus::Kept, kept);
    } else {
        try {
            m_host.removeFile(f.input);
        } catch (const KError &error) {
            m_host.showError(error.message());
        }
    }
    if (!m_run->decode()) {
        if (const QString summary = EncodeSummaryLine(f); !summary.isEmpty())
            f.log(summary);
        for (const QString &line : std::as_const(f.histogramLines))
            f.log(line);
    }
    m_run->fileEnded(f, true);
    if (m_run->filesDone == m_run->filesTotal() && m_display) {
        m_display->setBatch(QStringLiteral("Batch=100%"), 1000);
        m_display->setRemaining(QStringLiteral("Batch done"));
        m_host.setRunCaption(QStringLiteral("Encoding finished"));
    }
    return kept;
}

void TBatchDriver::fileFailed(TFileRun &f, const QString &reason)
{
    m_run->fileEnded(f, false, reason);
    listStatus(f.input, FileRunStatus::Failed, reason);
    DiscardTemporaryOutput(f.temporary);
    f.temporary.clear();
    try {
        m_host.moveFileToEnd(f.input);
    } catch (const KError &error) {
        m_host.showError(error.message());
    }
}

void TBatchDriver::afterFile()
{
    const bool moreToStart = !m_run->stopWhenDone && !m_run->allStarted();
    if (moreToStart) {
        // From a posted call, so that the runner that just ended has finished
        // its end handling before it is given the next file.
        m_host.post([this] { startFiles(); });
        refreshDisplay();
        return;
    }
    if (!filesInFlight().empty()) {
        refreshDisplay();
        return;
    }
    // The run is over.
    refreshDisplay();
    m_run->end = m_clock();
    m_host.runOver();
    GlobalVars.LogLines.append(m_run->summary(m_run->end));
}

void TBatchDriver::listStatus(const QString &fullPath, FileRunStatus::State state, const QString &reason, int percent)
{
    FileRunStatus status;
    status.state = state;
    status.percent = percent;
    // Reasons are sentences of the log; the list shows them without the full stop.
    status.reason = reason.endsWith(u'.') ? reason.chopped(1) : reason;
    m_host.fileStatusChanged(fullPath, status);
}

void TBatchDriver::refreshDisplay()
{
    if (!m_run || !m_running)
        return;
    for (const auto &job : m_jobs) {
        TFileRun *f = job->file.get();
        if (f && f->started && f->percent != f->listedPercent) {
            f->listedPercent = f->percent;
            listStatus(f->input, FileRunStatus::Converting, {}, f->percent);
        }
    }
    if (!m_display)
        return;
    ShowRunFigures(*m_display, *m_run, filesInFlight(), m_clock());
    for (const auto &job : m_jobs)
        if (job->file)
            showNewHistogram(*job->file);
}

void TBatchDriver::showNewHistogram(TFileRun &f)
{
    // The histogram shown is that of the file whose block arrived last.
    if (!m_display || f.histogramBlocks <= f.histogramBlocksShown)
        return;
    f.histogramBlocksShown = f.histogramBlocks;
    m_display->histogramComplete(f.histogramLines);
}

void TBatchDriver::discardTemporaries()
{
    for (const auto &job : m_jobs) {
        if (job->file)
            DiscardTemporaryOutput(job->file->temporary);
        job->file.reset();
    }
}
