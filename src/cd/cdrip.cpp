#include "cd/cdrip.h"

#include "cd/metadata/filenaming.h"
#include "cd/ripchecksums.h"
#include "cd/ripreport.h"
#include "settings/partfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kSectorBytes = 2352;
constexpr int kSectorsPerSecond = 75;
// How often the user-interface thread hears of a rip's progress.
constexpr int kProgressIntervalMs = 40;

struct FormatInfo {
    int channels;
    int rate;
    TLameMode mode;
};

const FormatInfo &Info(TOutputFormat format)
{
    static const FormatInfo table[] = {
        {2, 44100, TLameMode::STEREO}, {1, 44100, TLameMode::MONO},
        {2, 22050, TLameMode::STEREO}, {1, 22050, TLameMode::MONO},
        {2, 11025, TLameMode::STEREO}, {1, 11025, TLameMode::MONO},
    };
    return table[format <= MONO11025 ? format : 0];
}

QString TrackListName(int number)
{
    return QStringLiteral("Track") + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The component's fixed messages for files.
ECDRIPError WriteError() { return ECDRIPError(QStringLiteral("Write error")); }
ECDRIPError CannotCreate(const QString &fileName)
{
    return ECDRIPError(QStringLiteral("Cannot create file %1").arg(fileName));
}

// Saves the jitter positions as text lines, replacing the file only once
// the new list is whole.
void WriteJitterList(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    PartFile file(fileName);
    if (!file.create())
        throw CannotCreate(fileName);
    if (!file.write(bytes) || !file.finish())
        throw WriteError();
    if (!file.putInPlace())
        throw CannotCreate(fileName);
}

// Gives the finished file `out` the name `wanted`, or the next free one
// DamagedFileName-style, without ever replacing a file that is there.
// Returns the name, or nothing with errno set.
QString PlaceWithoutReplacing(PartFile &out, const QString &wanted)
{
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? wanted : NumberedFileName(wanted, n);
        if (out.putInPlaceAs(name))
            return name;
        if (!out.nameChanged())
            return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace

QString DamagedFileName(const QString &fileName)
{
    return InsertBeforeExtension(fileName, QStringLiteral(" (damaged)"));
}

int OutputChannels(TOutputFormat format)
{
    return Info(format).channels;
}

int OutputSampleRate(TOutputFormat format)
{
    return Info(format).rate;
}

void TDriveTableClass::LoadFrom(const uint8_t *bytes)
{
    DriveType = static_cast<TDriveType>(bytes[0]);
    ReadMethod = static_cast<TReadMethod>(bytes[1]);
    SetSpeed = static_cast<TSetSpeed>(bytes[2]);
    Endian = static_cast<TEndian>(bytes[3]);
    EnableMode = static_cast<TEnableMode>(bytes[4]);
    Density = qFromLittleEndian<qint32>(bytes + 5);
    Atapi = qFromLittleEndian<qint32>(bytes + 9);
}

void TDriveTableClass::SaveTo(uint8_t *bytes) const
{
    bytes[0] = DriveType;
    bytes[1] = ReadMethod;
    bytes[2] = SetSpeed;
    bytes[3] = Endian;
    bytes[4] = EnableMode;
    qToLittleEndian<qint32>(Density, bytes + 5);
    qToLittleEndian<qint32>(Atapi, bytes + 9);
}

TCDRIP::TCDRIP(ICDRipLibrary &library, QObject *owner) : QObject(owner), m_library(library)
{
    m_version = QString::number(m_library.CR_GetCDRipVersion());
    try {
        if (m_library.CR_Init() == kCrFailure)
            return;
        if (m_library.CR_GetCDROMParameters(&m_params) != kCrFailure) {
            m_cdRomNum = m_library.CR_GetActiveCDROM();
            LoadParameters();
            m_jitterCorrect = true;
            m_params.JitterCorrection = -1;
        }
        ReadTracks();
    } catch (...) {
        throw ECDRIPError(QStringLiteral("Initialization failure"));
    }
}

TCDRIP::~TCDRIP() = default;

void TCDRIP::SetFlacLevel(int level)
{
    m_flacLevel = std::clamp(level, 0, 8);
}

void TCDRIP::LoadParameters()
{
    // Paranoia is the component's own setting: a drive's parameters (read
    // when a drive is chosen) must not turn it back on or off unseen.
    m_params.JitterCorrection = m_jitterCorrect ? -1 : 0;
    m_driveTable.LoadFrom(m_params.DriveTable);
    m_outputFormat = static_cast<TOutputFormat>(m_params.OutputFormat <= MONO11025 ? m_params.OutputFormat : 0);
    m_speed = m_params.Speed;
}

void TCDRIP::ReadTracks()
{
    m_tracks.clear();
    m_trackNames.clear();
    m_leadout = 0;
    if (m_library.CR_ReadToc() == kCrFailure)
        return;
    const int n = m_library.CR_GetNumTocEntries();
    m_leadout = n > 0 ? m_library.CR_GetTocEntry(n).StartSector : 0;
    for (int i = 0; i < n; ++i) {
        const TTocEntry entry = m_library.CR_GetTocEntry(i);
        const TTocEntry next = m_library.CR_GetTocEntry(i + 1);
        TTrack track;
        track.TrackNumber = i + 1;
        track.StartSector = entry.StartSector;
        track.EndSector = next.StartSector - 1;
        track.TrackType = entry.Flags == kTocAudioFlags ? QStringLiteral("Audio") : QStringLiteral("Data");
        m_tracks.append(track);
        m_trackNames.append(TrackListName(i + 1));
    }
}

TDiscToc TCDRIP::DiscToc() const
{
    TDiscToc toc;
    for (const TTrack &track : m_tracks) {
        toc.starts.append(track.StartSector);
        toc.audio.append(track.TrackType == QLatin1String("Audio"));
    }
    toc.leadout = m_leadout;
    return toc;
}

void TCDRIP::SetCDRomNum(qint32 value)
{
    if (value != m_cdRomNum)
        SelectDrive(value);
}

void TCDRIP::SelectDrive(qint32 index)
{
    try {
        if (m_library.CR_SetActiveCDROM(index) != kCrFailure
            && m_library.CR_GetCDROMParameters(&m_params) != kCrFailure) {
            LoadParameters();
            m_cdRomNum = index;
        }
        ReadTracks();
    } catch (...) {
        throw ECDRIPError(QStringLiteral("Initialization failure"));
    }
}

void TCDRIP::SetJitterCorrect(bool value)
{
    if (value == m_jitterCorrect)
        return;
    m_jitterCorrect = value;
    m_params.JitterCorrection = value ? -1 : 0;
}

void TCDRIP::SetOutputFormat(TOutputFormat value)
{
    if (value != m_outputFormat)
        m_params.OutputFormat = value;
    m_outputFormat = value;
    ApplyOutputFormat();
}

void TCDRIP::SetCoder(TLameCoder *coder)
{
    m_coder = coder;
    ApplyOutputFormat();
}

void TCDRIP::ApplyOutputFormat()
{
    if (!m_coder)
        return;
    m_coder->SetMode(Info(m_outputFormat).mode);
    m_coder->SetSampleRate(static_cast<quint32>(Info(m_outputFormat).rate));
}

bool TCDRIP::ApplyParameters()
{
    return m_library.CR_SetCDROMParameters(&m_params) != kCrFailure;
}

void TCDRIP::RipTrack(quint16 trackNum, const QString &fileName, const std::optional<NameHolder> &planned)
{
    if (trackNum < 1 || trackNum > m_tracks.size())
        throw ECDRIPError(QStringLiteral("Track %1 is not on the disc.").arg(trackNum));
    const TTrack track = m_tracks.at(trackNum - 1);
    if (track.TrackType != QLatin1String("Audio"))
        throw ECDRIPError(
            QStringLiteral("Track %1 is a data track and cannot be ripped as audio.").arg(trackNum));
    if (track.EndSector < track.StartSector)
        throw ECDRIPError(
            QStringLiteral("Track %1 holds no sectors: the disc ends before it.").arg(trackNum));
    if (OnBeginTrack)
        OnBeginTrack(this, trackNum);
    // AccurateRip leaves out the edges of the disc's audio, wherever its
    // data tracks lie.
    RangeOptions options;
    // Recorded before the test read, which takes as long as the copy.
    const QString target = OutputName(fileName);
    options.planned = planned && target == fileName ? *planned : HolderOfName(target);
    options.firstTrack = options.lastTrack = true;
    for (int i = 0; i < m_tracks.size(); ++i) {
        if (m_tracks.at(i).TrackType != QLatin1String("Audio"))
            continue;
        if (i < trackNum - 1)
            options.firstTrack = false;
        if (i > trackNum - 1)
            options.lastTrack = false;
    }
    TTrackVerification test;
    if (m_testAndCopy) {
        RangeOptions testRead = options;
        testRead.testOnly = true;
        RipRange(track.StartSector, track.EndSector, fileName, testRead);
        test = m_verification;
        // A test read that did not get through is not compared: the copy
        // read says what went wrong, or is the only read there is.
        if (m_lastOutcome == TRipOutcome::Cancelled) {
            if (OnEndTrack)
                OnEndTrack(this, trackNum);
            return;
        }
        if (m_lastOutcome == TRipOutcome::Complete) {
            options.compare = true;
            options.expectedCrc = test.crc32;
        }
    }
    RipRange(track.StartSector, track.EndSector, fileName, options);
    if (options.compare) {
        m_verification.tested = true;
        m_verification.testCrc32 = test.crc32;
    }
    // OnEndTrack would tell the page the track is done: a track that could
    // not be read to its end is an error instead.
    switch (m_lastOutcome) {
    case TRipOutcome::Complete:
    case TRipOutcome::Cancelled:
        break;
    case TRipOutcome::NotStarted:
        throw ECDRIPError(QStringLiteral("The track could not be read. Check that a disc is in the drive."));
    case TRipOutcome::Unreadable:
        if (!m_unreadable.isEmpty())
            throw ECDRIPError(QStringLiteral("No sector of the track could be read, so it was not saved."));
        throw ECDRIPError(QStringLiteral("Part of the track could not be read, so it was not saved."));
    case TRipOutcome::CutShort: {
        const qint64 bytesPerSector =
            OutputChannels(m_outputFormat) * OutputSampleRate(m_outputFormat) * 2 / kSectorsPerSecond;
        throw ECDRIPError(QStringLiteral("The image ends at %1 of the track's %2, so it was not saved.")
                              .arg(TrackTime(m_bytesWritten / bytesPerSector),
                                   TrackTime(track.EndSector - track.StartSector + 1)));
    }
    case TRipOutcome::Damaged:
        throw ECDRIPError(QStringLiteral("%1; they are silence in the copy kept as %2.")
                              .arg(DescribeUnreadable(m_unreadable, track.StartSector), m_lastRipFile));
    case TRipOutcome::Unstable:
        throw ECDRIPError(QStringLiteral("The test and copy reads differ (CRC32 %1 and %2); the copy was kept as %3.")
                              .arg(ChecksumText(m_verification.testCrc32), ChecksumText(m_verification.crc32),
                                   m_lastRipFile));
    case TRipOutcome::Failed:
        // RipSectors raises its own error before it gets here; whatever
        // happens, such a track is never reported as done.
        throw ECDRIPError(QStringLiteral("The track could not be ripped."));
    }
    if (OnEndTrack)
        OnEndTrack(this, trackNum);
}

void TCDRIP::CloseRipper()
{
    if (!m_ripping)
        return;
    m_jitterErrorCount = m_library.CR_GetNumberOfJitterErrors();
    m_library.CR_CloseRipper();
    m_ripping = false;
}

// What the reading thread hands the user-interface thread: the progress
// of each chunk read, and that the reading has ended.
class TCDRIP::ReaderChannel {
public:
    void SetWakeUp(std::function<void()> wakeUp) { m_wakeUp = std::move(wakeUp); }
    void Chunk(quint16 percent)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_percents.push_back(percent);
    }
    // The reading thread's last call: it wakes the other thread up.
    void Finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_finished = true;
        }
        if (m_wakeUp)
            m_wakeUp();
    }
    std::vector<quint16> Take(bool *finished)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        *finished = m_finished;
        return std::exchange(m_percents, {});
    }

