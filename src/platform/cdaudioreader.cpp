/*
 * Gives one reading interface over two sources: a disc image read through TImageDrive, or a drive
 * opened with libcdio through Cdio(). Open picks the source and sets the track count. Callers pass
 * 1-based track numbers, which for a drive are shifted by the disc's first track number. Sectors
 * gives a track's range, IsAudioTrack its kind and Read its raw sectors.
 */
#include "platform/cdaudioreader.h"

#include "cd/disc/discimagereader.h"
#include "cd/disc/imagedrive.h"
#include "platform/delayedlibs.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

struct CdioDeleter {
    // The libcdio handle is destroyed with the reader.
    void operator()(CdIo_t *p) const { Cdio().cdio_destroy(p); }
};

} // namespace

// A drive is read through libcdio, an image through our own image drive.
struct TCdAudioReader::Impl {
    std::unique_ptr<CdIo_t, CdioDeleter> cdio;
    std::unique_ptr<TImageDrive> image;
    // Set only for a drive; an image keeps 0 and indexes its tracks from 0.
    track_t firstTrack = 0;
    track_t count = 0;
};

TCdAudioReader::TCdAudioReader() : d(std::make_unique<Impl>()) {}
TCdAudioReader::~TCdAudioReader() = default;

std::unique_ptr<TCdAudioReader> TCdAudioReader::Open(const QString &source, QString *error)
{
    std::unique_ptr<TCdAudioReader> reader(new TCdAudioReader);
    // A device node is never a regular file; a missing image still gets the
    // image reader's reason.
    if (IsDiscImagePath(source) || QFileInfo(source).isFile()) {
        QString reason;
        reader->d->image = TImageDrive::Open(source, &reason);
        if (!reader->d->image) {
            if (error)
                *error = QStringLiteral("There is no readable audio CD in %1: %2.").arg(source, reason);
            return nullptr;
        }
        reader->d->count = static_cast<track_t>(reader->d->image->disc().tracks.size());
        return reader;
    }
    CdIo_t *p = Cdio().cdio_open(QFile::encodeName(source).constData(), DRIVER_DEVICE);
    reader->d->cdio.reset(p);
    if (p) {
        reader->d->firstTrack = Cdio().cdio_get_first_track_num(p);
        reader->d->count = Cdio().cdio_get_num_tracks(p);
    }
    // A drive with no tracks, or an invalid first track or count, is refused.
    if (!p || reader->d->firstTrack == CDIO_INVALID_TRACK || reader->d->count == CDIO_INVALID_TRACK
        || reader->d->count == 0) {
        if (error)
            *error = QStringLiteral("There is no readable audio CD in %1.").arg(source);
        return nullptr;
    }
    return reader;
}

int TCdAudioReader::TrackCount() const { return d->count; }

bool TCdAudioReader::Sectors(int track, int endTrack, int32_t *first, int32_t *end) const
{
    // Only tracks 1 to count are accepted.
    if (track < 1 || track > d->count)
        return false;
    if (d->image) {
        *first = d->image->trackStart(track - 1);
        *end = endTrack > track && endTrack <= d->count ? d->image->trackStart(endTrack - 1) : d->image->end();
        return true;
    }
    CdIo_t *p = d->cdio.get();
    const lsn_t leadout = Cdio().cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    // With a first track of 1, track 3 is libcdio track 3. With a first track of 2, it is track 4.
    const lsn_t start = Cdio().cdio_get_track_lsn(p, static_cast<track_t>(d->firstTrack + track - 1));
    lsn_t stop = leadout;
    if (endTrack > track && endTrack <= d->count)
        stop = Cdio().cdio_get_track_lsn(p, static_cast<track_t>(d->firstTrack + endTrack - 1));
    if (start == CDIO_INVALID_LSN || stop == CDIO_INVALID_LSN || leadout == CDIO_INVALID_LSN)
        return false;
    // Keep the range inside the disc the drive reports.
    *first = std::min(start, leadout);
    *end = std::max(*first, std::min(stop, leadout));
    return true;
}

bool TCdAudioReader::IsAudioTrack(int track) const
{
    if (track < 1 || track > d->count)
        return false;
    if (d->image)
        return d->image->disc().tracks.at(track - 1).audio;
    const auto t = static_cast<track_t>(d->firstTrack + track - 1);
    return Cdio().cdio_get_track_format(d->cdio.get(), t) == TRACK_FORMAT_AUDIO;
}

bool TCdAudioReader::Read(int32_t lsn, int count, char *buffer)
{
    if (d->image)
        return d->image->read(lsn, count, buffer) == count;
    const uint32_t sectors = static_cast<uint32_t>(count);
    return Cdio().cdio_read_audio_sectors(d->cdio.get(), buffer, lsn, sectors) == DRIVER_OP_SUCCESS;
}
