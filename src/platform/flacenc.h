#pragma once

#include "cd/flacwriter.h"

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>

// The FLAC encoder over libFLAC: a seekable stream (the header gets the
// final length, the MD5 of the sound and a filled seek table), the Vorbis
// comments, a seek point every ten seconds and 8 KiB of padding so that
// tags can be edited later without rewriting the file.
class TLibFlacEncoder : public IFlacEncoder {
public:
    TLibFlacEncoder() = default;
    ~TLibFlacEncoder() override;
    TLibFlacEncoder(const TLibFlacEncoder &) = delete;
    TLibFlacEncoder &operator=(const TLibFlacEncoder &) = delete;

    QString Begin(const TFlacStreamFormat &format, const QList<QByteArray> &comments, TWrite write) override;
    bool Encode(const int32_t *samples, uint32_t frames) override;
    QString End() override;
    void Abort() override;

    // The callbacks of the library's stream.
    bool WriteBytes(const uint8_t *data, size_t bytes);
    void Seek(uint64_t offset) { m_position = offset; }
    uint64_t Tell() const { return m_position; }

private:
    void release();

    FLAC__StreamEncoder *m_encoder = nullptr;
    FLAC__StreamMetadata *m_blocks[3] = {};
    TWrite m_write;
    uint64_t m_position = 0;
    bool m_dropping = false;
};

// The encoder rips use.
IFlacEncoder &FlacEncoder();