private:
    std::function<void()> m_wakeUp;
    std::mutex m_lock;
    std::vector<quint16> m_percents;
    bool m_finished = false;
};

void TCDRIP::FeedWhileReading(ReaderChannel &channel, const std::function<void()> &readRange)
{
    // Raises OnProgress for the chunks read so far, in order, until a
    // cancel. Once the reading has ended, one more pass through the event
    // loop lets in what the handlers started (a click on Cancel) before the
    // rip is taken as ended.
    QObject context;
    bool fed = false;
    bool feeding = false;
    bool sawEnd = false;
    std::exception_ptr handlerFailure;
    std::function<void()> feed;
    feed = [&] {
        if (feeding || fed)
            return;
        feeding = true;
        const auto done = qScopeGuard([&] { feeding = false; });
        bool finished = false;
        const std::vector<quint16> percents = channel.Take(&finished);
        for (const quint16 percent : percents) {
            if (m_cancelRequested)
                return;
            try {
                if (OnProgress)
                    OnProgress(this, percent);
            } catch (...) {
                // Raised again out of the rip, not through the event loop.
                handlerFailure = std::current_exception();
                m_cancelRequested = true;
                return;
            }
        }
        if (!finished)
            return;
        if (sawEnd && percents.empty()) {
            fed = true;
            return;
        }
        sawEnd = true;
        // Behind whatever the handlers have posted or timed for now.
        QTimer::singleShot(0, &context, [&] { feed(); });
    };
    channel.SetWakeUp([&] { QMetaObject::invokeMethod(&context, [&] { feed(); }, Qt::QueuedConnection); });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &context, [&] { feed(); });
    timer.start(kProgressIntervalMs);
    std::thread reader(readRange);
    // The reading thread is waited for however this ends, a handler's
    // exception included, and stops at its next chunk unless it is done.
    const auto join = qScopeGuard([&] {
        if (!fed)
            m_cancelRequested = true;
        reader.join();
    });
    while (!fed && !m_cancelRequested)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (handlerFailure)
        std::rethrow_exception(handlerFailure);
}

