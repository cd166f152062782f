/*
 * Implements a be* encoder interface over libmp3lame. beInitStream turns a TBeConfig into LAME
 * settings and stores the configured encoder in a process-wide map under a new numeric handle.
 * beEncodeChunk, beDeinitStream and beInfoTag look that handle up and write into caller buffers,
 * and beCloseStream erases the entry, which closes the encoder through LameDeleter. LameEncAdapter
 * forwards the ILameEncLibrary calls to these free functions.
 */
#include "platform/lameenc.h"

#include "platform/delayedlibs.h"

#include <cstring>
#include <map>
#include <memory>

namespace {

struct LameDeleter {
    // Runs lame_close when a stream leaves the map or when an init returns before storing it.
    void operator()(lame_global_flags *gf) const { Lame().lame_close(gf); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameDeleter>;

struct Stream {
    LamePtr lame;
    // 1 for mode code 3, otherwise 2; it picks between the interleaved and the two-buffer encode
    // call.
    int channels = 2;
    // Bytes the caller must supply for each output buffer, and also the limit handed to LAME.
    uint32_t bufferSize = 0;
};

// Streams are handed out as small numbers; 0 is never a valid handle.
std::map<TBeStream, Stream> &Streams()
{
    static std::map<TBeStream, Stream> streams;
    return streams;
}
// Handles grow by one for each stream and are not reused after a close.
TBeStream g_nextHandle = 1;

// Input samples per channel of one encoder frame (MPEG-1 layer III).
constexpr uint32_t kFrameSamples = 1152;

int LameQuality(int code)
{
    // Maps the config's quality code to a LAME quality, where lower numbers are slower and better:
    // 1 gives 7, 2 gives 2, anything else 5.
    switch (code) {
    case 1: return 7; // low
    case 2: return 2; // high
    case 3: return 5; // voice
    default: return 5; // normal
    }
}

Stream *Find(TBeStream handle)
{
    // The returned pointer points into the map and stays valid until that handle is erased.
    auto it = Streams().find(handle);
    return it == Streams().end() ? nullptr : &it->second;
}

} // namespace

uint32_t beVersion(TBeVersion *version)
{
    if (!version)
        return kBeBadParameters;
    // Zeroing first keeps Homepage terminated, since strncpy copies at most one byte less than the
    // field.
    std::memset(version, 0, sizeof(*version));
    lame_version_t v;
    Lame().get_lame_version_numerical(&v);
    // The library's own version follows the engine's.
    version->LibraryMajor = static_cast<uint8_t>(v.major);
    version->LibraryMinor = static_cast<uint8_t>(v.minor);
    version->EngineMajor = static_cast<uint8_t>(v.major);
    version->EngineMinor = static_cast<uint8_t>(v.minor);
    version->AlphaLevel = static_cast<uint8_t>(v.alpha);
    version->BetaLevel = static_cast<uint8_t>(v.beta);
    std::strncpy(version->Homepage, Lame().get_lame_url(), sizeof(version->Homepage) - 1);
    return kBeOk;
}

uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                      TBeStream *stream)
{
    if (!config || !samples || !bufferSize || !stream)
        return kBeBadParameters;
    // Only the LAME config kind with struct version 1 or later is accepted.
    if (config->Kind != kBeConfigLame || config->StructVersion < 1)
        return kBeBadFormat;
    // ModeCode indexes the four modes below, so values outside 0 to 3 are refused before use.
    if (config->ModeCode < 0 || config->ModeCode > 3 || config->SampleRate == 0)
        return kBeBadParameters;

    // gf owns the encoder, so every early return below closes it.
    LamePtr gf(Lame().lame_init());
    if (!gf)
        return kBeNoStream;
    const bool mono = config->ModeCode == 3;
    const int channels = mono ? 1 : 2;
    Lame().lame_set_num_channels(gf.get(), channels);
    Lame().lame_set_in_samplerate(gf.get(), static_cast<int>(config->SampleRate));
    // A zero ResampleRate leaves the output rate unset.
    if (config->ResampleRate)
        Lame().lame_set_out_samplerate(gf.get(), static_cast<int>(config->ResampleRate));
    static const MPEG_mode modes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
    Lame().lame_set_mode(gf.get(), modes[config->ModeCode]);
    // The header's own quality wins when it is set (its high byte the low
    // byte's complement), as in the encoder's library interface.
    const int ownQuality = config->LameQuality & 0xFF;
    // Example: 0xF807 has low byte 7 and high byte 0xF8, the complement of 7, so quality 7 is
    // used; 0 or a mismatched high byte falls back to QualityCode.
    const bool ownQualitySet = (config->LameQuality >> 8) == (~ownQuality & 0xFF) && config->LameQuality != 0;
    Lame().lame_set_quality(gf.get(), ownQualitySet ? ownQuality : LameQuality(config->QualityCode));
    Lame().lame_set_emphasis(gf.get(), static_cast<int>(config->Emphasis));
    Lame().lame_set_extension(gf.get(), config->PrivateFlag != 0);
    Lame().lame_set_error_protection(gf.get(), config->CrcFlag != 0);
    Lame().lame_set_copyright(gf.get(), config->CopyrightFlag != 0);
    Lame().lame_set_original(gf.get(), config->OriginalFlag != 0);
    // The first frame is kept for the information tag that beInfoTag
    // delivers at the end; a caller that cannot seek back leaves it as an
    // empty frame, which players skip.
    Lame().lame_set_bWriteVbrTag(gf.get(), 1);
    // ABR needs VbrFlag, the ABR method and a positive AbrBitrate, which is in bits per second, so
    // 128000 becomes 128 kbps; Bitrate and MaxBitrate are passed unchanged as kbps limits.
    if (config->VbrFlag && config->VbrMethod == kBeVbrMethodAbr && config->AbrBitrate > 0) {
        Lame().lame_set_VBR(gf.get(), vbr_abr);
        Lame().lame_set_VBR_mean_bitrate_kbps(gf.get(), static_cast<int>(config->AbrBitrate / 1000));
        Lame().lame_set_VBR_min_bitrate_kbps(gf.get(), static_cast<int>(config->Bitrate));
        Lame().lame_set_VBR_max_bitrate_kbps(gf.get(), static_cast<int>(config->MaxBitrate));
        Lame().lame_set_VBR_hard_min(gf.get(), config->VbrHardMin != 0);
    } else if (config->VbrFlag) {
        Lame().lame_set_VBR(gf.get(), vbr_default);
        Lame().lame_set_VBR_q(gf.get(), config->VbrQuality);
        Lame().lame_set_VBR_min_bitrate_kbps(gf.get(), static_cast<int>(config->Bitrate));
        Lame().lame_set_VBR_max_bitrate_kbps(gf.get(), static_cast<int>(config->MaxBitrate));
        Lame().lame_set_VBR_hard_min(gf.get(), config->VbrHardMin != 0);
    } else {
        // Without VBR the stream is encoded at the constant rate Bitrate.
        Lame().lame_set_VBR(gf.get(), vbr_off);
        Lame().lame_set_brate(gf.get(), static_cast<int>(config->Bitrate));
    }
    // Forced mid/side applies only with joint stereo, mode code 1.
    if (config->ForceMS && config->ModeCode == 1)
        Lame().lame_set_force_ms(gf.get(), 1);
    if (config->LowpassHz != 0)
        Lame().lame_set_lowpassfreq(gf.get(), config->LowpassHz);
    // A width is set only for a positive cutoff, while any nonzero LowpassHz still reaches
    // lame_set_lowpassfreq.
    if (config->LowpassHz > 0 && config->LowpassWidthHz > 0)
        Lame().lame_set_lowpasswidth(gf.get(), config->LowpassWidthHz);
    if (config->HighpassHz != 0)
        Lame().lame_set_highpassfreq(gf.get(), config->HighpassHz);
    if (config->HighpassHz > 0 && config->HighpassWidthHz > 0)
        Lame().lame_set_highpasswidth(gf.get(), config->HighpassWidthHz);
    if (config->NoRes)
        Lame().lame_set_disable_reservoir(gf.get(), 1);
    if (config->StrictIso)
        Lame().lame_set_strict_ISO(gf.get(), 1);
    // A refused configuration returns before a handle is made, and gf closes the encoder.
    if (Lame().lame_init_params(gf.get()) < 0)
        return kBeBadParameters;

    Stream s;
    s.channels = channels;
    // Worst case of one encode call: 1.25 × samples + 7200 bytes.
    const uint32_t perChannel = kFrameSamples;
    // Example: 1152 × 5 / 4 + 7200 = 8640 bytes.
    s.bufferSize = perChannel * 5 / 4 + 7200;
    s.lame = std::move(gf);
    // The handle is taken only once the stream is fully configured, so failed inits use no number.
    const TBeStream handle = g_nextHandle++;
    Streams().emplace(handle, std::move(s));
    *samples = perChannel * static_cast<uint32_t>(channels);
    *bufferSize = Streams().at(handle).bufferSize;
    *stream = handle;
    return kBeOk;
}

uint32_t beEncodeChunk(TBeStream stream, uint32_t samples, const int16_t *input, uint8_t *output,
                       uint32_t *outputLength)
{
    Stream *s = Find(stream);
    if (!s)
        return kBeBadStream;
    if (!input || !output || !outputLength)
        return kBeBadParameters;
    int written;
    const int bufferSize = static_cast<int>(s->bufferSize);
    // For stereo, samples counts both channels, so LAME gets half as many frames; mono passes the
    // same buffer as both channels.
    if (s->channels == 2) {
        written = Lame().lame_encode_buffer_interleaved(s->lame.get(), const_cast<short *>(input),
                                                        static_cast<int>(samples / 2), output, bufferSize);
    } else {
        written = Lame().lame_encode_buffer(s->lame.get(), input, input, static_cast<int>(samples), output,
                                            bufferSize);
    }
    if (written < 0) {
        *outputLength = 0;
        // A result of -1 from LAME means the output buffer was too small; other negative results
        // are reported as bad parameters.
        return written == -1 ? kBeBufferTooSmall : kBeBadParameters;
    }
    *outputLength = static_cast<uint32_t>(written);
    return kBeOk;
}

uint32_t beDeinitStream(TBeStream stream, uint8_t *output, uint32_t *outputLength)
{
    Stream *s = Find(stream);
    if (!s)
        return kBeBadStream;
    if (!output || !outputLength)
        return kBeBadParameters;
    // Flushing writes the last buffered frames; the stream stays in the map until beCloseStream.
    const int written = Lame().lame_encode_flush(s->lame.get(), output, static_cast<int>(s->bufferSize));
    if (written < 0) {
        *outputLength = 0;
        return kBeBufferTooSmall;
    }
    *outputLength = static_cast<uint32_t>(written);
    return kBeOk;
}

uint32_t beCloseStream(TBeStream stream)
{
    // erase returns the number of entries removed, 0 for an unknown handle.
    return Streams().erase(stream) ? kBeOk : kBeBadStream;
}

uint32_t beInfoTag(TBeStream stream, uint8_t *output, uint32_t *outputLength)
{
    Stream *s = Find(stream);
    if (!s)
        return kBeBadStream;
    if (!output || !outputLength)
        return kBeBadParameters;
    // A null buffer of size 0 asks for the tag's size, which is checked against the stream's
    // buffer size before the real copy.
    const size_t needed = Lame().lame_get_lametag_frame(s->lame.get(), nullptr, 0);
    if (needed > s->bufferSize) {
        *outputLength = 0;
        return kBeBufferTooSmall;
    }
    *outputLength = static_cast<uint32_t>(Lame().lame_get_lametag_frame(s->lame.get(), output, s->bufferSize));
    return kBeOk;
}

namespace {
// Forwards each interface call to the free function of the same name; the :: prefix keeps an
// override from calling itself.
class LameEncAdapter final : public ILameEncLibrary {
public:
    uint32_t beVersion(TBeVersion *version) override { return ::beVersion(version); }
    uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                          TBeStream *stream) override
    {
        return ::beInitStream(config, samples, bufferSize, stream);
    }
    uint32_t beEncodeChunk(TBeStream stream, uint32_t samples, const int16_t *input, uint8_t *output,
                           uint32_t *outputLength) override
    {
        return ::beEncodeChunk(stream, samples, input, output, outputLength);
    }
    uint32_t beDeinitStream(TBeStream stream, uint8_t *output, uint32_t *outputLength) override
    {
        return ::beDeinitStream(stream, output, outputLength);
    }
    uint32_t beCloseStream(TBeStream stream) override { return ::beCloseStream(stream); }
    uint32_t beInfoTag(TBeStream stream, uint8_t *output, uint32_t *outputLength) override
    {
        return ::beInfoTag(stream, output, outputLength);
    }
};
} // namespace

ILameEncLibrary &LameEncLibrary()
{
    // One adapter serves all callers; the streams live in the shared map, not in the adapter.
    static LameEncAdapter adapter;
    return adapter;
}
