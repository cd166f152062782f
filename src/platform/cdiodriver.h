#pragma once

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

class TImageDrive;

// A libcdio-paranoia drive whose sectors come from a disc image, so that a
// rip from an image goes through the same checked reading as a rip from a
// disc, while no image file is ever handed to libcdio.
//
// Paranoia reads through the drive's read_audio function and looks up the
// table of contents through the drive's CdIo_t. An image has no CdIo_t:
// p_cdio stays null, which libcdio answers with "no track" and paranoia
// with a useless read range, so the range is set here after every seek
// (Seek below). The struct is ours, freed with this object and never given
// to cdio_cddap_close.
class TImageCdda {
public:
    explicit TImageCdda(const TImageDrive &image);
    TImageCdda(const TImageCdda &) = delete;
    TImageCdda &operator=(const TImageCdda &) = delete;

    cdrom_drive_t *drive() { return &m_cdda.drive; }

    // Places paranoia at `sector`, reading no further than the image's end.
    void Seek(cdrom_paranoia_t *paranoia, int32_t sector) const;

private:
    // The drive comes first: paranoia's callback gets its address and finds
    // the image behind it.
    struct Cdda {
        cdrom_drive_t drive;
        const TImageDrive *image;
    };
    static long ReadAudio(cdrom_drive_t *drive, void *buffer, lsn_t begin, long sectors);

    Cdda m_cdda{};
};
