#pragma once

#include <cstddef>
#include <cstdint>

// The records and calls of the stream encoder library, as the stream
// encoder component uses them. The core reaches the library only through
// ILameEncLibrary; the platform layer implements it over libmp3lame.

#pragma pack(push, 1)
// Configuration record, header-version-1 layout: 331 bytes, little-endian.
struct TBeConfig {
    uint32_t Kind;            // 0: kBeConfigLame
    uint32_t StructVersion;   // 4
    uint32_t StructSize;      // 8
    uint32_t SampleRate;      // 12
    uint32_t ResampleRate;    // 16
    int32_t ModeCode;         // 20
    uint32_t Bitrate;         // 24
    uint32_t MaxBitrate;      // 28
    int32_t QualityCode;      // 32
    uint32_t MpegVersion;     // 36
    uint32_t PsyModel;        // 40
    uint32_t Emphasis;        // 44
    int32_t PrivateFlag;      // 48
    int32_t CrcFlag;          // 52
    int32_t CopyrightFlag;    // 56
    int32_t OriginalFlag;     // 60
    int32_t VbrHeaderFlag;    // 64
    int32_t VbrFlag;          // 68
    int32_t VbrQuality;       // 72
    // The LAME header's later fields (zero: the encoder's choice).
    uint32_t AbrBitrate;      // 76: average bitrate in bit/s; with VbrMethod 4
    int32_t VbrMethod;        // 80: 0 default (new VBR), 4 ABR
    int32_t NoRes;            // 84: no bit reservoir
    int32_t StrictIso;        // 88
    uint16_t LameQuality;     // 92: 0 (best) to 9 in the low byte, its complement in the high byte
    // This program's own, in the header's reserved room (zero: the
    // encoder's choice; -1: no filter).
    int32_t LowpassHz;        // 94
    int32_t LowpassWidthHz;   // 98
    int32_t HighpassHz;       // 102
    int32_t HighpassWidthHz;  // 106
    int32_t ForceMS;          // 110: forced mid/side joint stereo
    int32_t VbrHardMin;       // 114: the minimum bitrate strictly kept
    uint8_t Reserved[213];    // 118
};

// Version record filled by beVersion.
struct TBeVersion {
    uint8_t LibraryMajor;
    uint8_t LibraryMinor;
    uint8_t EngineMajor;
    uint8_t EngineMinor;
    uint8_t BuildDay;
    uint8_t BuildMonth;
    uint16_t BuildYear;
    char Homepage[129];
    uint8_t AlphaLevel;
    uint8_t BetaLevel;
    uint8_t SimdEnabled;
    uint8_t Reserved[125];
};
#pragma pack(pop)

static_assert(sizeof(TBeConfig) == 331);
static_assert(offsetof(TBeConfig, VbrQuality) == 72);
static_assert(offsetof(TBeConfig, AbrBitrate) == 76);
static_assert(offsetof(TBeConfig, LameQuality) == 92);
static_assert(offsetof(TBeConfig, Reserved) == 118);

constexpr int32_t kBeVbrMethodDefault = 0;
constexpr int32_t kBeVbrMethodAbr = 4;

constexpr uint32_t kBeConfigLame = 256;
constexpr uint32_t kBeStructVersion = 1;

// Results of the stream calls.
enum : uint32_t {
    kBeOk = 0,
    kBeBadFormat = 1,
    kBeBadParameters = 2,
    kBeNoStream = 3,
    kBeBadStream = 4,
    kBeBufferTooSmall = 5,
};

using TBeStream = uint32_t;

class ILameEncLibrary {
public:
    virtual ~ILameEncLibrary() = default;
    virtual uint32_t beVersion(TBeVersion *version) = 0;
    virtual uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                                  TBeStream *stream) = 0;
    virtual uint32_t beEncodeChunk(TBeStream stream, uint32_t samples, const int16_t *input,
                                   uint8_t *output, uint32_t *outputLength) = 0;
    virtual uint32_t beDeinitStream(TBeStream stream, uint8_t *output, uint32_t *outputLength) = 0;
    virtual uint32_t beCloseStream(TBeStream stream) = 0;
    // After beDeinitStream: the final content of the stream's first frame,
    // an information tag (length, encoder delay and padding, so that players
    // cut the stream to the exact length). Length 0 when there is none.
    virtual uint32_t beInfoTag(TBeStream stream, uint8_t *output, uint32_t *outputLength) = 0;
};
