/*
 * Converts interleaved 16-bit stereo into the output formats. With factor 1 it copies the samples
 * or averages the two channels directly. Otherwise it keeps a float history per channel, filters
 * it with a normalized Blackman-windowed sinc, and keeps every factor-th filtered frame. push
 * feeds input and produces what the history allows; finish pads the end with zeros and flushes.
 * produce drops history that no later output needs and tracks its position through m_base as an
 * absolute index.
 */
#include "platform/pcmconvert.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest integer and saturates to the 16-bit range, so a filter overshoot past
// 32767 becomes 32767 instead of wrapping.
int16_t Clip(float v)
{
    const long r = std::lround(v);
    return static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}
} // namespace

int FormatChannels(int format)
{
    // Even codes are stereo and odd codes mono; with FormatFactor, codes 0 and 1 keep the rate, 2
    // and 3 halve it, and 4 and 5 quarter it.
    return format % 2 == 0 ? 2 : 1;
}

int FormatFactor(int format)
{
    return format <= 1 ? 1 : (format <= 3 ? 2 : 4);
}

TPcmConverter::TPcmConverter(int channels, int factor) : m_channels(channels), m_factor(factor)
{
    if (m_factor <= 1)
        return;
    // Blackman-windowed sinc, 48 taps per unit of decimation: about 74 dB of
    // stop-band rejection with the pass band ending near 90% of the new
    // Nyquist frequency.
    const int n = 48 * m_factor + 1;
    // For factor 2: n = 97 taps, m_half = 48, transition about 0.057, and cutoff about 0.222 of
    // the input rate.
    m_half = n / 2;
    const double transition = 5.5 / n;
    const double cutoff = 0.5 / m_factor - transition / 2; // relative to the input rate
    m_taps.resize(static_cast<size_t>(n));
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const int k = i - m_half;
        const double sinc = k == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * k) / (kPi * k);
        const double w = 0.42 - 0.5 * std::cos(2 * kPi * i / (n - 1)) + 0.08 * std::cos(4 * kPi * i / (n - 1));
        m_taps[static_cast<size_t>(i)] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    // Dividing by the sum gives unity gain at DC, so a constant input comes out at the same level.
    for (float &t : m_taps)
        t = static_cast<float>(t / sum);
    // The samples before the start count as silence.
    m_base = -m_half;
    for (int c = 0; c < m_channels; ++c)
        m_hist[c].assign(static_cast<size_t>(m_half), 0.0f);
}

size_t TPcmConverter::tailValues() const
{
    // For factor 2 in stereo this gives (48 / 2 + 2) × 2 = 52 values.
    return static_cast<size_t>((m_half / (m_factor > 0 ? m_factor : 1) + 2) * m_channels);
}

size_t TPcmConverter::push(const int16_t *in, size_t frames, int16_t *out)
{
    if (m_factor <= 1) {
        if (m_channels == 2) {
            for (size_t i = 0; i < frames * 2; ++i)
                out[i] = in[i];
            return frames * 2;
        }
        for (size_t i = 0; i < frames; ++i)
            out[i] = static_cast<int16_t>((in[2 * i] + in[2 * i + 1]) >> 1);
        return frames;
    }
    for (size_t i = 0; i < frames; ++i) {
        if (m_channels == 2) {
            m_hist[0].push_back(in[2 * i]);
            m_hist[1].push_back(in[2 * i + 1]);
        } else {
            m_hist[0].push_back(0.5f * (static_cast<float>(in[2 * i]) + static_cast<float>(in[2 * i + 1])));
        }
    }
    m_inFrames += static_cast<long long>(frames);
    return produce(out, false);
}

size_t TPcmConverter::finish(int16_t *out)
{
    if (m_factor <= 1)
        return 0;
    // Appending m_half zeros lets the last outputs stay centred on the final input frames, as if
    // silence followed.
    for (int c = 0; c < m_channels; ++c)
        m_hist[c].insert(m_hist[c].end(), static_cast<size_t>(m_half), 0.0f);
    return produce(out, true);
}

size_t TPcmConverter::produce(int16_t *out, bool final)
{
    const size_t n = m_taps.size();
    // In the final call, output stops at m_inFrames ÷ factor frames, rounded down. Before that
    // call, the check below emits output k only once input k × factor has arrived.
    const long long total = final ? m_inFrames / m_factor : -1;
    size_t written = 0;
    for (;;) {
        if (final && m_outFrames >= total)
            break;
        // Output k is centred on input k × factor.
        const long long start = m_outFrames * m_factor - m_half - m_base;
        if (start < 0 || static_cast<size_t>(start) + n > m_hist[0].size())
            break;
        if (!final && m_outFrames * m_factor >= m_inFrames)
            break;
        for (int c = 0; c < m_channels; ++c) {
            const float *x = m_hist[c].data() + start;
            float acc = 0;
            for (size_t j = 0; j < n; ++j)
                acc += m_taps[j] * x[j];
            out[written++] = Clip(acc);
        }
        ++m_outFrames;
    }
    // Drop what no later output needs.
    const long long keepFrom = m_outFrames * m_factor - m_half - m_base;
    // After the erase, history index 0 is again the first input of the next output's window.
    if (keepFrom > 0) {
        for (int c = 0; c < m_channels; ++c)
            m_hist[c].erase(m_hist[c].begin(), m_hist[c].begin() + keepFrom);
        m_base += keepFrom;
    }
    return written;
}
