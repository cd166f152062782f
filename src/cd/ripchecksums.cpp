#include "cd/ripchecksums.h"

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
    for (; i + 4 <= size; i += 4)
        AddFrame(qFromLittleEndian<quint32>(data + i));
    while (i < size)
        m_partial[m_partialBytes++] = data[i++];
}
