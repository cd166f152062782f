/*
 * Drives libFLAC's stream encoder for one stream at a time, writing through a caller-supplied
 * TWrite at a tracked byte position. Begin builds the Vorbis comment, seek table and padding
 * blocks, configures the encoder and starts it with write, seek and tell callbacks that land in
 * WriteBytes, Seek and Tell. Encode feeds interleaved frames, and End finishes and releases. Seek
 * only moves m_position, so the next write goes to the new offset, which lets the library rewrite
 * earlier bytes. Abort and the destructor discard a running stream, and release frees the encoder
 * and blocks.
 */
#include "platform/flacenc.h"

#include "platform/delayedlibs.h"
#include "settings/errors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kPaddingBytes = 8192;
constexpr uint32_t kSeekPointSeconds = 10;

FLAC__StreamEncoderWriteStatus WriteCallback(const FLAC__StreamEncoder *, const FLAC__byte buffer[], size_t bytes,
                                             uint32_t, uint32_t, void *client)
{
    // client is the encoder passed to init_stream in Begin; a false write becomes a fatal status
    // that stops the encoder.
    return static_cast<TLibFlacEncoder *>(client)->WriteBytes(buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus SeekCallback(const FLAC__StreamEncoder *, FLAC__uint64 offset, void *client)
{
    // Seeking never fails here: only the position moves, and the next WriteBytes passes it to
    // m_write.
    static_cast<TLibFlacEncoder *>(client)->Seek(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus TellCallback(const FLAC__StreamEncoder *, FLAC__uint64 *offset, void *client)
{
    *offset = static_cast<TLibFlacEncoder *>(client)->Tell();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

} // namespace

TLibFlacEncoder::~TLibFlacEncoder()
{
    Abort();
}

bool TLibFlacEncoder::WriteBytes(const uint8_t *data, size_t bytes)
{
    // A dropped stream's last words go nowhere.
    if (m_dropping)
        return true;
    // m_write gets the absolute offset, so a write after a seek lands over the earlier bytes.
    if (!m_write(static_cast<qint64>(m_position), data, bytes))
        return false;
    m_position += bytes;
    return true;
}

QString TLibFlacEncoder::Begin(const TFlacStreamFormat &format, const QList<QByteArray> &comments, TWrite write)
{
    // Any previous stream is discarded first, so Begin may be called again on the same encoder.
    Abort();
    try {
        const FlacLibrary &flac = Flac();
        m_write = std::move(write);
        m_position = 0;
        m_dropping = false;
        m_encoder = flac.FLAC__stream_encoder_new();
        if (!m_encoder)
            return QStringLiteral("out of memory");

        FLAC__StreamMetadata *tags = flac.FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        // Each block is stored in m_blocks as soon as it exists, so release frees it after any
        // later return.
        m_blocks[0] = tags;
        FLAC__StreamMetadata *seekTable = flac.FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
        m_blocks[1] = seekTable;
        FLAC__StreamMetadata *padding = flac.FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING);
        m_blocks[2] = padding;
        if (!tags || !seekTable || !padding)
            return QStringLiteral("out of memory");
        for (const QByteArray &comment : comments) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            entry.length = static_cast<FLAC__uint32>(comment.size());
            // The entry only points into the QByteArray; the final true asks libFLAC to take its
            // own copy.
            entry.entry = reinterpret_cast<FLAC__byte *>(const_cast<char *>(comment.constData()));
            if (!flac.FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, true))
                return QStringLiteral("out of memory");
        }
        padding->length = kPaddingBytes;
        // Example: at 44100 Hz a seek point falls every 441000 samples.
        const uint32_t spacing = kSeekPointSeconds * static_cast<uint32_t>(format.sampleRate);
        if (format.totalFrames > 0
            && (!flac.FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                    seekTable, spacing, static_cast<FLAC__uint64>(format.totalFrames))
                || !flac.FLAC__metadata_object_seektable_template_sort(seekTable, true)))
            return QStringLiteral("out of memory");
        // A stream of unknown length has no seek table to fill.
        const uint32_t blocks = format.totalFrames > 0 ? 3 : 2;
        // Without a known length the padding moves to index 1 and only two blocks are passed,
        // which leaves the empty seek table out.
        if (format.totalFrames <= 0)
            std::swap(m_blocks[1], m_blocks[2]);

        // Samples are always 16-bit and the level is clamped to 0 to 8, so 12 becomes 8; the chain
        // stops at the first setter that refuses.
        bool ok = flac.FLAC__stream_encoder_set_channels(m_encoder, static_cast<uint32_t>(format.channels))
                  && flac.FLAC__stream_encoder_set_bits_per_sample(m_encoder, 16)
                  && flac.FLAC__stream_encoder_set_sample_rate(m_encoder, static_cast<uint32_t>(format.sampleRate))
                  && flac.FLAC__stream_encoder_set_compression_level(
                      m_encoder, static_cast<uint32_t>(std::clamp(format.level, 0, 8)))
                  && flac.FLAC__stream_encoder_set_metadata(m_encoder, m_blocks, blocks);
        if (ok && format.totalFrames > 0)
            ok = flac.FLAC__stream_encoder_set_total_samples_estimate(m_encoder,
                                                                      static_cast<FLAC__uint64>(format.totalFrames));
        if (!ok)
            return QStringLiteral("it refused its settings");
        const FLAC__StreamEncoderInitStatus status = flac.FLAC__stream_encoder_init_stream(
            m_encoder, WriteCallback, SeekCallback, TellCallback, nullptr, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            // The state string is read before release deletes the encoder.
            const QString why = QString::fromLatin1(flac.FLAC__stream_encoder_get_resolved_state_string(m_encoder));
            release();
            return why;
        }
        return {};
    } catch (const KError &e) {
        // A KError here comes from Flac() when libFLAC cannot be bound.
        release();
        return e.message();
    }
}

bool TLibFlacEncoder::Encode(const int32_t *samples, uint32_t frames)
{
    // Fails when no stream has been begun.
    return m_encoder && Flac().FLAC__stream_encoder_process_interleaved(m_encoder, samples, frames);
}

QString TLibFlacEncoder::End()
{
    if (!m_encoder)
        return QStringLiteral("no stream was begun");
    const FlacLibrary &flac = Flac();
    QString why;
    // The failure reason is read before release deletes the encoder; a successful finish returns
    // an empty string.
    if (!flac.FLAC__stream_encoder_finish(m_encoder))
        why = QString::fromLatin1(flac.FLAC__stream_encoder_get_resolved_state_string(m_encoder));
    release();
    return why;
}

void TLibFlacEncoder::Abort()
{
    // Deleting a running stream finishes it: whatever it would write is dropped.
    m_dropping = true;
    release();
}

void TLibFlacEncoder::release()
{
    m_write = nullptr;
    // When nothing was allocated, Flac() is not called, so an encoder that never bound the library
    // never tries to.
    if (!m_encoder && !m_blocks[0] && !m_blocks[1] && !m_blocks[2])
        return;
    // Only a library that is bound made any of them.
    const FlacLibrary &flac = Flac();
    if (m_encoder)
        flac.FLAC__stream_encoder_delete(m_encoder);
    m_encoder = nullptr;
    for (FLAC__StreamMetadata *&block : m_blocks) {
        if (block)
            flac.FLAC__metadata_object_delete(block);
        block = nullptr;
    }
}

IFlacEncoder &FlacEncoder()
{
    // One shared encoder serves every caller, one stream at a time.
    static TLibFlacEncoder encoder;
    return encoder;
}
