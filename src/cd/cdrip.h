#pragma once

#include "batch/audiofilecheck.h"
#include "cd/cdriplib.h"
#include "cd/flacwriter.h"
#include "cd/lamecoder.h"
#include "cd/metadata/discinfo.h"
#include "cd/metadata/tracktags.h"
#include "settings/errors.h"
#include "settings/partfile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Errors of the ripping component; their messages are fixed.
class ECDRIPError : public KError {
public:
    using KError::KError;
};

enum TDriveType : uint8_t {
    GENERIC, TOSHIBA, TOSHIBANEW, IBM, NEC, DEC, IMS, KODAK, RICOH, HP, PHILIPS, PLASMON,
    GRUNDIGCDR100IPW, MITSUMICDR, PLEXTOR, SONY, YAMAHA, NRC, IMSCDD5, CUSTOMDRIVE
};
enum TReadMethod : uint8_t { READMMC, READ10, READNEC, READSONY, READMMC2, READMMC3, READC1, READC2, READC3 };
enum TSetSpeed : uint8_t { SPEEDNONE, SPEEDMMC, SPEEDSONY, SPEEDYAMAHA, SPEEDTOSHIBA, SPEEDPHILIPS, SPEEDNEC };
enum TEndian : uint8_t { BIGENDIAN, LITTLEENDIAN };
enum TEnableMode : uint8_t { ENABLENONE, ENABLESTD };
enum TOutputFormat : uint8_t { STEREO44100, MONO44100, STEREO22050, MONO22050, STEREO11025, MONO11025 };

int OutputChannels(TOutputFormat format);
int OutputSampleRate(TOutputFormat format);

// A copy of the drive-table bytes of the library's parameter record.
class TDriveTableClass {
public:
    TDriveType DriveType = GENERIC;
    TReadMethod ReadMethod = READMMC;
    TSetSpeed SetSpeed = SPEEDNONE;
    TEndian Endian = BIGENDIAN;
    TEnableMode EnableMode = ENABLENONE;
    qint32 Density = 0;
    qint32 Atapi = 0;

    void LoadFrom(const uint8_t *bytes); // 13 bytes
    void SaveTo(uint8_t *bytes) const;
};

// How the last rip ended. Only a complete rip leaves a file at its name.
enum class TRipOutcome {
    NotStarted, // the library could not start it (no readable disc)
    Complete,   // every sector delivered and the file put in place
    Cancelled,
    Unreadable, // nothing usable was read (a chunk failed, or every sector)
    CutShort,   // the library ended before the last sector of the range
    Failed,     // an error was raised (a write error, the encoder failed)
    // Every sector but UnreadableSectors() was read, and those are silence:
    // the file has the track's length but is not a clean copy. It is kept
    // under DamagedFileName() of the name asked for, never that name itself.
    Damaged,
    // Test and copy read the track twice and got different sound: the copy
    // is kept under DamagedFileName() as a damaged track is.
    Unstable,
};

// What the last rip of a track proves of itself: the checksums of its PCM
// (as the disc holds it: 44.1 kHz stereo; other output formats are not
// checksummed) and, with test and copy, the CRC-32 of the test read.
struct TTrackVerification {
    bool checksummed = false;
    quint32 crc32 = 0;      // of the copy
    bool tested = false;    // the test read ran to its end
    quint32 testCrc32 = 0;
    quint32 accurateRipV1 = 0;
    quint32 accurateRipV2 = 0;
    int peak = 0;           // loudest sample, 0 to 32768
};

struct TTrack {
    qint32 TrackNumber = 0;
    qint32 StartSector = 0;
    qint32 EndSector = 0;
    QString TrackType; // "Audio" or "Data"
};

// Lists the tracks of the disc in the active drive and rips one track at a
// time to a WAV, raw PCM, (through a TLameCoder) MP3 or (through an
// IFlacEncoder) FLAC file. Called on the user-interface thread: a thread of
// its own reads, checksums and writes or encodes the track while the calling
// thread goes on handling events, and the events below are raised on the
// calling thread.
class TCDRIP : public QObject {
    Q_OBJECT
public:
    explicit TCDRIP(ICDRipLibrary &library, QObject *owner = nullptr);
    ~TCDRIP() override;

