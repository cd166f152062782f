#pragma once

#include "cd/lameenclib.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

enum MPEG_QUALITY : uint8_t { NORMAL_QUALITY, LOW_QUALITY, HIGH_QUALITY, VOICE_QUALITY };
enum class TLameMode { STEREO, JSTEREO, DUALCHANNEL, MONO };

// Events shared by the ripping and stream encoder components.
using TNotifyEvent = std::function<void(QObject *sender)>;
using TProgressEvent = std::function<void(QObject *sender, quint16 percentComplete)>;
using TProcessTrackEvent = std::function<void(QObject *sender, quint16 trackNum)>;
using TProcessFileEvent = std::function<void(QObject *sender, quint16 num, const QString &fileName)>;

// The encoder library's version, read once when the object is made.
class TLameVersion {
public:
    explicit TLameVersion(ILameEncLibrary &library);
    quint8 DLLMajorVersion() const { return m_record.LibraryMajor; }
    quint8 DLLMinorVersion() const { return m_record.LibraryMinor; }
    quint8 MajorVersion() const { return m_record.EngineMajor; }
    quint8 MinorVersion() const { return m_record.EngineMinor; }
    void Assign(const TLameVersion &source);

private:
    TBeVersion m_record{};
};

// Turns 16-bit PCM handed over in fixed-size chunks into an MP3 stream
// through the stream encoder library. Settings take effect at InitStream.
class TLameCoder : public QObject {
    Q_OBJECT
public:
    explicit TLameCoder(ILameEncLibrary &library, QObject *owner = nullptr);
    ~TLameCoder() override;

    quint32 SampleRate() const { return m_sampleRate; }
    void SetSampleRate(quint32 value) { m_sampleRate = value; }
    quint32 Bitrate() const { return m_bitrate; }
    void SetBitrate(quint32 value) { m_bitrate = value; }
    quint32 MaxBitrate() const { return m_maxBitrate; }
    void SetMaxBitrate(quint32 value) { m_maxBitrate = value; }
    MPEG_QUALITY Quality() const { return m_quality; }
    void SetQuality(MPEG_QUALITY value) { m_quality = value; }
    qint32 Private() const { return m_private; }
    void SetPrivate(qint32 value) { m_private = value; }
    qint32 CRC() const { return m_crc; }
    void SetCRC(qint32 value) { m_crc = value; }
    TLameMode Mode() const { return static_cast<TLameMode>(m_modeCode); }
    void SetMode(TLameMode value) { m_modeCode = static_cast<qint32>(value); }
    qint32 Copyright() const { return m_copyright; }
    void SetCopyright(qint32 value) { m_copyright = value; }
    qint32 Original() const { return m_original; }
    void SetOriginal(qint32 value) { m_original = value; }
    qint32 WriteVBRHeader() const { return m_writeVBRHeader; }
    void SetWriteVBRHeader(qint32 value) { m_writeVBRHeader = value; }
    qint32 EnableVBR() const { return m_enableVBR; }
    // Also sets WriteVBRHeader to the same value.
    void SetEnableVBR(qint32 value);
    qint32 VBRQuality() const { return m_vbrQuality; }
    void SetVBRQuality(qint32 value) { m_vbrQuality = value; }

    // The rest of the encoder's settings, which the MP3 rip takes from the
    // LAME options. Zero means the encoder's own choice throughout.
    quint32 ResampleRate() const { return m_extra.resampleRate; }
    void SetResampleRate(quint32 hz) { m_extra.resampleRate = hz; }
    // Average bitrate in kbit/s: ABR instead of VBR when EnableVBR is set.
    quint32 AbrBitrate() const { return m_extra.abrBitrate; }
    void SetAbrBitrate(quint32 kbps) { m_extra.abrBitrate = kbps; }
    // The encoder's quality from 0 (best) to 9; -1 for the one Quality gives.
    qint32 LameQuality() const { return m_extra.lameQuality; }
    void SetLameQuality(qint32 value) { m_extra.lameQuality = value; }
    // Filters in Hz: 0 the encoder's choice, -1 none.
    qint32 LowpassHz() const { return m_extra.lowpassHz; }
    qint32 LowpassWidthHz() const { return m_extra.lowpassWidthHz; }
    qint32 HighpassHz() const { return m_extra.highpassHz; }
    qint32 HighpassWidthHz() const { return m_extra.highpassWidthHz; }
    void SetLowpass(qint32 hz, qint32 widthHz) { m_extra.lowpassHz = hz; m_extra.lowpassWidthHz = widthHz; }
    void SetHighpass(qint32 hz, qint32 widthHz) { m_extra.highpassHz = hz; m_extra.highpassWidthHz = widthHz; }
    bool ForceMS() const { return m_extra.forceMS; }
    void SetForceMS(bool value) { m_extra.forceMS = value; }
    bool VbrHardMin() const { return m_extra.vbrHardMin; }
    void SetVbrHardMin(bool value) { m_extra.vbrHardMin = value; }
    bool NoRes() const { return m_extra.noRes; }
    void SetNoRes(bool value) { m_extra.noRes = value; }
    bool StrictIso() const { return m_extra.strictIso; }
    void SetStrictIso(bool value) { m_extra.strictIso = value; }

