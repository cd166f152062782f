// Track names from MusicBrainz: the disc ID libdiscid computes, the request
// sent to a local stand-in of the web service, and what each kind of answer
// (or none) comes to. Nothing here reaches the internet.
#include "cd/metadata/musicbrainz.h"
#include "platform/discid.h"
#include "platform/musicbrainzlookup.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The disc ID as the service defines it, computed here on its own: SHA-1 of
// the first and last track numbers and 100 lead-out and track offsets in
// upper-case hexadecimal, in base64 with "._-" for "+/=".
QString ExpectedDiscId(int first, int last, const QList<int> &offsets)
{
    QByteArray text =
        QByteArray::number(first, 16).rightJustified(2, '0') + QByteArray::number(last, 16).rightJustified(2, '0');
    for (int i = 0; i < 100; ++i)
        text += QByteArray::number(offsets.value(i), 16).rightJustified(8, '0');
    QByteArray id = QCryptographicHash::hash(text.toUpper(), QCryptographicHash::Sha1).toBase64();
    id.replace('+', '.').replace('/', '_').replace('=', '-');
    return QString::fromLatin1(id);
}

TDiscToc Toc(const QList<int32_t> &starts, int32_t leadout, const QList<bool> &audio = {})
{
    TDiscToc toc;
    toc.starts = starts;
    toc.audio = audio.isEmpty() ? QList<bool>(starts.size(), true) : audio;
    toc.leadout = leadout;
    return toc;
}

QByteArray Track(const char *id, int position, const char *title, const char *artist = nullptr)
{
    QByteArray credit = artist ? QByteArray(R"(, "artist-credit": [{"name": ")") + artist
                                     + R"(", "joinphrase": "", "artist": {"id": "art-)" + artist + R"("}}])"
                               : QByteArray();
    return QByteArray(R"({"id": ")") + id + R"(", "position": )" + QByteArray::number(position) + R"(, "title": ")"
           + title + R"(", "recording": {"id": "rec-)" + id + R"(", "title": ")" + title + "\"}" + credit + "}";
}

// A release with one medium per list of tracks; `discMedium` lists the disc ID.
QByteArray Release(const char *id, const char *title, const char *date, const QList<QByteArray> &media, int discMedium,
                   const QString &discId)
{
    QByteArray json = QByteArray(R"({"id": ")") + id + R"(", "title": ")" + title + R"(", "date": ")" + date
                      + R"(", "country": "GB", "genres": [{"name": "pop", "count": 1}, {"name": "rock", "count": 4}],)"
                      + R"( "artist-credit": [{"name": "Simon", "joinphrase": " & ", "artist": {"id": "art-simon"}},)"
                      + R"( {"name": "Garfunkel", "joinphrase": "", "artist": {"id": "art-garfunkel"}}], "media": [)";
    for (int m = 0; m < media.size(); ++m) {
        if (m)
            json += ',';
        json += R"({"position": )" + QByteArray::number(m + 1) + R"(, "format": "CD", "track-count": )"
                + QByteArray::number(media.at(m).count("\"recording\"")) + R"(, "discs": [)";
        if (m == discMedium)
            json += R"({"id": ")" + discId.toLatin1() + "\"}";
        json += R"(], "tracks": [)" + media.at(m) + "]}";
    }
    return json + "]}";
}

QByteArray ThreeTracks(const char *prefix)
{
    const QByteArray p(prefix);
    return Track(p + "1", 1, "One") + ',' + Track(p + "2", 2, "Two", "Guest") + ',' + Track(p + "3", 3, "Three");
}

// Runs a look-up against `server` and waits for its result.
TLookupResult Look(const TDiscToc &toc, const QString &server, int timeoutMs = 5000)
{
    TMusicBrainzLookup lookup;
    TLookupResult result;
    bool finished = false;
    QObject::connect(&lookup, &TMusicBrainzLookup::Finished, &lookup, [&](const TLookupResult &r) {
        result = r;
        finished = true;
    });
    lookup.Start(toc, server, timeoutMs);
    EXPECT_TRUE(waitFor([&] { return finished; }, timeoutMs + 5000));
    return result;
}

} // namespace

