#include "platform/lameenc.h"

#include <lame/lame.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

struct LameDeleter {
    void operator()(lame_global_flags *gf) const { lame_close(gf); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameDeleter>;

struct Stream {
    LamePtr lame;
    int channels = 2;
    uint32_t bufferSize = 0;
};

// Streams are handed out as small numbers; 0 is never a valid handle.
std::map<HBE_STREAM, Stream> &Streams()
{
    static std::map<HBE_STREAM, Stream> streams;
    return streams;
}
HBE_STREAM g_nextHandle = 1;

// Input samples per channel of one encoder frame (MPEG-1 layer III).
constexpr uint32_t kFrameSamples = 1152;

int LameQuality(int code)
{
    switch (code) {
    case 1: return 7; // low
    case 2: return 2; // high
    case 3: return 5; // voice
    default: return 5; // normal
    }
}

Stream *Find(HBE_STREAM handle)
{
    auto it = Streams().find(handle);
    return it == Streams().end() ? nullptr : &it->second;
}

} // namespace

uint32_t beVersion(TBeVersion *version)
{
    if (!version)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    std::memset(version, 0, sizeof(*version));
    lame_version_t v;
    get_lame_version_numerical(&v);
    // The library's own version follows the engine's.
    version->byDLLMajorVersion = static_cast<uint8_t>(v.major);
    version->byDLLMinorVersion = static_cast<uint8_t>(v.minor);
    version->byMajorVersion = static_cast<uint8_t>(v.major);
    version->byMinorVersion = static_cast<uint8_t>(v.minor);
    version->byAlphaLevel = static_cast<uint8_t>(v.alpha);
    version->byBetaLevel = static_cast<uint8_t>(v.beta);
    std::strncpy(version->zHomepage, get_lame_url(), sizeof(version->zHomepage) - 1);
    return BE_ERR_SUCCESSFUL;
}

uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                      HBE_STREAM *stream)
{
    if (!config || !samples || !bufferSize || !stream)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (config->dwConfig != BE_CONFIG_LAME || config->dwStructVersion < 1)
        return BE_ERR_INVALID_FORMAT;
    if (config->nMode < 0 || config->nMode > 3 || config->dwSampleRate == 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    LamePtr gf(lame_init());
    if (!gf)
        return BE_ERR_NO_MORE_HANDLES;
    const bool mono = config->nMode == 3;
    const int channels = mono ? 1 : 2;
    lame_set_num_channels(gf.get(), channels);
    lame_set_in_samplerate(gf.get(), static_cast<int>(config->dwSampleRate));
    if (config->dwReSampleRate)
        lame_set_out_samplerate(gf.get(), static_cast<int>(config->dwReSampleRate));
    static const MPEG_mode modes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
    lame_set_mode(gf.get(), modes[config->nMode]);
    lame_set_quality(gf.get(), LameQuality(config->nQuality));
    lame_set_emphasis(gf.get(), static_cast<int>(config->dwEmphasis));
    lame_set_extension(gf.get(), config->bPrivate != 0);
    lame_set_error_protection(gf.get(), config->bCRC != 0);
    lame_set_copyright(gf.get(), config->bCopyright != 0);
    lame_set_original(gf.get(), config->bOriginal != 0);
    // A stream cannot seek back to fill in a header frame, so the tag frame
    // is written only when it was asked for.
    lame_set_bWriteVbrTag(gf.get(), config->bWriteVBRHeader != 0);
    if (config->bEnableVBR) {
        lame_set_VBR(gf.get(), vbr_default);
        lame_set_VBR_q(gf.get(), config->nVBRQuality);
        lame_set_VBR_min_bitrate_kbps(gf.get(), static_cast<int>(config->dwBitrate));
        lame_set_VBR_max_bitrate_kbps(gf.get(), static_cast<int>(config->dwMaxBitrate));
    } else {
        lame_set_VBR(gf.get(), vbr_off);
        lame_set_brate(gf.get(), static_cast<int>(config->dwBitrate));
    }
    if (lame_init_params(gf.get()) < 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    Stream s;
    s.channels = channels;
    // Worst case of one encode call: 1.25 × samples + 7200 bytes.
    const uint32_t perChannel = kFrameSamples;
    s.bufferSize = perChannel * 5 / 4 + 7200;
    s.lame = std::move(gf);
    const HBE_STREAM handle = g_nextHandle++;
    Streams().emplace(handle, std::move(s));
    *samples = perChannel * static_cast<uint32_t>(channels);
    *bufferSize = Streams().at(handle).bufferSize;
    *stream = handle;
    return BE_ERR_SUCCESSFUL;
}

uint32_t beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t *input, uint8_t *output,
                       uint32_t *outputLength)
{
    Stream *s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!input || !output || !outputLength)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    int written;
    const int bufferSize = static_cast<int>(s->bufferSize);
    if (s->channels == 2) {
        written = lame_encode_buffer_interleaved(s->lame.get(), const_cast<short *>(input),
                                                 static_cast<int>(samples / 2), output, bufferSize);
    } else {
        written = lame_encode_buffer(s->lame.get(), input, input, static_cast<int>(samples), output,
                                     bufferSize);
    }
    if (written < 0) {
        *outputLength = 0;
        return written == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    *outputLength = static_cast<uint32_t>(written);
    return BE_ERR_SUCCESSFUL;
}

uint32_t beDeinitStream(HBE_STREAM stream, uint8_t *output, uint32_t *outputLength)
{
    Stream *s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!output || !outputLength)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int written = lame_encode_flush(s->lame.get(), output, static_cast<int>(s->bufferSize));
    if (written < 0) {
        *outputLength = 0;
        return BE_ERR_BUFFER_TOO_SMALL;
    }
    *outputLength = static_cast<uint32_t>(written);
    return BE_ERR_SUCCESSFUL;
}

uint32_t beCloseStream(HBE_STREAM stream)
{
    return Streams().erase(stream) ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
}

namespace {
class LameEncAdapter final : public ILameEncLibrary {
public:
    uint32_t beVersion(TBeVersion *version) override { return ::beVersion(version); }
    uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                          HBE_STREAM *stream) override
    {
        return ::beInitStream(config, samples, bufferSize, stream);
    }
    uint32_t beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t *input, uint8_t *output,
                           uint32_t *outputLength) override
    {
        return ::beEncodeChunk(stream, samples, input, output, outputLength);
    }
    uint32_t beDeinitStream(HBE_STREAM stream, uint8_t *output, uint32_t *outputLength) override
    {
        return ::beDeinitStream(stream, output, outputLength);
    }
    uint32_t beCloseStream(HBE_STREAM stream) override { return ::beCloseStream(stream); }
};
} // namespace

ILameEncLibrary &LameEncLibrary()
{
    static LameEncAdapter adapter;
    return adapter;
}
