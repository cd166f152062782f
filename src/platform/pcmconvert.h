#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns CD audio (16-bit stereo at 44100 Hz, interleaved) into one of the
// ripper's output formats: stereo or mono (the average of both channels), at
// 44100, 22050 or 11025 Hz. Lower rates go through a windowed-sinc low-pass
// filter before decimation, so nothing above the new Nyquist rate folds back
// into the audible band. The filter is centred, so the output has exactly
// input frames ÷ factor frames and is not delayed.
class TPcmConverter {
public:
    TPcmConverter(int channels, int factor);

    int channels() const { return m_channels; }
    int factor() const { return m_factor; }

    // Appends the converted form of `frames` input frames to `out` (which
    // must have room for frames ÷ factor + taps frames); returns the number
    // of 16-bit values written.
    size_t push(const int16_t *in, size_t frames, int16_t *out);
    // Delivers what the filter still holds; call once after the last push.
    size_t finish(int16_t *out);

    // Values finish() may still deliver at most.
    size_t tailValues() const;

private:
    size_t produce(int16_t *out, bool final);

    int m_channels;
    int m_factor;
    int m_half = 0;
    std::vector<float> m_taps;
    // Per channel, the input still needed; m_base is the absolute index of
    // its first element.
    std::vector<float> m_hist[2];
    long long m_base = 0;
    long long m_inFrames = 0;
    long long m_outFrames = 0;
};

// Channels and decimation factor of an output format code (0 to 5).
int FormatChannels(int format);
int FormatFactor(int format);
