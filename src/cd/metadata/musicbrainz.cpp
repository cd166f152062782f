/*
 * Builds the discid look-up address and turns its JSON answer into one TDiscInfo per medium that
 * fits the disc. ParseMusicBrainzReleases picks each release's media, first by disc ID and else by
 * track count, and passes each to ReleaseMedium. ReleaseMedium reads the release's names, year and
 * genre, then each track, falling back from track to recording and from track credit to album
 * credit. The small helpers read single JSON values; Str trims, and a missing key gives empty
 * text.
 */
#include "cd/metadata/musicbrainz.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A missing key or a non-string value gives an empty string.
QString Str(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString().trimmed(); }

// An artist credit as it is printed: each name followed by its join phrase
// ("Simon & Garfunkel", "A feat. B").
QString CreditName(const QJsonArray &credit)
{
    QString name;
    for (const QJsonValue &v : credit) {
        const QJsonObject part = v.toObject();
        // Join phrases are kept as the service sends them, spacing included; only the ends of the
        // whole name are trimmed.
        name += part.value(QLatin1String("name")).toString() + part.value(QLatin1String("joinphrase")).toString();
    }
    return name.trimmed();
}

// The first credited artist's identifier (the one taggers store).
QString CreditId(const QJsonArray &credit)
{
    return credit.isEmpty() ? QString()
                            : Str(credit.first().toObject().value(QLatin1String("artist")).toObject(), "id");
}

QString BestGenre(const QJsonArray &genres)
{
    QString best;
    // Starting at -1 lets the first genre win even with count 0. Because the comparison is strict,
    // ties keep the earlier genre. No genres gives empty.
    int votes = -1;
    for (const QJsonValue &v : genres) {
        const QJsonObject genre = v.toObject();
        const int count = genre.value(QLatin1String("count")).toInt();
        if (count > votes) {
            votes = count;
            best = Str(genre, "name");
        }
    }
    return best;
}

bool MediumHasDisc(const QJsonObject &medium, const QString &discId)
{
    // An empty disc ID, as for a table-of-contents answer, matches no medium, which sends the
    // caller to the track-count test.
    if (discId.isEmpty())
        return false;
    const QJsonArray discs = medium.value(QLatin1String("discs")).toArray();
    return std::any_of(discs.begin(), discs.end(),
                       [&](const QJsonValue &d) { return Str(d.toObject(), "id") == discId; });
}

TDiscInfo ReleaseMedium(const QJsonObject &release, const QJsonObject &medium, int mediumCount, const QString &discId)
{
    TDiscInfo info;
    info.album = Str(release, "title");
    const QJsonArray credit = release.value(QLatin1String("artist-credit")).toArray();
    info.albumArtist = CreditName(credit);
    info.albumArtistId = CreditId(credit);
    // Only the year part is kept: "1997-03-14" gives "1997".
    info.year = Str(release, "date").left(4);
    info.genre = BestGenre(release.value(QLatin1String("genres")).toArray());
    info.releaseId = Str(release, "id");
    info.discId = discId;
    for (const QJsonValue &v : medium.value(QLatin1String("tracks")).toArray()) {
        const QJsonObject track = v.toObject();
        const QJsonObject recording = track.value(QLatin1String("recording")).toObject();
        QJsonArray trackCredit = track.value(QLatin1String("artist-credit")).toArray();
        // A track without its own credit takes the recording's; with neither, it takes the album
        // artist and ID.
        if (trackCredit.isEmpty())
            trackCredit = recording.value(QLatin1String("artist-credit")).toArray();
        TTrackInfo t;
        t.title = Str(track, "title");
        if (t.title.isEmpty())
            t.title = Str(recording, "title");
        t.artist = trackCredit.isEmpty() ? info.albumArtist : CreditName(trackCredit);
        t.artistId = trackCredit.isEmpty() ? info.albumArtistId : CreditId(trackCredit);
        t.recordingId = Str(recording, "id");
        t.releaseTrackId = Str(track, "id");
        info.tracks.append(t);
    }
    QStringList details;
    // The description shows the full date, not just the year.
    for (const char *key : {"date", "country"}) {
        if (!Str(release, key).isEmpty())
            details.append(Str(release, key));
    }
    if (!Str(medium, "format").isEmpty())
        details.append(Str(medium, "format"));
    // mediumCount counts every medium of the release, not only the fitting ones. A release with
    // one CD therefore gets no "disc n of m".
    if (mediumCount > 1)
        details.append(
            QStringLiteral("disc %1 of %2").arg(medium.value(QLatin1String("position")).toInt()).arg(mediumCount));
    // "Album - Artist (1997-03-14, GB, CD, disc 2 of 2)". It is just the album when no artist is
    // credited.
    info.description = info.albumArtist.isEmpty() ? info.album : info.album + QStringLiteral(" - ") + info.albumArtist;
    if (!details.isEmpty())
        info.description += QStringLiteral(" (%1)").arg(details.join(QStringLiteral(", ")));
    return info;
}

} // namespace

