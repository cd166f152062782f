/*
 * Drives the stream encoder library through ILameEncLibrary. TLameVersion reads the library's
 * version record once, at construction. TLameCoder keeps encoding settings as properties;
 * InitStream copies them into the configuration record through BuildConfig and opens a stream,
 * storing the handle, chunk size and output buffer size the library returns. The later calls pass
 * that stored handle straight to the library and return its status code, so InitStream must
 * succeed first. ChangeFileExt derives the output names that SetInputFiles builds.
 */
#include "cd/lamecoder.h"

TLameVersion::TLameVersion(ILameEncLibrary &library)
{
    // The record starts zeroed, so any field the library leaves unwritten reads as 0.
    library.beVersion(&m_record);
}

// Copies only the four version numbers, not the whole record.
void TLameVersion::Assign(const TLameVersion &source)
{
    m_record.LibraryMajor = source.m_record.LibraryMajor;
    m_record.LibraryMinor = source.m_record.LibraryMinor;
    m_record.EngineMajor = source.m_record.EngineMajor;
    m_record.EngineMinor = source.m_record.EngineMinor;
}

TLameCoder::TLameCoder(ILameEncLibrary &library, QObject *owner)
    : QObject(owner), m_library(library), m_version(new TLameVersion(library))
{
}

TLameCoder::~TLameCoder()
{
    // Created in the constructor and owned here; it is no QObject, so the QObject parent does not
    // free it.
    delete m_version;
}

void TLameCoder::SetEnableVBR(qint32 value)
{
    m_enableVBR = value;
    // SetWriteVBRHeader called afterwards can still change the header flag on its own.
    m_writeVBRHeader = value;
}

void TLameCoder::SetInputFiles(const QStringList &files)
{
    m_inputFiles = files;
    // Output names are rebuilt on each call from the current DefaultExt, so set DefaultExt first;
    // a later SetDefaultExt leaves them as they are.
    m_outputFiles.clear();
    for (const QString &name : m_inputFiles)
        m_outputFiles.append(ChangeFileExt(name, m_defaultExt));
}

// File lists, version, event handlers and stream state are not copied.
void TLameCoder::Assign(const TLameCoder &source)
{
    m_sampleRate = source.m_sampleRate;
    m_modeCode = source.m_modeCode;
    m_bitrate = source.m_bitrate;
    m_maxBitrate = source.m_maxBitrate;
    m_quality = source.m_quality;
    m_private = source.m_private;
    m_crc = source.m_crc;
    m_copyright = source.m_copyright;
    m_original = source.m_original;
    m_writeVBRHeader = source.m_writeVBRHeader;
    m_enableVBR = source.m_enableVBR;
    m_vbrQuality = source.m_vbrQuality;
    m_extra = source.m_extra;
}

// Every field is rewritten on each call, so settings changed since an earlier InitStream are
// picked up. LameQuality 2 packs as low byte 0x02 and high byte 0xFD, giving 0xFD02; the default
// -1 leaves the field 0.
void TLameCoder::BuildConfig()
{
    m_config.Kind = kBeConfigLame;
    m_config.StructVersion = kBeStructVersion;
    m_config.StructSize = sizeof(TBeConfig);
    m_config.SampleRate = m_sampleRate;
    m_config.ResampleRate = m_extra.resampleRate;
    m_config.ModeCode = m_modeCode;
    m_config.Bitrate = m_bitrate;
    m_config.MaxBitrate = m_maxBitrate;
    m_config.QualityCode = m_quality;
    // MPEG version, psychoacoustic model and emphasis are fixed here, whatever the properties say.
    m_config.MpegVersion = 1;
    m_config.PsyModel = 0;
    m_config.Emphasis = 0;
    m_config.PrivateFlag = m_private;
    m_config.CrcFlag = m_crc;
    m_config.CopyrightFlag = m_copyright;
    m_config.OriginalFlag = m_original;
    m_config.VbrHeaderFlag = m_writeVBRHeader;
    m_config.VbrFlag = m_enableVBR;
    m_config.VbrQuality = m_vbrQuality;
    // Kept in kbit/s and passed in bit/s: 192 becomes 192000. Any positive value selects the ABR
    // method; 0 keeps the default method.
    m_config.AbrBitrate = m_extra.abrBitrate * 1000;
    m_config.VbrMethod = m_extra.abrBitrate > 0 ? kBeVbrMethodAbr : kBeVbrMethodDefault;
    m_config.NoRes = m_extra.noRes ? 1 : 0;
    m_config.StrictIso = m_extra.strictIso ? 1 : 0;
    // The header's convention: the quality counts only when the high byte
    // is the complement of the low one.
    m_config.LameQuality =
        m_extra.lameQuality >= 0
            ? static_cast<uint16_t>((~m_extra.lameQuality & 0xFF) << 8 | (m_extra.lameQuality & 0xFF))
            : 0;
    m_config.LowpassHz = m_extra.lowpassHz;
    m_config.LowpassWidthHz = m_extra.lowpassWidthHz;
    m_config.HighpassHz = m_extra.highpassHz;
    m_config.HighpassWidthHz = m_extra.highpassWidthHz;
    m_config.ForceMS = m_extra.forceMS ? 1 : 0;
    m_config.VbrHardMin = m_extra.vbrHardMin ? 1 : 0;
}

quint32 TLameCoder::InitStream()
{
    BuildConfig();
    quint32 samples = 0;
    quint32 bufferSize = 0;
    TBeStream stream = 0;
    const quint32 result = m_library.beInitStream(&m_config, &samples, &bufferSize, &stream);
    // Handle and sizes are stored only on success; on failure the earlier values stay.
    if (result == kBeOk) {
        m_samplesPerChunk = samples;
        m_outputBufferSize = bufferSize;
        m_stream = stream;
    }
    return result;
}

quint32 TLameCoder::EncodeChunk(const void *input, void *output, quint32 &outputLength)
{
    // Passes the chunk size InitStream stored, so `input` must hold exactly that many sample
    // values.
    return m_library.beEncodeChunk(m_stream, m_samplesPerChunk, static_cast<const int16_t *>(input),
                                   static_cast<uint8_t *>(output), &outputLength);
}

quint32 TLameCoder::EncodeLastChunk(const void *input, quint32 samples, void *output, quint32 &outputLength)
{
    return m_library.beEncodeChunk(m_stream, samples, static_cast<const int16_t *>(input),
                                   static_cast<uint8_t *>(output), &outputLength);
}

quint32 TLameCoder::DeinitStream(void *output, quint32 &outputLength)
{
    return m_library.beDeinitStream(m_stream, static_cast<uint8_t *>(output), &outputLength);
}

quint32 TLameCoder::InfoTag(void *output, quint32 &outputLength)
{
    return m_library.beInfoTag(m_stream, static_cast<uint8_t *>(output), &outputLength);
}

quint32 TLameCoder::CloseStream()
{
    return m_library.beCloseStream(m_stream);
}

QString ChangeFileExt(const QString &fileName, const QString &ext)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only '/' separates components, and a dot counts only after the last one: "a.b/c" becomes
    // "a.b/c.mp3", "song.wav" becomes "song.mp3", and ".hidden" (dot 0, slash -1) becomes ".mp3".
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}
