#include "cd/ripchecksums.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using CrcTable = std::array<quint32, 256>;

constexpr CrcTable MakeCrcTable()
{
    CrcTable table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();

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
    for (size_t i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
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