    const QStringList &InputFiles() const { return m_inputFiles; }
    // Copies the names and derives OutputFiles with DefaultExt.
    void SetInputFiles(const QStringList &files);
    const QStringList &OutputFiles() const { return m_outputFiles; }
    void SetOutputFiles(const QStringList &files) { m_outputFiles = files; }
    const TLameVersion &LameVersion() const { return *m_version; }
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString &value) { m_defaultExt = value; }
    QString Mp3FileName() const { return m_mp3FileName; }
    void SetMp3FileName(const QString &value) { m_mp3FileName = value; }

    TNotifyEvent OnBeginProcess;
    TProcessFileEvent OnBeginFile;
    TProcessFileEvent OnEndFile;
    TNotifyEvent OnEndProcess;
    TProgressEvent OnProgress;

    // Copies every encoding setting, nothing else.
    void Assign(const TLameCoder &source);

    // Builds Config from the properties and opens a stream; 0 means success.
    quint32 InitStream();
    // Encodes SamplesPerChunk sample values from `input` into `output`.
    quint32 EncodeChunk(const void *input, void *output, quint32 &outputLength);
    // Encodes the last, shorter piece of a stream: `samples` sample values,
    // fewer than SamplesPerChunk.
    quint32 EncodeLastChunk(const void *input, quint32 samples, void *output, quint32 &outputLength);
    quint32 DeinitStream(void *output, quint32 &outputLength);
    quint32 CloseStream();
    // After DeinitStream: the bytes that belong at the start of the MP3
    // (its information tag); `outputLength` 0 when there are none.
    quint32 InfoTag(void *output, quint32 &outputLength);

    // The configuration record as InitStream leaves it (reserved tail zero).
    const TBeConfig &Config() const { return m_config; }
    // Writes the record from the properties; with the later settings at their
    // defaults, the fields after the first 76 bytes stay zero.
    void BuildConfig();
    quint32 SamplesPerChunk() const { return m_samplesPerChunk; }
    quint32 OutputBufferSize() const { return m_outputBufferSize; }
    TBeStream StreamHandle() const { return m_stream; }

private:
    ILameEncLibrary &m_library;
    quint32 m_sampleRate = 44100;
    quint32 m_bitrate = 128;
    quint32 m_maxBitrate = 320;
    MPEG_QUALITY m_quality = NORMAL_QUALITY;
    qint32 m_private = 0;
    qint32 m_crc = -1;
    qint32 m_modeCode = 0;
    qint32 m_copyright = 0;
    qint32 m_original = 0;
    qint32 m_writeVBRHeader = 0;
    qint32 m_enableVBR = 0;
    qint32 m_vbrQuality = 4;
    struct Extra {
        quint32 resampleRate = 0;
        quint32 abrBitrate = 0;
        qint32 lameQuality = -1;
        qint32 lowpassHz = 0;
        qint32 lowpassWidthHz = 0;
        qint32 highpassHz = 0;
        qint32 highpassWidthHz = 0;
        bool forceMS = false;
        bool vbrHardMin = false;
        bool noRes = false;
        bool strictIso = false;
    } m_extra;
    QStringList m_inputFiles;
    QStringList m_outputFiles;
    TLameVersion *m_version;
    QString m_defaultExt = QStringLiteral(".mp3");
    QString m_mp3FileName;

    TBeConfig m_config{};
    TBeStream m_stream = 0;
    quint32 m_samplesPerChunk = 0;
    quint32 m_outputBufferSize = 0;
};

// `fileName` with its extension (if any) replaced by `ext` (".mp3"). Only
// the last path component's extension counts.
QString ChangeFileExt(const QString &fileName, const QString &ext);
