#pragma once

#include "cd/cdriplib.h"

#include <QList>
#include <QString>
#include <memory>

// The CD extraction library over libcdio and libcdio-paranoia. Its drives
// are the machine's optical drives followed by any disc images (cue/bin,
// toc, nrg) it has been given, which act exactly like drives holding a disc:
// our own readers (cd/disc/) read the images, and paranoia checks their
// sectors as it checks a disc's.
class TCdParanoiaLibrary final : public ICDRipLibrary {
public:
    TCdParanoiaLibrary();
    ~TCdParanoiaLibrary() override;

    int32_t CR_GetCDRipVersion() override;
    int32_t CR_Init() override;
    int32_t CR_GetCDROMParameters(TCDRomParams *params) override;
    int32_t CR_SetCDROMParameters(const TCDRomParams *params) override;
    int32_t CR_GetActiveCDROM() override;
    int32_t CR_SetActiveCDROM(int32_t index) override;
    int32_t CR_ReadToc() override;
    int32_t CR_GetNumTocEntries() override;
    TTocEntry CR_GetTocEntry(int32_t index) override;
    int32_t CR_OpenRipper(int32_t *bufferSize, int32_t firstSector, int32_t lastSector) override;
    int32_t CR_RipChunk(uint8_t *buffer, int32_t *numBytes) override;
    int32_t CR_GetLastJitterErrorPosition(int32_t *first, int32_t *second) override;
    int32_t CR_GetPercentCompleted() override;
    int32_t CR_GetNumberOfJitterErrors() override;
    int32_t CR_CloseRipper() override;
    int32_t CR_GetNumberOfUnreadableSectors() override;
    int32_t CR_GetUnreadableSector(int32_t index) override;

    // Drives known to the library.
    int32_t CR_GetNumCDROM() const;
    QString DriveName(int32_t index) const;
    // Adds a disc image (cue, toc, nrg) as a drive and returns its index, or
    // -1 with the reason in `error` when it cannot be read. An image that
    // already is a drive is read again and keeps its index.
    int32_t AddImageDrive(const QString &path, QString *error = nullptr);
    // The index of the drive or image whose source is `path`, or -1.
    int32_t FindDrive(const QString &path) const;
    // Whether drive `index` is a disc image.
    bool IsImageDrive(int32_t index) const;

    // For tests: image drive `index` acts as a damaged disc on which
    // `sectors` cannot be read (see TImageDrive::setUnreadableSectors).
    void SimulateUnreadableSectors(int32_t index, const QList<int32_t> &sectors);
    // For tests: on image drive `index`, `sectors` read alike within one rip
    // but differently in the next (see TImageDrive::setUnstableSectors).
    void SimulateUnstableSectors(int32_t index, const QList<int32_t> &sectors);

    // Sectors delivered per chunk: a second of sound.
    static constexpr int kSectorsPerChunk = 75;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The library the program uses; created on first use.
TCdParanoiaLibrary &CDRipLibrary();
