#include "cd/ripchecksums.h"

// The per-frame sums and the peak below run over every sample of a rip; the
// compiler makes them several samples at a time only when asked to.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#endif

#include <isa-l/crc.h>

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

// The loops over every frame are also built for AVX2 where the compiler can,
// and the processor's best build is chosen when the program loads.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define KESTRIX_FRAME_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define KESTRIX_FRAME_LOOP
#endif

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
// ISA-L's widest CRC code returns with the upper halves of the vector
// registers still in use; until they are cleared, every SSE instruction after
// it on the thread is slowed (our own loops built for plain x86-64, the
// encoders'), several times over.
__attribute__((target("avx"))) void ClearUpperVectorHalves()
{
    _mm256_zeroupper();
}
#endif

// Sectors at the disc's edges that the AccurateRip sums leave out.
constexpr qint64 kEdgeFrames = 5 * TTrackChecksums::kFramesPerSector;

// What `frames` frames from `p` add to the AccurateRip sums, frame k weighed
// by `weight` + k: v1 takes the low halves of the 64-bit products, v2 both
// halves. Summed in 64 bits (the low halves cannot overflow that) and cut to
// 32 bits at the end, as the sums wrap.
struct TWeighedSums {
    quint32 low = 0;
    quint32 high = 0;
};

KESTRIX_FRAME_LOOP TWeighedSums WeighFrames(const uint8_t *p, size_t frames, quint32 weight)
{
    quint64 low = 0;
    quint64 high = 0;
    for (size_t k = 0; k < frames; ++k, ++weight) {
        const quint64 product = quint64(qFromLittleEndian<quint32>(p + 4 * k)) * weight;
        low += static_cast<quint32>(product);
        high += product >> 32;
    }
    return {static_cast<quint32>(low), static_cast<quint32>(high)};
}

// The loudest of `samples` 16-bit samples from `p`, 0 to 32768.
KESTRIX_FRAME_LOOP int PeakOf(const uint8_t *p, size_t samples)
{
    qint16 low = 0;
    qint16 high = 0;
    for (size_t k = 0; k < samples; ++k) {
        const qint16 sample = qFromLittleEndian<qint16>(p + 2 * k);
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
    return std::max(-int(low), int(high));
}

} // namespace

QString ChecksumText(quint32 checksum)
{
    return QStringLiteral("%1").arg(checksum, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 Crc32Update(quint32 crc, const void *data, size_t size)
{
    // ISA-L picks the processor's carry-less multiply code when it has it.
    crc = crc32_gzip_refl(crc, static_cast<const unsigned char *>(data), size);
#if defined(__GNUC__) && defined(__x86_64__)
    if (__builtin_cpu_supports("avx"))
        ClearUpperVectorHalves();
#endif
    return crc;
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
    const TWeighedSums sums =
        WeighFrames(p + 4 * from, static_cast<size_t>(to - from), static_cast<quint32>(before + 1 + from));
    m_v1 += sums.low;
    m_v2 += sums.low + sums.high;
    m_peak = std::max(m_peak, PeakOf(p, frames * 2));
    m_position += qint64(frames);
    i += frames * 4;
    while (i < size)
        m_partial[m_partialBytes++] = data[i++];
}
