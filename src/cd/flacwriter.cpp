/*
 * Turns 16-bit little-endian PCM, arriving in pieces of any byte size, into a FLAC file written
 * through a PartFile. Begin resets the per-stream state and gives the encoder a write callback
 * that either appends or overwrites bytes already written, tracking the file length in m_size. Add
 * joins frames split across pieces and passes whole frames to encode, which converts them in
 * blocks of kBlockFrames. End drops any half frame and finishes the stream. Every failure goes
 * through fail, which aborts an open stream and throws ECDRIPError.
 */
#include "cd/flacwriter.h"

#include "cd/cdrip.h"
#include "settings/partfile.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Frames converted and handed to the encoder at a time.
constexpr size_t kBlockFrames = 4608;

} // namespace

QList<QByteArray> FlacComments(const TTrackTags &tags)
{
    QList<QByteArray> comments;
    // Values are trimmed first, so an empty or all-blank tag adds no comment at all.
    const auto add = [&](const char *name, const QString &value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            comments.append(QByteArray(name) + '=' + trimmed.toUtf8());
    };
    add("TITLE", tags.title);
    add("ARTIST", tags.artist);
    add("ALBUM", tags.album);
    add("ALBUMARTIST", tags.albumArtist);
    // QString::number never yields empty text, so this guard is what leaves out an unknown track
    // number of 0.
    if (tags.track > 0)
        add("TRACKNUMBER", QString::number(tags.track));
    if (tags.trackTotal > 0)
        add("TRACKTOTAL", QString::number(tags.trackTotal));
    add("DATE", tags.year);
    add("GENRE", tags.genre);
    add("MUSICBRAINZ_ALBUMID", tags.releaseId);
    add("MUSICBRAINZ_TRACKID", tags.recordingId);
    add("MUSICBRAINZ_RELEASETRACKID", tags.releaseTrackId);
    add("MUSICBRAINZ_ARTISTID", tags.artistId);
    add("MUSICBRAINZ_ALBUMARTISTID", tags.albumArtistId);
    add("MUSICBRAINZ_DISCID", tags.discId);
    return comments;
}

TFlacWriter::~TFlacWriter()
{
    if (m_open)
        m_encoder.Abort();
}

void TFlacWriter::fail(const QString &why)
{
    if (m_open) {
        m_open = false;
        m_encoder.Abort();
    }
    // A failed write also makes Encode or End fail, so the write flag is checked first and the
    // file's failure is reported instead of the encoder's text.
    if (m_writeFailed)
        throw ECDRIPError(QStringLiteral("Write error"));
    throw ECDRIPError(QStringLiteral("The FLAC encoder failed: %1").arg(why));
}

void TFlacWriter::Begin(const TFlacStreamFormat &format, const TTrackTags &tags, PartFile &out)
{
    m_out = &out;
    // At least one channel, so the frame size in Add is never zero.
    m_channels = std::max(format.channels, 1);
    m_size = 0;
    m_writeFailed = false;
    m_partial.clear();
    // One block of interleaved samples: 4608 × 2 = 9216 values for stereo.
    m_samples.resize(kBlockFrames * static_cast<size_t>(m_channels));
    // The encoder writes the stream in order and then goes back to its
    // header: appends, then overwrites of bytes already there.
    const auto write = [this](qint64 offset, const uint8_t *data, size_t bytes) {
        bool ok;
        // Anything but an append must lie wholly inside what is written: with m_size 1000, 34
        // bytes at offset 8 pass, at offset 990 they do not.
        if (offset == m_size)
            ok = m_out->write(data, static_cast<qint64>(bytes));
        else
            ok = offset >= 0 && offset + qint64(bytes) <= m_size
                 && m_out->writeAt(offset, QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                                   static_cast<qsizetype>(bytes)));
        if (!ok) {
            m_writeFailed = true;
            return false;
        }
        m_size = std::max(m_size, offset + qint64(bytes));
        return true;
    };
    const QString error = m_encoder.Begin(format, FlacComments(tags), write);
    if (!error.isEmpty())
        fail(error);
    m_open = true;
}

void TFlacWriter::encode(const uint8_t *data, size_t frames)
{
    const size_t channels = static_cast<size_t>(m_channels);
    while (frames > 0) {
        const size_t n = std::min(frames, kBlockFrames);
        for (size_t i = 0; i < n * channels; ++i)
            m_samples[i] = qFromLittleEndian<qint16>(data + 2 * i);
        if (!m_encoder.Encode(m_samples.data(), static_cast<uint32_t>(n)))
            fail(QStringLiteral("it could not encode the sound"));
        data += n * channels * 2;
        frames -= n;
    }
}

void TFlacWriter::Add(const uint8_t *data, size_t bytes)
{
    if (!m_open)
        return;
    const size_t frameBytes = 2 * static_cast<size_t>(m_channels);
    // A frame split across two pieces is put together first.
    if (!m_partial.empty()) {
        // Takes only what completes the frame: stereo frames are 4 bytes, so with 3 held and a
        // 10-byte piece, take is 1, leaving 9.
        const size_t take = std::min(bytes, frameBytes - m_partial.size());
        m_partial.insert(m_partial.end(), data, data + take);
        data += take;
        bytes -= take;
        if (m_partial.size() < frameBytes)
            return;
        encode(m_partial.data(), 1);
        m_partial.clear();
    }
    const size_t frames = bytes / frameBytes;
    encode(data, frames);
    // The tail that makes no whole frame waits for the next piece; 9 bytes give 2 frames and 1
    // byte stays.
    m_partial.assign(data + frames * frameBytes, data + bytes);
}

void TFlacWriter::End()
{
    if (!m_open)
        return;
    // Half a frame at the very end is no sample of every channel: it goes,
    // as it would from a WAV file's sound.
    m_partial.clear();
    // Cleared before End, so neither fail nor the destructor calls Abort once End has been called.
    m_open = false;
    const QString error = m_encoder.End();
    // A write failure fails the stream even when the encoder reports no error.
    if (!error.isEmpty() || m_writeFailed)
        fail(error);
}
