#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

// The checksums a rip proves itself with, taken over a track's PCM as it
// streams past (16-bit little-endian stereo at 44.1 kHz, as a disc holds it).

// "0A1B2C3D": a checksum as rip logs show it.
QString ChecksumText(quint32 checksum);

// Continues the CRC-32 (as zip and PNG compute it) `crc` over `size` bytes;
// start from 0.
quint32 Crc32Update(quint32 crc, const void *data, size_t size);

// The checksums of one track: CRC-32 of all its bytes, the AccurateRip v1
// and v2 checksums, and its peak level. The AccurateRip sums leave out the
// first 5 sectors less one sample of the disc's first audio track and the
// last 5 sectors of its last one, which drives cannot all read alike.
class TTrackChecksums {
public:
    static constexpr qint64 kFramesPerSector = 588;

    // Starts a track of `frames` stereo samples.
    void Start(qint64 frames, bool firstTrack, bool lastTrack);
    // Feeds the next bytes of the track, in pieces of any size.
    void Add(const uint8_t *data, size_t size);

    quint32 Crc32() const { return m_crc; }
    quint32 AccurateRipV1() const { return m_v1; }
    quint32 AccurateRipV2() const { return m_v2; }
    // The loudest sample, 0 to 32768.
    int Peak() const { return m_peak; }
    // Stereo samples fed so far.
    qint64 Frames() const { return m_position; }

private:
    void AddFrame(quint32 frame);

    quint32 m_crc = 0;
    quint32 m_v1 = 0;
    quint32 m_v2 = 0;
    int m_peak = 0;
    qint64 m_position = 0; // frames fed; AccurateRip counts them from 1
    qint64 m_checkFrom = 1;
    qint64 m_checkTo = 0;
    uint8_t m_partial[4] = {};
    size_t m_partialBytes = 0;
};