    TLameCoder *Coder() const { return m_coder; }
    void SetCoder(TLameCoder *coder);
    qint32 CDRomNum() const { return m_cdRomNum; }
    void SetCDRomNum(qint32 value);
    TDriveTableClass &DriveTable() { return m_driveTable; }
    const TDriveTableClass &DriveTable() const { return m_driveTable; }
    TOutputFormat OutputFormat() const { return m_outputFormat; }
    void SetOutputFormat(TOutputFormat value);
    bool Encode() const { return m_encode; }
    void SetEncode(bool value) { m_encode = value; }
    bool WriteWAV() const { return m_writeWAV; }
    void SetWriteWAV(bool value) { m_writeWAV = value; }
    // FLAC output: with an encoder set, it comes before Encode and WriteWAV.
    IFlacEncoder *FlacEncoder() const { return m_flacEncoder; }
    void SetFlacEncoder(IFlacEncoder *encoder) { m_flacEncoder = encoder; }
    bool WriteFLAC() const { return m_writeFLAC; }
    void SetWriteFLAC(bool value) { m_writeFLAC = value; }
    // The FLAC compression level, 0 (fastest) to 8 (smallest); 5 unless set.
    int FlacLevel() const { return m_flacLevel; }
    void SetFlacLevel(int level);
    bool JitterCorrect() const { return m_jitterCorrect; }
    void SetJitterCorrect(bool value);
    QString Version() const { return m_version; }
    void SetVersion(const QString &value) { m_version = value; }
    qint32 Speed() const { return m_speed; }
    void SetSpeed(qint32 value) { m_speed = value; }
    // The drive's read offset in samples: a track's sound is taken that
    // many samples later on the disc (earlier when negative); what lies
    // beyond the disc's edges is silence.
    qint32 ReadOffset() const { return m_readOffset; }
    void SetReadOffset(qint32 samples) { m_readOffset = samples; }
    // Test and copy: RipTrack reads each track twice and keeps the copy
    // only when both reads gave the same sound.
    bool TestAndCopy() const { return m_testAndCopy; }
    void SetTestAndCopy(bool value) { m_testAndCopy = value; }

    TProcessTrackEvent OnBeginTrack;
    TProcessTrackEvent OnEndTrack;
    TProgressEvent OnProgress;

    void ReadTracks();
    // Makes drive `index` active and reads its disc, even when it already is
    // the active one (a disc image added as drive 0, for example).
    void SelectDrive(qint32 index);
    // Raises OnEndTrack when the track was ripped or the rip was cancelled;
    // a track that could not be ripped completely raises ECDRIPError.
    // `planned` is what `fileName` held when the caller decided to rip to it
    // (nothing, or the file it was told to replace); without it, what the
    // name holds as the track begins. The track takes the name only while it
    // still holds that: a file another program put there meanwhile stays,
    // and the rip raises ECDRIPError.
    void RipTrack(quint16 trackNum, const QString &fileName, const std::optional<NameHolder> &planned = std::nullopt);
    // Rips the sectors [first, last] (read offset applied) as RipTrack does,
    // without test and copy; the AccurateRip sums take the range as a track
    // in the middle of the disc.
    // Writes to a temporary file beside `fileName` and puts it in place only
    // when the rip is complete; otherwise `fileName` stays as it was.
    // LastRipOutcome() tells how it ended; write errors are raised. The
    // folder of `fileName` is created when it does not exist.
    void RipSectors(qint32 first, qint32 last, const QString &fileName);
    void Cancel() { m_cancelRequested = true; }
    void ApplyOutputFormat();
    bool ApplyParameters();