QString MusicBrainzLookupUrl(const QString &server, const QString &discId, const QString &toc)
{
    QString base = server.trimmed();
    // Every trailing slash goes, so the path never gets "//".
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrlQuery query;
    // Without a table of contents, the look-up is by disc ID alone.
    if (!toc.isEmpty())
        query.addQueryItem(QStringLiteral("toc"), toc);
    query.addQueryItem(QStringLiteral("cdstubs"), QStringLiteral("no"));
    query.addQueryItem(QStringLiteral("inc"), QStringLiteral("artist-credits+recordings+genres"));
    query.addQueryItem(QStringLiteral("fmt"), QStringLiteral("json"));
    // The disc ID is percent-encoded so that it stays one path segment.
    return base + QStringLiteral("/ws/2/discid/") + QString::fromLatin1(QUrl::toPercentEncoding(discId)) + u'?'
           + query.toString(QUrl::FullyEncoded);
}

bool ParseMusicBrainzReleases(const QByteArray &json, const QString &discId, int trackCount,
                              QList<TDiscInfo> *releases, QString *error)
{
    // Cleared first, so a failed parse leaves no releases behind.
    releases->clear();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A JSON array counts as a bad answer, just as unparsable text does.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("MusicBrainz sent an answer that is not JSON (%1).").arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    // An answer carrying "error" passes the service's own message on.
    if (!root.contains(QLatin1String("releases"))) {
        if (error)
            *error = root.contains(QLatin1String("error"))
                         ? QStringLiteral("MusicBrainz answered: %1").arg(Str(root, "error"))
                         : QStringLiteral("MusicBrainz sent an answer without releases.");
        return false;
    }
    // A release with no fitting medium adds no entry, and one with several fitting media adds one
    // entry for each.
    for (const QJsonValue &r : root.value(QLatin1String("releases")).toArray()) {
        const QJsonObject release = r.toObject();
        const QJsonArray media = release.value(QLatin1String("media")).toArray();
        QList<QJsonObject> fitting;
        for (const QJsonValue &m : media) {
            if (MediumHasDisc(m.toObject(), discId))
                fitting.append(m.toObject());
        }
        if (fitting.isEmpty()) {
            for (const QJsonValue &m : media) {
                // Either the declared track-count or the number of listed tracks may match: a
                // 12-track disc fits a medium with track-count 12.
                if (m.toObject().value(QLatin1String("track-count")).toInt() == trackCount
                    || m.toObject().value(QLatin1String("tracks")).toArray().size() == trackCount)
                    fitting.append(m.toObject());
            }
        }
        for (const QJsonObject &medium : fitting)
            releases->append(ReleaseMedium(release, medium, static_cast<int>(media.size()), discId));
    }
    // True even when no release fits; the list is then empty.
    return true;
}