TEST(MusicBrainz, DiscIdFromTheTableOfContents)
{
    // An audio CD: offsets count the 150 sectors of the lead-in.
    const TDiscToc audio = Toc({0, 15213, 32164, 46442, 63264, 80339}, 95312);
    int first = 0;
    int last = 0;
    QList<int> offsets;
    ASSERT_TRUE(MusicBrainzToc(audio, &first, &last, &offsets));
    EXPECT_EQ(offsets, (QList<int>{95462, 150, 15363, 32314, 46592, 63414, 80489}));
    QString id;
    QString toc;
    QString error;
    ASSERT_TRUE(ComputeDiscId(audio, &id, &toc, &error)) << error.toStdString();
    EXPECT_EQ(id, ExpectedDiscId(1, 6, offsets));
    EXPECT_EQ(id, QStringLiteral("49HHV7Eb8UKF3aQiNmu1GR8vKTY-"));
    EXPECT_EQ(toc, QStringLiteral("1 6 95462 150 15363 32314 46592 63414 80489"));

    // An enhanced CD: its data track is no part of the ID, and the audio
    // session ends 11400 sectors before it.
    const TDiscToc enhanced = Toc({0, 20000, 50000}, 90000, {true, true, false});
    ASSERT_TRUE(MusicBrainzToc(enhanced, &first, &last, &offsets));
    EXPECT_EQ(last, 2);
    EXPECT_EQ(offsets, (QList<int>{50000 - 11400 + 150, 150, 20150}));
    ASSERT_TRUE(ComputeDiscId(enhanced, &id, &toc, &error));
    EXPECT_EQ(id, ExpectedDiscId(1, 2, offsets));
    // No audio, no ID.
    EXPECT_FALSE(ComputeDiscId(Toc({0}, 1000, {false}), &id, &toc, &error));
}

TEST(MusicBrainz, OneReleaseGivesItsNamesAndIdentifiers)
{
    const TDiscToc toc = Toc({0, 10000, 20000}, 30000);
    QString id;
    QString tocText;
    ASSERT_TRUE(ComputeDiscId(toc, &id, &tocText, nullptr));
    StandInServer server;
    server.answer(200, R"({"id": ")" + id.toLatin1() + R"(", "releases": [)"
                           + Release("rel-1", "Bookends", "1968-04-03", {ThreeTracks("t")}, 0, id) + "]}");
    const TLookupResult r = Look(toc, server.address() + QStringLiteral("/"));
    ASSERT_EQ(r.status, TLookupResult::Status::Found) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Track names from MusicBrainz."));
    ASSERT_EQ(r.releases.size(), 1);
    const TDiscInfo &info = r.releases.first();
    EXPECT_EQ(info.album, QStringLiteral("Bookends"));
    EXPECT_EQ(info.albumArtist, QStringLiteral("Simon & Garfunkel"));
    EXPECT_EQ(info.albumArtistId, QStringLiteral("art-simon"));
    EXPECT_EQ(info.year, QStringLiteral("1968"));
    EXPECT_EQ(info.genre, QStringLiteral("rock"));
    EXPECT_EQ(info.releaseId, QStringLiteral("rel-1"));
    EXPECT_EQ(info.discId, id);
    ASSERT_EQ(info.tracks.size(), 3);
    EXPECT_EQ(info.tracks.at(0).title, QStringLiteral("One"));
    EXPECT_EQ(info.tracks.at(0).artist, QStringLiteral("Simon & Garfunkel"));
    EXPECT_EQ(info.tracks.at(1).artist, QStringLiteral("Guest"));
    EXPECT_EQ(info.tracks.at(1).artistId, QStringLiteral("art-Guest"));
    EXPECT_EQ(info.tracks.at(1).recordingId, QStringLiteral("rec-t2"));
    EXPECT_EQ(info.tracks.at(1).releaseTrackId, QStringLiteral("t2"));
    // The request: the disc ID in the path, the table of contents for
    // releases that lack the ID, JSON, and a program that says who it is.
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray path = server.requests.first().path;
    EXPECT_TRUE(path.startsWith("/ws/2/discid/" + id.toLatin1() + '?')) << path.toStdString();
    const QUrlQuery query(QString::fromLatin1(path.mid(path.indexOf('?') + 1)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("toc"), QUrl::FullyDecoded), tocText);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("fmt")), QStringLiteral("json"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cdstubs")), QStringLiteral("no"));
    EXPECT_TRUE(server.requests.first().userAgent.startsWith("Kestrix/"))
        << server.requests.first().userAgent.toStdString();
}

