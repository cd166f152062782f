#include "batch/batchdriver.h"

#include "batch/encodercommand.h"
#include "batch/poweractions.h"
#include "batch/redirector.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/partfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

} // namespace

RunClock &DefaultBatchClock()
{
    static RunClock clock = SystemNow;
    return clock;
}

TBatchDriver::TBatchDriver(TRedirector &redirector, IBatchHost &host)
    : m_redirector(redirector)
    , m_host(host)
    , m_clock(DefaultBatchClock() ? DefaultBatchClock() : RunClock(SystemNow))
{
    m_watchdog.setInterval(250);
    m_watchdog.callOnTimeout([this] { checkSilence(); });
}

TBatchDriver::~TBatchDriver() { discardTemporary(); }

void TBatchDriver::beginRun(bool decode, IRunDisplay *display)
{
    m_decode = decode;
    m_display = display;
    m_running = true;

    m_redirector.SetInitialPriority(TRedirectorPriority(GlobalVars.Priority <= 3 ? GlobalVars.Priority + 1 : 1));
    m_redirector.SetDefaultErrorMode(true);
    m_redirector.OnData = m_redirector.OnErrorData = [this](TRedirector *, const char *buffer, quint32 size) {
        onOutput(buffer, size);
    };
    m_redirector.OnTerminated = [this](TRedirector *) { onTerminated(); };
    m_redirector.OnReaderError = [this](TRedirector *, const QString &message) { onReaderError(message); };
    m_redirector.KillOnDestroy = true;

    TGlobalVars &g = GlobalVars;
    const QList<BatchFile> files = m_host.batchFiles();
    g.RunHadError = false;
    g.StopWhenDone = false;
    g.LogLines.clear();
    g.FilesTotal = qint32(files.size());
    g.FilesDone = 0;
    g.FilesFailed = 0;
    g.BytesTotal = 0;
    for (const BatchFile &f : files)
        g.BytesTotal += qMax<qint64>(f.size, 0);
    g.FileBytes = g.BytesFinished = g.BytesDone = 0;
    g.BatchPercent = 0;
    g.RunStart = m_clock();
    // The machine stays awake while files are converted.
    m_awake = PowerActions().inhibitSleep(S("Kestrix is converting"));
}

bool TBatchDriver::startNextFile()
{
    BatchFile top;
    if (!m_host.topFile(top))
        return false;
    TGlobalVars &g = GlobalVars;

    m_file = Current{};
    m_file.input = top.path();
    m_file.output = OutputPathFor(top, m_decode ? S(".wav") : S(".mp3"),
                                  [this](const QString &folder) { return m_host.outputDir(folder); });

    BeginFileOutput(m_clock());

    // The encoder reads anything as raw sound, believes any header and
    // reports success, so what it cannot convert whole is refused before it
    // runs, and what the source really holds is what its output is held to.
    m_file.identity = IdentifyFile(m_file.input);
    m_file.info = CheckInputFile(m_file.input);
    // An MP3 (the source of a decode, or an MP3 listed for encoding) is
    // known by its frames.
    if (m_file.info.ok() && (m_decode || m_file.info.frames == 0))
        m_file.info = m_host.scanMp3(m_file.input);
    QString problem = m_file.info.error;
    if (problem.isEmpty())
        m_file.temporary = CreateTemporaryBeside(m_file.output, &problem);
    if (!problem.isEmpty())
        m_file.startError = S("\"%1\" cannot be converted: %2.").arg(m_file.input, problem);

    if (m_file.startError.isEmpty()) {
        const QString options = m_decode ? S(" --decode") : BuildLameCommandLine();
        const EncoderCommand command =
            BuildEncoderCommand(GlobalVars.Encoder, AppPaths::appDir(), options, m_file.input, m_file.temporary);
        // The log names the output the command makes, not the hidden file
        // it writes first, so that the line can be run again as it stands.
        g.LogLines.append(
            S("Command: ")
            + BuildEncoderCommand(GlobalVars.Encoder, AppPaths::appDir(), options, m_file.input, m_file.output)
                  .commandLine);
        try {
            m_redirector.SetCommandLine(command.commandLine);
            m_redirector.Execute();
            m_file.started = true;
            m_sinceOutput.start();
            m_watchdog.start();
        } catch (const KError &error) {
            m_file.startError = error.message();
        }
    }

    g.CurrentFile = m_file.input;
    g.CurrentFileName = top.name;
    g.FileBytes = qMax<qint64>(top.size, 0);

    if (!m_file.started) {
        // Judged like any other file, once this call has returned.
        g.LogLines.append(m_file.startError);
        g.FileHadError = true;
        m_host.post([this] { fileEnded(); });
    }
    return true;
}

