#include "cd/ripchecksums.h"

// The per-frame sums and the peak below run over every sample of a rip; the
// compiler makes them several samples at a time only when asked to.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#endif

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Eight tables: the CRC takes eight bytes a step ("slicing by 8"), which
// keeps it a small part of a rip's time.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables MakeCrcTables()
{
    CrcTables t{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (quint32 n = 0; n < 256; ++n) {
        for (size_t k = 1; k < 8; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
    return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// Sectors at the disc's edges that the AccurateRip sums leave out.
constexpr qint64 kEdgeFrames = 5 * TTrackChecksums::kFramesPerSector;

} // namespace

QString ChecksumText(quint32 checksum)
{
    return QStringLiteral("%1").arg(checksum, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 Crc32Update(quint32 crc, const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    crc = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        const quint32 low = crc ^ qFromLittleEndian<quint32>(p);
        const quint32 high = qFromLittleEndian<quint32>(p + 4);
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24]
              ^ kCrc[3][high & 0xFF] ^ kCrc[2][(high >> 8) & 0xFF] ^ kCrc[1][(high >> 16) & 0xFF]
              ^ kCrc[0][high >> 24];
    }
    for (; size > 0; --size, ++p)
        crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void TTrackChecksums::Start(qint64 frames, bool firstTrack, bool lastTrack)
{
    *this = TTrackChecksums();
    // Positions count from 1: the first track's sums start at the last
    // sample of its fifth sector.
    m_checkFrom = firstTrack ? kEdgeFrames : 1;
    m_checkTo = lastTrack ? frames - kEdgeFrames : frames;
}

void TTrackChecksums::AddFrame(quint32 frame)
{
    ++m_position;
    if (m_position >= m_checkFrom && m_position <= m_checkTo) {
        const auto multiplier = static_cast<quint32>(m_position);
        const quint64 product = quint64(frame) * multiplier;
        m_v1 += frame * multiplier;
        m_v2 += static_cast<quint32>(product) + static_cast<quint32>(product >> 32);
    }
    const int left = std::abs(static_cast<int>(static_cast<qint16>(frame & 0xFFFF)));
    const int right = std::abs(static_cast<int>(static_cast<qint16>(frame >> 16)));
    m_peak = std::max({m_peak, left, right});
}

void TTrackChecksums::Add(const uint8_t *data, size_t size)
{
    m_crc = Crc32Update(m_crc, data, size);
    size_t i = 0;
    // A frame split between two pieces.
    while (m_partialBytes > 0 && i < size) {
        m_partial[m_partialBytes++] = data[i++];
        if (m_partialBytes == 4) {
            AddFrame(qFromLittleEndian<quint32>(m_partial));
            m_partialBytes = 0;
        }
    }
    // The whole frames in one pass each for the sums and the peak, with no
    // test per frame: they are the checksums' share of a rip.
    const size_t frames = (size - i) / 4;
    const uint8_t *p = data + i;
    const qint64 before = m_position; // frame k of the block is number before + 1 + k
    const qint64 from = std::clamp<qint64>(m_checkFrom - before - 1, 0, qint64(frames));
    const qint64 to = std::clamp<qint64>(m_checkTo - before, from, qint64(frames)); // exclusive
    quint32 v1 = m_v1;
    quint32 v2 = m_v2;
    for (qint64 k = from; k < to; ++k) {
        const quint32 frame = qFromLittleEndian<quint32>(p + 4 * k);
        const auto multiplier = static_cast<quint32>(before + 1 + k);
        const quint64 product = quint64(frame) * multiplier;
        v1 += frame * multiplier;
        v2 += static_cast<quint32>(product) + static_cast<quint32>(product >> 32);
    }
    m_v1 = v1;
    m_v2 = v2;
    int low = 0;
    int high = 0;
    for (size_t k = 0; k < frames * 2; ++k) {
        const int sample = qFromLittleEndian<qint16>(p + 2 * k);
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
    m_peak = std::max({m_peak, -low, high});
    m_position += qint64(frames);
    i += frames * 4;
    while (i < size)
        m_partial[m_partialBytes++] = data[i++];
}
