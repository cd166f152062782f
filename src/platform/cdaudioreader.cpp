#include "platform/cdaudioreader.h"

#include "platform/cdiodriver.h"
#include "platform/delayedlibs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

struct CdioDeleter {
    void operator()(CdIo_t *p) const { Cdio().cdio_destroy(p); }
};

driver_id_t DriverFor(const QString &source)
{
    const QFileInfo info(source);
    return info.isFile() ? ImageDriver(source) : DRIVER_DEVICE;
}

} // namespace

struct TCdAudioReader::Impl {
    std::unique_ptr<CdIo_t, CdioDeleter> cdio;
    track_t firstTrack = 0;
    track_t count = 0;
};

TCdAudioReader::TCdAudioReader() : d(std::make_unique<Impl>()) {}
TCdAudioReader::~TCdAudioReader() = default;

std::unique_ptr<TCdAudioReader> TCdAudioReader::Open(const QString &source, QString *error)
{
    const driver_id_t driver = DriverFor(source);
    const QByteArray name = QFile::encodeName(source);
    CdIo_t *p = nullptr;
    if (driver == DRIVER_CDRDAO) {
        // libcdio finds the data files of a toc sheet from the current folder.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QFileInfo(source).absolutePath());
        p = Cdio().cdio_open(name.constData(), driver);
        QDir::setCurrent(previous);
    } else {
        p = Cdio().cdio_open(name.constData(), driver);
    }
    std::unique_ptr<TCdAudioReader> reader(new TCdAudioReader);
    reader->d->cdio.reset(p);
    if (p) {
        reader->d->firstTrack = Cdio().cdio_get_first_track_num(p);
        reader->d->count = Cdio().cdio_get_num_tracks(p);
    }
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
    if (track < 1 || track > d->count)
        return false;
    CdIo_t *p = d->cdio.get();
    const lsn_t leadout = Cdio().cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    const lsn_t start = Cdio().cdio_get_track_lsn(p, static_cast<track_t>(d->firstTrack + track - 1));
    lsn_t stop = leadout;
    if (endTrack > track && endTrack <= d->count)
        stop = Cdio().cdio_get_track_lsn(p, static_cast<track_t>(d->firstTrack + endTrack - 1));
    if (start == CDIO_INVALID_LSN || stop == CDIO_INVALID_LSN || leadout == CDIO_INVALID_LSN)
        return false;
    // A cut-off image ends before the tracks its sheet lists.
    *first = std::min(start, leadout);
    *end = std::max(*first, std::min(stop, leadout));
    return true;
}

bool TCdAudioReader::IsAudioTrack(int track) const
{
    if (track < 1 || track > d->count)
        return false;
    const auto t = static_cast<track_t>(d->firstTrack + track - 1);
    return Cdio().cdio_get_track_format(d->cdio.get(), t) == TRACK_FORMAT_AUDIO;
}

bool TCdAudioReader::Read(int32_t lsn, int count, char *buffer)
{
    const uint32_t sectors = static_cast<uint32_t>(count);
    return Cdio().cdio_read_audio_sectors(d->cdio.get(), buffer, lsn, sectors) == DRIVER_OP_SUCCESS;
}
