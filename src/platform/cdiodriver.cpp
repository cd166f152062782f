/*
 * Builds a libcdio-paranoia drive record whose sectors come from a disc image. The constructor
 * fills its table of contents from the image, ends it with a lead-out at the image's end, and
 * routes reads to ReadAudio. ReadAudio finds the image from the drive pointer, because the drive
 * is Cdda's first member.
 */
#include "platform/cdiodriver.h"

#include "cd/disc/imagedrive.h"
#include "platform/delayedlibs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <type_traits>

// ReadAudio's cast from drive pointer to Cdda relies on standard-layout types.
static_assert(std::is_standard_layout_v<cdrom_drive_t>);

namespace {
// Sectors paranoia asks for in one read: a second of audio.
constexpr int kSectorsPerRead = 75;
} // namespace

TImageCdda::TImageCdda(const TImageDrive &image)
{
    cdrom_drive_t &d = m_cdda.drive;
    m_cdda.image = &image;
    d.opened = 1;
    // The image gives little-endian samples; nothing is to be guessed or swapped.
    d.bigendianp = 0;
    d.b_swap_bytes = false;
    d.nsectors = kSectorsPerRead;
    d.errordest = CDDA_MESSAGE_FORGETIT;
    d.messagedest = CDDA_MESSAGE_FORGETIT;
    d.read_audio = &TImageCdda::ReadAudio;
    const TDiscModel &disc = image.disc();
    // One slot stays free for the lead-out entry written at index `tracks`.
    const int tracks = static_cast<int>(std::min<qsizetype>(disc.tracks.size(), MAXTRK - 1));
    d.tracks = static_cast<track_t>(tracks);
    for (int i = 0; i < tracks; ++i) {
        d.disc_toc[i].bTrack = static_cast<unsigned char>(disc.tracks.at(i).number);
        d.disc_toc[i].dwStartSector = image.trackStart(i);
    }
    d.disc_toc[tracks].bTrack = CDIO_CDROM_LEADOUT_TRACK;
    d.disc_toc[tracks].dwStartSector = image.end();
    d.audio_first_sector = 0;
    d.audio_last_sector = image.end() - 1;
}

void TImageCdda::Seek(cdrom_paranoia_t *paranoia, int32_t sector) const
{
    Cdio().cdio_paranoia_seek(paranoia, sector, SEEK_SET);
    Cdio().cdio_paranoia_set_range(paranoia, sector, m_cdda.image->end() - 1);
}

long TImageCdda::ReadAudio(cdrom_drive_t *drive, void *buffer, lsn_t begin, long sectors)
{
    const TImageDrive &image = *reinterpret_cast<Cdda *>(drive)->image;
    // Keeps count times the sector size within int; negative requests become zero.
    const int count = static_cast<int>(std::clamp<long>(sectors, 0, INT_MAX / kDiscSectorBytes));
    int got = 0;
    if (buffer) {
        got = image.read(begin, count, static_cast<char *>(buffer));
    } else {
        // A read only to time the drive's cache: nothing to deliver.
        got = begin >= 0 && begin < image.end() ? static_cast<int>(std::min<qint64>(count, image.end() - begin)) : 0;
    }
    // An empty result becomes -1 with EIO, which ReadAudioOrSilence then retries sector by sector.
    if (got == 0 && count > 0) {
        errno = EIO;
        return -1;
    }
    return got;
}