void TBatchDriver::endRun()
{
    m_running = false;
    m_watchdog.stop();
    m_awake.reset();
    // A file stopped in the middle: the child goes first, so that it cannot
    // write on after its temporary output was removed.
    if (m_redirector.Active())
        m_redirector.Terminate(0);
    discardTemporary();
}

void TBatchDriver::onOutput(const char *buffer, quint32 size)
{
    m_sinceOutput.start();
    const QByteArrayView chunk(buffer, qsizetype(size));
    if (m_decode)
        ParseDecodeOutput(chunk, m_redirector.ProcessEnded(), m_running, m_display, m_clock);
    else
        ParseEncodeOutput(chunk, m_redirector.ProcessEnded(), m_running, m_display, m_clock);
}

void TBatchDriver::checkSilence()
{
    const qint64 limit = qint64(GlobalVars.EncoderTimeout) * 1000;
    if (!m_running || !m_file.started || !m_redirector.Active() || m_file.silenced || limit <= 0
        || m_sinceOutput.elapsed() < limit)
        return;
    // Killed like "Stop now"; its end notice judges the file.
    m_file.silenced = true;
    m_redirector.Terminate(0);
}

void TBatchDriver::onTerminated() { fileEnded(); }

void TBatchDriver::onReaderError(const QString &message)
{
    GlobalVars.LogLines.append(message);
    GlobalVars.FileHadError = true;
    fileEnded();
}

QString TBatchDriver::judgeFile()
{
    const TGlobalVars &g = GlobalVars;
    if (!m_file.started)
        return m_file.startError;
    if (m_file.silenced)
        return S("The encoder printed nothing for %1 seconds and was stopped.").arg(g.EncoderTimeout);
    // A source replaced or rewritten while it was read is not what the output
    // holds: the row stays for another run and the new file is never deleted.
    if (IdentifyFile(m_file.input) != m_file.identity)
        return S("The source file changed while it was converted; it is kept and its output discarded.");
    const TChildExit exit = m_redirector.LastExit();
    if (exit.known && exit.signalled)
        return S("The encoder was stopped by signal %1.").arg(exit.signal);
    if (exit.known && exit.exitCode != 0)
        return S("The encoder ended with exit code %1.").arg(exit.exitCode);
    if (g.FileHadError)
        return S("The encoder printed an unexpected message.");
    if (!g.FrameTableSeen)
        return S("The encoder ended before it started converting.");
    if (!(m_decode ? DecodeOutputComplete() : EncodeOutputComplete()))
        return S("The encoder stopped before the end of the file.");
    // Whatever the encoder said, the output must hold all of the source.
    const AudioInputInfo output = m_decode ? CheckWavOutput(m_file.temporary) : m_host.scanMp3(m_file.temporary);
    if (!output.ok())
        return S("The output is not usable: %1.").arg(output.error);
    if (const QString problem = CompareWithSource(output, m_file.info.frames, m_file.info.sampleRate);
        !problem.isEmpty())
        return S("The output is not complete: %1.").arg(problem);
    return {};
}

void TBatchDriver::fileEnded()
{
    m_watchdog.stop();
    if (!m_running) {
        discardTemporary();
        return;
    }
    TGlobalVars &g = GlobalVars;
    if (m_file.started) {
        if (m_decode)
            FinishDecodeOutput(m_running, m_display, m_clock);
        else
            FinishEncodeOutput(m_running, m_display, m_clock);
    }
    QString problem = judgeFile();
    if (problem.isEmpty())
        problem = CommitOutput(m_file.temporary, m_file.output);
    if (problem.isEmpty()) {
        fileDone();
    } else {
        if (m_file.started)
            g.LogLines.append(problem);
        g.FileHadError = true;
        fileFailed();
    }
    afterFile();
}