    // A disc holds at most 99 tracks.
    int TrackCount() const { return static_cast<int>(m_tracks.size()); }
    // The first sector past the disc, as its table of contents says.
    qint32 Leadout() const { return m_leadout; }
    // The table of contents the disc's IDs are computed from.
    TDiscToc DiscToc() const;
    const TTrack &Track(int index) const { return m_tracks.at(index); }
    QString TrackName(int index) const { return m_trackNames.at(index); }
    const QStringList &JitterPositions() const { return m_jitterPositions; }
    qint32 JitterErrorCount() const { return m_jitterErrorCount; }
    const TCDRomParams &Params() const { return m_params; }
    bool Ripping() const { return m_ripping; }

    TRipOutcome LastRipOutcome() const { return m_lastOutcome; }
    // Audio bytes the library delivered in the last rip.
    qint64 BytesWritten() const { return m_bytesWritten; }
    // The sectors (LSNs, ascending) the last rip could not read.
    const QList<int32_t> &UnreadableSectors() const { return m_unreadable; }
    // The file the last rip left: its name, or for a damaged track the name
    // it was kept under. Empty when it left none.
    QString LastRipFile() const { return m_lastRipFile; }
    // The checksums of the last rip.
    const TTrackVerification &LastVerification() const { return m_verification; }

    // Tags written into the files of the following rips (MP3: ID3v2.4, WAV:
    // LIST INFO; raw PCM has none), before a file is put in place. Without a
    // writer, or with empty tags, files are not tagged. FLAC files carry the
    // tags as Vorbis comments written with the sound, writer or not.
    void SetTagWriter(ITagWriter *writer) { m_tagWriter = writer; }
    void SetTrackTags(const TTrackTags &tags) { m_tags = tags; }
    const TTrackTags &TrackTags() const { return m_tags; }

private:
    struct RangeOptions {
        bool firstTrack = false; // of the disc's audio tracks, for AccurateRip
        bool lastTrack = false;
        bool testOnly = false;   // read and checksum, write nothing
        bool compare = false;    // keep the file only when its CRC-32 is `expectedCrc`
        quint32 expectedCrc = 0;
        std::optional<NameHolder> planned; // what the output's name is to hold; unset: what it holds at the start
    };
    // The file a rip to `fileName` writes: its extension is the output format's.
    QString OutputName(const QString &fileName) const;
    void RipRange(qint32 first, qint32 last, const QString &fileName, const RangeOptions &options);
    class ReaderChannel;
    // Runs `readRange` on a thread of its own and meanwhile handles this
    // thread's events, raising OnProgress for each chunk the channel
    // reports, until the reading has ended or the rip is cancelled.
    void FeedWhileReading(ReaderChannel &channel, const std::function<void()> &readRange);
    void LoadParameters();
    void CloseRipper();

    ICDRipLibrary &m_library;
    TLameCoder *m_coder = nullptr;
    qint32 m_cdRomNum = 0;
    TDriveTableClass m_driveTable;
    TOutputFormat m_outputFormat = STEREO44100;
    bool m_encode = false;
    bool m_writeWAV = false;
    IFlacEncoder *m_flacEncoder = nullptr;
    bool m_writeFLAC = false;
    int m_flacLevel = 5;
    bool m_jitterCorrect = true;
    QString m_version;
    qint32 m_speed = 0;
    qint32 m_readOffset = 0;
    bool m_testAndCopy = false;
    qint32 m_leadout = 0;
    TTrackVerification m_verification;

    QStringList m_trackNames;
    QList<TTrack> m_tracks;
    QStringList m_jitterPositions;
    qint32 m_jitterErrorCount = 0;
    std::atomic<bool> m_cancelRequested{false};
    bool m_ripping = false;
    TRipOutcome m_lastOutcome = TRipOutcome::NotStarted;
    qint64 m_bytesWritten = 0;
    QList<int32_t> m_unreadable;
    QString m_lastRipFile;
    ITagWriter *m_tagWriter = nullptr;
    TTrackTags m_tags;
    TCDRomParams m_params{};
};

// Where a track with unreadable sectors is kept instead of `fileName`:
// "Track 3 (damaged).wav", or "Track 3 (damaged) (2).wav" and so on when
// that name is taken, so that no earlier file is replaced by it.
QString DamagedFileName(const QString &fileName);

