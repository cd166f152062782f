#pragma once

#include <cstddef>
#include <cstdint>

// The records and calls of the stream encoder library, as the stream
// encoder component uses them. The core reaches the library only through
// ILameEncLibrary; the platform layer implements it over libmp3lame.

#pragma pack(push, 1)
// Configuration record, header-version-1 layout: 331 bytes, little-endian.
struct TBeConfig {
    uint32_t dwConfig;        // 0: BE_CONFIG_LAME
    uint32_t dwStructVersion; // 4
    uint32_t dwStructSize;    // 8
    uint32_t dwSampleRate;    // 12
    uint32_t dwReSampleRate;  // 16
    int32_t nMode;            // 20
    uint32_t dwBitrate;       // 24
    uint32_t dwMaxBitrate;    // 28
    int32_t nQuality;         // 32
    uint32_t dwMpegVersion;   // 36
    uint32_t dwPsyModel;      // 40
    uint32_t dwEmphasis;      // 44
    int32_t bPrivate;         // 48
    int32_t bCRC;             // 52
    int32_t bCopyright;       // 56
    int32_t bOriginal;        // 60
    int32_t bWriteVBRHeader;  // 64
    int32_t bEnableVBR;       // 68
    int32_t nVBRQuality;      // 72
    uint8_t btReserved[255];  // 76
};

// Version record filled by beVersion.
struct TBeVersion {
    uint8_t byDLLMajorVersion;
    uint8_t byDLLMinorVersion;
    uint8_t byMajorVersion;
    uint8_t byMinorVersion;
    uint8_t byDay;
    uint8_t byMonth;
    uint16_t wYear;
    char zHomepage[129];
    uint8_t byAlphaLevel;
    uint8_t byBetaLevel;
    uint8_t byMMXEnabled;
    uint8_t btReserved[125];
};
#pragma pack(pop)

static_assert(sizeof(TBeConfig) == 331);
static_assert(offsetof(TBeConfig, nVBRQuality) == 72);
static_assert(offsetof(TBeConfig, btReserved) == 76);

constexpr uint32_t BE_CONFIG_LAME = 256;
constexpr uint32_t CURRENT_STRUCT_VERSION = 1;

// Results of the stream calls.
enum : uint32_t {
    BE_ERR_SUCCESSFUL = 0,
    BE_ERR_INVALID_FORMAT = 1,
    BE_ERR_INVALID_FORMAT_PARAMETERS = 2,
    BE_ERR_NO_MORE_HANDLES = 3,
    BE_ERR_INVALID_HANDLE = 4,
    BE_ERR_BUFFER_TOO_SMALL = 5,
};

using HBE_STREAM = uint32_t;

class ILameEncLibrary {
public:
    virtual ~ILameEncLibrary() = default;
    virtual uint32_t beVersion(TBeVersion *version) = 0;
    virtual uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                                  HBE_STREAM *stream) = 0;
    virtual uint32_t beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t *input,
                                   uint8_t *output, uint32_t *outputLength) = 0;
    virtual uint32_t beDeinitStream(HBE_STREAM stream, uint8_t *output, uint32_t *outputLength) = 0;
    virtual uint32_t beCloseStream(HBE_STREAM stream) = 0;
};