void TBatchDriver::fileDone()
{
    TGlobalVars &g = GlobalVars;
    m_file.temporary.clear();
    if (MP3Settings.DeleteSource) {
        // Checked again right before it goes: only the file that was read.
        if (IdentifyFile(m_file.input) != m_file.identity)
            g.LogLines.append(S("The source file \"%1\" changed after it was converted; it was not deleted.")
                                  .arg(m_file.input));
        else if (!QFile::remove(m_file.input))
            g.LogLines.append(S("Could not delete the source file \"%1\".").arg(m_file.input));
    }
    try {
        m_host.removeFile(g.CurrentFile);
    } catch (const KError &error) {
        m_host.showError(error.message());
    }
    if (!m_decode) {
        if (const QString summary = EncodeSummaryLine(); !summary.isEmpty())
            g.LogLines.append(summary);
        g.LogLines.append(g.HistogramLines);
    }
    ++g.FilesDone;
    if (g.FilesDone == g.FilesTotal && m_display) {
        m_display->setBatch(S("Batch=100%"), 1000);
        m_display->setRemaining(S("Batch done"));
        m_host.setRunCaption(S("Encoding finished"));
    }
}

void TBatchDriver::fileFailed()
{
    TGlobalVars &g = GlobalVars;
    g.RunHadError = true;
    ++g.FilesFailed;
    discardTemporary();
    try {
        m_host.moveFileToEnd(g.CurrentFile);
    } catch (const KError &error) {
        m_host.showError(error.message());
    }
}

void TBatchDriver::afterFile()
{
    TGlobalVars &g = GlobalVars;
    const bool more = !g.StopWhenDone && g.FilesDone + g.FilesFailed != g.FilesTotal;
    if (more) {
        // Failed files count as processed.
        g.BytesFinished += g.FileBytes;
        g.BytesDone = g.BytesFinished;
        g.BatchPercent = g.BytesTotal > 0 ? int(g.BytesDone * 100 / g.BytesTotal) : 0;
        if (m_display) {
            m_display->setBatch(S("Batch=%1%").arg(g.BatchPercent), BarPosition(g.BatchPercent));
            if (g.BytesDone > 0) {
                const TDateTime elapsed = m_clock() - g.RunStart;
                const TDateTime estimated = double(g.BytesTotal) * elapsed / double(g.BytesDone);
                if (!m_decode)
                    m_display->setEstimated(FormatRunTime(estimated));
                m_display->setRemaining(FormatRunTime(estimated - elapsed));
            }
        }
        if (BatchFile next; m_host.topFile(next)) {
            g.LogLines.append(QString());
            m_host.post([this] {
                if (m_running)
                    startNextFile();
            });
        }
        return;
    }
    // The run is over.
    m_host.runOver();
    g.LogLines.append(QString());
    const QString verb = m_decode ? S("Decoded") : S("Encoded");
    const QString time = FormatRunTime(m_clock() - g.RunStart);
    g.LogLines.append(g.FilesDone == 1 ? S("%1 one file in %2").arg(verb, time)
                                       : S("%1 %2 files in %3").arg(verb).arg(g.FilesDone).arg(time));
    if (g.FilesFailed == 1)
        g.LogLines.append(S("There was an unexpected LAME message for one file, please check log for error messages."));
    else if (g.FilesFailed > 1)
        g.LogLines.append(S("There were unexpected LAME messages for %1 files, please check log for error messages.")
                              .arg(g.FilesFailed));
    if (m_display)
        m_display->setTitle(S("Kestrix"));
}

void TBatchDriver::discardTemporary()
{
    if (!m_file.temporary.isEmpty())
        DiscardTemporaryOutput(m_file.temporary);
    m_file.temporary.clear();
}