QString TCDRIP::OutputName(const QString &fileName) const
{
    if (m_writeFLAC && m_flacEncoder)
        return ChangeFileExt(fileName, QStringLiteral(".flac"));
    if (m_encode && m_coder)
        return ChangeFileExt(fileName, QStringLiteral(".mp3"));
    return fileName;
}

void TCDRIP::RipSectors(qint32 first, qint32 last, const QString &fileName)
{
    RipRange(first, last, fileName, RangeOptions());
}

void TCDRIP::RipRange(qint32 first, qint32 last, const QString &fileName, const RangeOptions &options)
{
    // A second rip started from an event handler while this one processes
    // events would share the library's single ripper.
    if (m_ripping)
        throw ECDRIPError(QStringLiteral("A rip is already running."));
    bool accepted;
    try {
        accepted = ApplyParameters();
    } catch (...) {
        throw ECDRIPError(QStringLiteral("Error setting parameters"));
    }
    if (!accepted)
        throw ECDRIPError(QStringLiteral("Invalid CD-ROM parameters"));
    m_cancelRequested = false;
    m_bytesWritten = 0;
    m_lastOutcome = TRipOutcome::NotStarted;
    m_unreadable.clear();
    m_lastRipFile.clear();
    m_verification = TTrackVerification();

    const int channels = Info(m_outputFormat).channels;
    const int rate = Info(m_outputFormat).rate;
    // The read offset moves the range by whole samples of the output: the
    // sectors read are those that hold the moved range, inside the disc.
    const qint64 frameBytes = channels * 2;
    const qint64 sectorFrames = qint64(TTrackChecksums::kFramesPerSector) * rate / 44100;
    const qint64 shift = qint64(m_readOffset) * rate / 44100;
    const qint64 rangeFrames = qint64(last - first + 1) * sectorFrames;
    const qint64 wantedFirst = qint64(first) * sectorFrames + shift;
    const qint64 discFrames = m_leadout > 0 ? qint64(m_leadout) * sectorFrames : (qint64(last) + 1) * sectorFrames;
    const qint64 leadSilence = std::clamp<qint64>(-wantedFirst, 0, rangeFrames);
    const qint64 readFromFrame = std::max<qint64>(wantedFirst, 0);
    const qint64 readToFrame = std::min(wantedFirst + rangeFrames, discFrames); // exclusive
    const qint64 tailSilence = rangeFrames - leadSilence - std::max<qint64>(readToFrame - readFromFrame, 0);
    qint32 readFirst = first;
    qint32 readLast = last;
    qint64 skipBytes = 0;
    if (shift != 0) {
        readFirst = static_cast<qint32>(readFromFrame / sectorFrames);
        readLast = static_cast<qint32>((readToFrame + sectorFrames - 1) / sectorFrames - 1);
        skipBytes = (readFromFrame - qint64(readFirst) * sectorFrames) * frameBytes;
    }
    const qint64 soundBytes = (rangeFrames - leadSilence - tailSilence) * frameBytes;

    qint32 bufferSize = 0;
    // A range that lies wholly beyond the disc is silence without a read.
    const bool read = readLast >= readFirst && soundBytes > 0;
    if (read && m_library.CR_OpenRipper(&bufferSize, readFirst, readLast) == kCrFailure)
        return;
    m_ripping = read;
    // Until the rip has come to an end of its own, an error ends it.
    m_lastOutcome = TRipOutcome::Failed;
    // However the rip ends, the library's ripper is closed.
    const auto ripper = qScopeGuard([this] { CloseRipper(); });

    const bool flac = m_writeFLAC && m_flacEncoder && !options.testOnly;
    const bool encode = m_encode && m_coder && !flac && !options.testOnly;
    const bool wav = m_writeWAV && !encode && !flac && !options.testOnly;
    const QString target = OutputName(fileName);
    std::vector<uint8_t> outputBuffer;
    std::vector<uint8_t> chunkBuffer;
    std::vector<uint8_t> pending; // sound for the encoder short of a whole chunk
    std::vector<uint8_t> readBuffer(static_cast<size_t>(std::max(bufferSize, 0)));
    size_t chunkSize = 0;
    bool streamOpen = false;
    const auto stream = qScopeGuard([&] {
        if (streamOpen)
            m_coder->CloseStream();
    });
    if (encode) {
        const quint32 result = m_coder->InitStream();
        if (result != kBeOk)
            throw ECDRIPError(QStringLiteral("The MP3 encoder refused its settings (error %1).").arg(result));
        streamOpen = true;
        outputBuffer.resize(m_coder->OutputBufferSize());
        chunkSize = 2 * static_cast<size_t>(m_coder->SamplesPerChunk());
        chunkBuffer.resize(chunkSize);
    }

    // A test read writes nothing.
    std::unique_ptr<PartFile> out;
    if (!options.testOnly) {
        // A naming pattern may put tracks in folders of their own.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw CannotCreate(target);
        out = std::make_unique<PartFile>(target);
        if (options.planned)
            out->planAgainst(*options.planned);
        if (!out->create())
            throw CannotCreate(target);
    }
    // Hands what one encoder call produced on to the file.
    const auto writeEncoded = [&](quint32 result, quint32 produced) {
        if (result != kBeOk)
            throw ECDRIPError(QStringLiteral("The MP3 encoder failed (error %1).").arg(result));
        if (!out->write(outputBuffer.data(), produced))
            throw WriteError();
    };

    // Every sample of the range, in the output format.
    const qint64 rangeBytes = rangeFrames * frameBytes;
    std::optional<TFlacWriter> flacWriter;
    if (flac) {
        flacWriter.emplace(*m_flacEncoder);
        flacWriter->Begin({channels, rate, m_flacLevel, rangeFrames}, m_tags, *out);
    }
    if (wav && !out->write(WavHeader(channels, rate, static_cast<quint32>(rangeBytes))))
        throw WriteError();

    // Checksums describe the disc's own sound, 44.1 kHz stereo.
    const bool checksummed = channels == 2 && rate == 44100;
    TTrackChecksums checksums;
    checksums.Start(rangeFrames, options.firstTrack, options.lastTrack);
    qint64 written = 0;
    // The track's sound, in order, from wherever it comes.
    // A moved range ends where the track's length is reached; otherwise all
    // the library delivers is kept (a rate filter's last values).
    const qint64 limit = shift != 0 ? rangeBytes : std::numeric_limits<qint64>::max();
    const auto deliver = [&](const uint8_t *data, qint64 bytes) {
        bytes = std::min(bytes, limit - written);
        if (bytes <= 0)
            return;
        written += bytes;
        if (checksummed)
            checksums.Add(data, static_cast<size_t>(bytes));
        if (options.testOnly)
            return;
        if (flac) {
            flacWriter->Add(data, static_cast<size_t>(bytes));
            return;
        }
        if (!encode) {
            if (!out->write(data, bytes))
                throw WriteError();
            return;
        }
        pending.insert(pending.end(), data, data + bytes);
        size_t pos = 0;
        for (; pos + chunkSize <= pending.size(); pos += chunkSize) {
            std::memcpy(chunkBuffer.data(), pending.data() + pos, chunkSize);
            quint32 produced = 0;
            const quint32 encoded = m_coder->EncodeChunk(chunkBuffer.data(), outputBuffer.data(), produced);
            writeEncoded(encoded, produced);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
    };
    const auto deliverSilence = [&](qint64 bytes) {
        static const uint8_t silence[4096] = {};
        for (; bytes > 0; bytes -= qint64(sizeof silence))
            deliver(silence, std::min<qint64>(bytes, sizeof silence));
    };
    deliverSilence(leadSilence * frameBytes);

    // The reading thread reads, checksums and writes or encodes the
    // track; this thread raises OnProgress for each chunk it has read, on
    // a timer, and lets the user's events (a cancel) through meanwhile.
    TRipOutcome outcome = TRipOutcome::Complete;
    std::exception_ptr failure;
    ReaderChannel channel;
    const auto readRange = [&] {
        try {
            int32_t result = read ? kCrOk : kCrLastChunk;
            while (result != kCrLastChunk && outcome == TRipOutcome::Complete) {
                if (m_cancelRequested) {
                    outcome = TRipOutcome::Cancelled;
                    break;
                }
                int32_t bytes = 0;
                result = m_library.CR_RipChunk(readBuffer.data(), &bytes);
                if (result == kCrReadError) {
                    // The file could never be whole now: reading on would only
                    // keep the user waiting for a track that is not saved.
                    outcome = TRipOutcome::Unreadable;
                } else {
                    m_bytesWritten += bytes;
                    // The samples before the moved range's start go.
                    const qint64 skipped = std::min<qint64>(skipBytes, bytes);
                    skipBytes -= skipped;
                    deliver(readBuffer.data() + skipped, bytes - skipped);
                }
                if (result == kCrJitterError) {
                    int32_t a = 0;
                    int32_t b = 0;
                    m_library.CR_GetLastJitterErrorPosition(&a, &b);
                    m_jitterPositions.append(
                        QStringLiteral("%1 %2").arg(static_cast<quint32>(a)).arg(static_cast<quint32>(b)));
                }
                channel.Chunk(static_cast<quint16>(m_library.CR_GetPercentCompleted()));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        channel.Finish();
    };
    if (read)
        FeedWhileReading(channel, readRange);
    else
        readRange();
    if (failure)
        std::rethrow_exception(failure);
    // A cancel the user gave while the track was still being read stops
    // it, even if the reading itself had come to its end.
    if (m_cancelRequested && outcome == TRipOutcome::Complete)
        outcome = TRipOutcome::Cancelled;
    if (read) {
        const int32_t unreadable = m_library.CR_GetNumberOfUnreadableSectors();
        for (int32_t i = 0; i < unreadable; ++i)
            m_unreadable.append(m_library.CR_GetUnreadableSector(i));
        std::sort(m_unreadable.begin(), m_unreadable.end());
    }
    if (outcome == TRipOutcome::Complete && written < leadSilence * frameBytes + soundBytes)
        outcome = TRipOutcome::CutShort;
    // Silence in place of some sectors keeps what could be read; silence in
    // place of all of them is no rip at all.
    if (outcome == TRipOutcome::Complete && !m_unreadable.isEmpty())
        outcome = m_unreadable.size() > readLast - readFirst ? TRipOutcome::Unreadable : TRipOutcome::Damaged;
    if (outcome != TRipOutcome::Complete && outcome != TRipOutcome::Damaged) {
        // The temporary file goes; whatever was at the name stays.
        m_lastOutcome = outcome;
        return;
    }
    // Past the disc's end the moved range is silence.
    deliverSilence(tailSilence * frameBytes);
    m_verification.checksummed = checksummed;
    m_verification.crc32 = checksums.Crc32();
    m_verification.accurateRipV1 = checksums.AccurateRipV1();
    m_verification.accurateRipV2 = checksums.AccurateRipV2();
    m_verification.peak = checksums.Peak();
    if (options.testOnly) {
        m_lastOutcome = outcome;
        return;
    }

    if (encode) {
        // The end of the track seldom fills a whole encoder chunk; encode
        // what is left rather than drop the last milliseconds of audio.
        if (!pending.empty()) {
            std::memcpy(chunkBuffer.data(), pending.data(), pending.size());
            quint32 produced = 0;
            const quint32 encoded = m_coder->EncodeLastChunk(
                chunkBuffer.data(), static_cast<quint32>(pending.size() / 2), outputBuffer.data(), produced);
            writeEncoded(encoded, produced);
        }
        quint32 produced = 0;
        const quint32 flushed = m_coder->DeinitStream(outputBuffer.data(), produced);
        writeEncoded(flushed, produced);
        // The information tag replaces the stream's first frame, so players
        // know the exact length and play tracks gaplessly.
        quint32 tagLength = 0;
        if (m_coder->InfoTag(outputBuffer.data(), tagLength) == kBeOk && tagLength > 0) {
            const QByteArray tag(reinterpret_cast<const char *>(outputBuffer.data()),
                                 static_cast<qsizetype>(tagLength));
            if (!out->writeAt(0, tag))
                throw WriteError();
        }
        streamOpen = false;
        m_coder->CloseStream();
    }
    if (flac)
        flacWriter->End();
    CloseRipper();
    // The header gives the bytes really written.
    if (wav && !out->writeAt(0, WavHeader(channels, rate, static_cast<quint32>(written))))
        throw WriteError();
    // Tagged before the file is synced and named: a failed tag write leaves
    // the name as it was, like any other failure.
    if (m_tagWriter && !m_tags.isEmpty() && (encode || wav)) {
        QString why;
        if (!m_tagWriter->WriteTags(out->temporaryName(), encode ? TTagFormat::Mp3 : TTagFormat::Wav, m_tags, &why))
            throw ECDRIPError(QStringLiteral("The tags could not be written: %1").arg(why));
    }
    if (!out->finish())
        throw WriteError();
    // Test and copy that differ: the copy is not trusted with the name.
    if (outcome == TRipOutcome::Complete && options.compare && checksums.Crc32() != options.expectedCrc)
        outcome = TRipOutcome::Unstable;
    if (outcome == TRipOutcome::Damaged || outcome == TRipOutcome::Unstable) {
        m_lastRipFile = PlaceWithoutReplacing(*out, DamagedFileName(target));
        if (m_lastRipFile.isEmpty())
            throw CannotCreate(DamagedFileName(target));
        m_lastOutcome = outcome;
        return;
    }
    // The jitter list goes in place first, so that the track's file at its
    // name always means the whole rip succeeded.
    if (!m_jitterPositions.isEmpty())
        WriteJitterList(ChangeFileExt(target, QStringLiteral("jitt")), m_jitterPositions);
    if (!out->putInPlace()) {
        if (out->nameChanged())
            throw ECDRIPError(
                QStringLiteral("%1 was changed by another program during the rip; the new copy was discarded.")
                    .arg(target));
        throw CannotCreate(target);
    }
    m_lastRipFile = target;
    m_lastOutcome = TRipOutcome::Complete;
}