TEST(MusicBrainz, SeveralReleasesAreEachOffered)
{
    const TDiscToc toc = Toc({0, 10000, 20000}, 30000);
    QString id;
    ASSERT_TRUE(ComputeDiscId(toc, &id, nullptr, nullptr));
    StandInServer server;
    // A single album, and a box of two discs whose second is this one; a
    // release of another track count is no match.
    server.answer(200, R"({"releases": [)" + Release("rel-a", "Album", "1970", {ThreeTracks("a")}, 0, id) + ','
                           + Release("rel-b", "Box", "2001-05", {ThreeTracks("b1"), ThreeTracks("b2")}, 1, id) + ','
                           + Release("rel-c", "Other", "1999", {Track("c1", 1, "Only")}, -1, id) + "]}");
    const TLookupResult r = Look(toc, server.address());
    ASSERT_EQ(r.status, TLookupResult::Status::Found) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("MusicBrainz knows 2 releases of this disc: choose one above the track list."));
    ASSERT_EQ(r.releases.size(), 2);
    EXPECT_EQ(r.releases.at(0).description, QStringLiteral("Album - Simon & Garfunkel (1970, GB, CD)"));
    EXPECT_EQ(r.releases.at(1).description, QStringLiteral("Box - Simon & Garfunkel (2001-05, GB, CD, disc 2 of 2)"));
    EXPECT_EQ(r.releases.at(1).tracks.at(0).releaseTrackId, QStringLiteral("b21"));
}

TEST(MusicBrainz, NoReleaseNoServerAndASlowServerEachEndWithAMessage)
{
    const TDiscToc toc = Toc({0, 10000}, 20000);
    StandInServer server;
    server.answer(
        404, R"({"error": "Not Found", "help": "For usage, please see: https://musicbrainz.org/development/mmd"})");
    TLookupResult r = Look(toc, server.address());
    EXPECT_EQ(r.status, TLookupResult::Status::NotFound);
    EXPECT_EQ(r.message, QStringLiteral("MusicBrainz does not know this disc."));

    server.answer(503, "<html>busy</html>");
    r = Look(toc, server.address());
    EXPECT_EQ(r.status, TLookupResult::Status::Failed);
    EXPECT_EQ(r.message, QStringLiteral("MusicBrainz answered with an error (503)."));

    server.answer(200, "not json");
    r = Look(toc, server.address());
    EXPECT_EQ(r.status, TLookupResult::Status::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("MusicBrainz sent an answer that is not JSON")))
        << r.message.toStdString();

    // A slow server: the look-up ends after its timeout, and the window
    // goes on meanwhile (the start returns at once, timers keep firing).
    server.hang();
    TMusicBrainzLookup lookup;
    bool finished = false;
    QObject::connect(&lookup, &TMusicBrainzLookup::Finished, &lookup, [&](const TLookupResult &result) {
        r = result;
        finished = true;
    });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    lookup.Start(toc, server.address(), 1000);
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_TRUE(lookup.Running());
    ASSERT_TRUE(waitFor([&] { return finished; }, 10000));
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(r.status, TLookupResult::Status::Failed);
    EXPECT_EQ(r.message, QStringLiteral("MusicBrainz did not answer within 1 second."));

    // No server at all.
    const QString gone = server.address();
    server.close();
    r = Look(toc, gone);
    EXPECT_EQ(r.status, TLookupResult::Status::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("MusicBrainz cannot be reached: "))) << r.message.toStdString();

    // A look-up dropped before it ends reports nothing, and going away
    // mid-look-up does not wait for the server.
    server.hang();
    StandInServer slow;
    slow.hang();
    finished = false;
    lookup.Start(toc, slow.address(), 5000);
    clock.restart();
    lookup.Cancel();
    EXPECT_LT(clock.elapsed(), 1000);
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(finished);
    auto *dropped = new TMusicBrainzLookup;
    dropped->Start(toc, slow.address(), 5000);
    clock.restart();
    delete dropped;
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(MusicBrainz, AnAnswerWithoutEndIsAbandonedAtItsLimit)
{
    const TDiscToc toc = Toc({0, 10000}, 20000);
    StandInServer server;
    // Blanks are JSON: an answer that never ends, not one that is wrong.
    for (const auto how : {StandInServer::Endless::Unsized, StandInServer::Endless::Announced}) {
        server.answerEndlessly(how, " ");
        const TLookupResult r = Look(toc, server.address(), 30000);
        EXPECT_EQ(r.status, TLookupResult::Status::Failed);
        EXPECT_EQ(r.message, QStringLiteral("MusicBrainz sent an answer too large (over 4 MB); it was abandoned."));
        // The look-up closed the connection long before the answer's end.
        EXPECT_TRUE(waitFor([&] { return server.abandoned; }, 5000));
        EXPECT_LT(server.streamed, StandInServer::kEndlessBound);
    }
}
