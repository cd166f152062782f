/*
 * Reads CD-Text either from a disc image, through ReadDiscImage and DiscInfoFromCdText, or from a
 * drive through libcdio. Failures on either path are logged and give an empty TDiscInfo instead of
 * an error.
 */
#include "platform/disctext.h"

#include "cd/disc/discimagereader.h"
#include "platform/delayedlibs.h"
#include "platform/logcategories.h"
#include "settings/errors.h"

#include <QFile>
#include <memory>

namespace {

struct CdioDeleter {
    void operator()(CdIo_t *p) const { Cdio().cdio_destroy(p); }
};

QString Text(const cdtext_t *text, cdtext_field_t field, track_t track)
{
    // A field the disc lacks gives an empty string; present values are trimmed.
    const char *value = Cdio().cdtext_get_const(text, field, track);
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// libcdio hands CD-Text over as UTF-8, whatever character set the disc uses.
TDiscInfo DriveText(const QString &device)
{
    TDiscInfo info;
    std::unique_ptr<CdIo_t, CdioDeleter> cdio(Cdio().cdio_open(QFile::encodeName(device).constData(), DRIVER_DEVICE));
    if (!cdio)
        return info;
    const track_t first = Cdio().cdio_get_first_track_num(cdio.get());
    const track_t count = Cdio().cdio_get_num_tracks(cdio.get());
    const cdtext_t *text = Cdio().cdio_get_cdtext(cdio.get());
    // With no CD-Text or an unreadable track range, info stays empty, description included.
    if (!text || first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return info;
    info.album = Text(text, CDTEXT_FIELD_TITLE, 0);
    info.albumArtist = Text(text, CDTEXT_FIELD_PERFORMER, 0);
    info.genre = Text(text, CDTEXT_FIELD_GENRE, 0);
    // Tracks run from first to first+count-1, so first 1 and count 12 give tracks 1 to 12; track 0
    // above holds the album-wide fields.
    for (track_t t = first; t < first + count; ++t) {
        TTrackInfo track;
        track.title = Text(text, CDTEXT_FIELD_TITLE, t);
        track.artist = Text(text, CDTEXT_FIELD_PERFORMER, t);
        // A track with no performer takes the album performer.
        if (track.artist.isEmpty())
            track.artist = info.albumArtist;
        info.tracks.append(track);
    }
    info.description = QStringLiteral("CD-Text");
    return info;
}

} // namespace

TDiscInfo ReadDiscText(const QString &source, bool image)
{
    if (image) {
        TDiscModel disc;
        QString error;
        if (ReadDiscImage(source, &disc, &error))
            return DiscInfoFromCdText(disc);
        // Whoever opens the image for the rip says why it cannot be read.
        qCInfo(lcPlatform, "No CD-Text from %s: %s", qUtf8Printable(source), qUtf8Printable(error));
        return {};
    }
    // The Cdio() calls inside DriveText throw KError when libcdio cannot be bound.
    try {
        return DriveText(source);
    } catch (const KError &e) {
        // No libcdio: no text, as with a disc that has none.
        qCInfo(lcPlatform, "No CD-Text: %s", qUtf8Printable(e.message()));
        return {};
    }
}
