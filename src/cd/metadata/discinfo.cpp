/*
 * Turns a disc's table of contents and CD-Text into the names and identifiers the ripper uses, and
 * from those derives each track's tags, naming fields and destination path. MusicBrainzToc drops
 * trailing data tracks and shifts sectors by the lead-in. DiscInfoFromCdText fills a TDiscInfo
 * that TrackTagsFor reads by track number. NamingFieldsFor goes through TrackTagsFor, and
 * TrackDestinations hands its fields to TrackFileStem and then UniqueFileNames.
 */
#include "cd/metadata/discinfo.h"

#include "cd/disc/discmodel.h"

#include <algorithm>

namespace {

// The lead-in before sector 0, which disc IDs count.
constexpr int kLeadIn = 150;
// The gap between the audio session and the data session of an enhanced CD.
constexpr int kSessionGap = 11400;

} // namespace

bool TDiscInfo::hasTitles() const
{
    return std::any_of(tracks.begin(), tracks.end(), [](const TTrackInfo &t) { return !t.title.trimmed().isEmpty(); });
}

bool MusicBrainzToc(const TDiscToc &toc, int *first, int *last, QList<int> *offsets)
{
    // Only tracks present in both lists count, so a starts list longer than audio is never read
    // past audio's end.
    const int count = static_cast<int>(std::min(toc.starts.size(), toc.audio.size()));
    int lastAudio = count;
    // Steps back over data tracks at the end: audio, audio, data gives lastAudio 2.
    while (lastAudio > 0 && !toc.audio.at(lastAudio - 1))
        --lastAudio;
    if (lastAudio == 0)
        return false;
    int32_t leadout = toc.leadout;
    // A data track after the audio puts the audio lead-out one session gap before it: a data track
    // at 200000 gives 188600, offset 188750.
    if (lastAudio < count)
        leadout = toc.starts.at(lastAudio) - kSessionGap;
    offsets->clear();
    offsets->append(leadout + kLeadIn);
    for (int i = 0; i < lastAudio; ++i)
        offsets->append(toc.starts.at(i) + kLeadIn);
    *first = 1;
    *last = lastAudio;
    return true;
}

TDiscInfo DiscInfoFromCdText(const TDiscModel &disc)
{
    TDiscInfo info;
    info.album = disc.text.title.trimmed();
    info.albumArtist = disc.text.performer.trimmed();
    info.year = disc.rem.value(QStringLiteral("DATE")).trimmed();
    info.genre = disc.rem.value(QStringLiteral("GENRE")).trimmed();
    // One entry per disc track in disc order, so track n lands at index n - 1.
    for (const TDiscTrack &t : disc.tracks) {
        TTrackInfo track;
        track.title = t.text.title.trimmed();
        track.artist = t.text.performer.trimmed().isEmpty() ? info.albumArtist : t.text.performer.trimmed();
        info.tracks.append(track);
    }
    info.description = QStringLiteral("CD-Text");
    return info;
}

TTrackTags TrackTagsFor(const TDiscInfo &info, int track, int total)
{
    // A track number outside the list (0, or past the last) yields an empty TTrackInfo, so only
    // the disc-wide fields are filled.
    const TTrackInfo t = info.tracks.value(track - 1);
    TTrackTags tags;
    tags.title = t.title;
    tags.artist = t.artist;
    tags.album = info.album;
    tags.albumArtist = info.albumArtist;
    tags.year = info.year;
    tags.genre = info.genre;
    tags.track = track;
    tags.trackTotal = total;
    tags.releaseId = info.releaseId;
    tags.recordingId = t.recordingId;
    tags.releaseTrackId = t.releaseTrackId;
    tags.artistId = t.artistId;
    tags.albumArtistId = info.albumArtistId;
    tags.discId = info.discId;
    return tags;
}

TNamingFields NamingFieldsFor(const TDiscInfo &info, int track)
{
    // Total 0 because naming fields carry no track total.
    const TTrackTags t = TrackTagsFor(info, track, 0);
    return {track, t.title, t.artist, t.album, t.albumArtist, t.year, t.genre};
}

QStringList TrackDestinations(const QString &folder, const QString &pattern, const TDiscInfo &info, int count,
                              const QString &extension)
{
    QString base = folder;
    // Trailing slashes go, but a lone "/" stays: "/music//" becomes "/music".
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    QStringList names;
    for (int track = 1; track <= count; ++track) {
        const QString stem = TrackFileStem(pattern, NamingFieldsFor(info, track));
        // Root gets no second slash: "/" plus "a/01 - x" gives "/a/01 - x.mp3".
        names.append((base == u"/" ? base : base + u'/') + stem + extension);
    }
    return UniqueFileNames(names);
}
