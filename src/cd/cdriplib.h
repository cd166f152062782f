#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>

// The records and calls of the CD extraction library, as the ripping
// component uses them. The component talks to the library only through
// ICDRipLibrary, so the core does not link libcdio; the platform layer
// implements it.

#pragma pack(push, 1)
// Drive parameters. The component reads and writes only the speed, the
// jitter flag, the drive table and the output format; the rest belongs to
// the library.
struct TCDRomParams {
    char DriveName[276];
    int32_t Speed;             // 276
    int32_t NumReadSectors;    // 280
    int32_t JitterCorrection;  // 284: all bits set for on, 0 for off
    int32_t NumOverlapSectors; // 288
    uint8_t DriveTable[13];    // 292
    uint8_t Reserved1[7];
    uint8_t OutputFormat;      // 312
    uint8_t Reserved2[11];
};

// One table-of-contents entry, returned by value.
struct TTocEntry {
    int32_t StartSector;
    uint8_t Flags; // 0x10 marks an audio track
    uint8_t TrackNumber;
    uint8_t Reserved[2];
};
#pragma pack(pop)

static_assert(sizeof(TCDRomParams) == 324);
static_assert(offsetof(TCDRomParams, Speed) == 276);
static_assert(offsetof(TCDRomParams, JitterCorrection) == 284);
static_assert(offsetof(TCDRomParams, DriveTable) == 292);
static_assert(offsetof(TCDRomParams, OutputFormat) == 312);
static_assert(sizeof(TTocEntry) == 8);

// The library's answer for failure wherever a result is tested.
constexpr int32_t kCrFailure = 1;

// Results of CR_RipChunk.
enum : int32_t {
    kCrOk = 0,
    kCrReadError = 1,
    kCrJitterError = 3,
    kCrLastChunk = 4,
};

constexpr uint8_t kTocAudioFlags = 0x10;
constexpr uint8_t kTocDataFlags = 0x14;

class ICDRipLibrary {
public:
    virtual ~ICDRipLibrary() = default;
    virtual int32_t CR_GetCDRipVersion() = 0;
    virtual int32_t CR_Init() = 0;
    virtual int32_t CR_GetCDROMParameters(TCDRomParams *params) = 0;
    virtual int32_t CR_SetCDROMParameters(const TCDRomParams *params) = 0;
    virtual int32_t CR_GetActiveCDROM() = 0;
    virtual int32_t CR_SetActiveCDROM(int32_t index) = 0;
    virtual int32_t CR_ReadToc() = 0;
    virtual int32_t CR_GetNumTocEntries() = 0;
    virtual TTocEntry CR_GetTocEntry(int32_t index) = 0;
    virtual int32_t CR_OpenRipper(int32_t *bufferSize, int32_t firstSector, int32_t lastSector) = 0;
    virtual int32_t CR_RipChunk(uint8_t *buffer, int32_t *numBytes) = 0;
    virtual int32_t CR_GetLastJitterErrorPosition(int32_t *first, int32_t *second) = 0;
    virtual int32_t CR_GetPercentCompleted() = 0;
    virtual int32_t CR_GetNumberOfJitterErrors() = 0;
    virtual int32_t CR_CloseRipper() = 0;
    // Sectors of the open rip that could not be read, even one at a time:
    // their place in the delivered chunks holds silence, so the audio keeps
    // its length. A library that never fills in silence has none.
    virtual int32_t CR_GetNumberOfUnreadableSectors() { return 0; }
    // Sector number (LSN) of unreadable sector `index`, 0 to the count - 1, in
    // the order they were met.
    virtual int32_t CR_GetUnreadableSector(int32_t /*index*/) { return -1; }
};
