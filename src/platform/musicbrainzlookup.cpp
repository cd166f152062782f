/*
 * Looks a disc up at MusicBrainz. LookUpDisc computes the disc ID and TOC string from the table of
 * contents, fetches the answer through the tag module's HTTP call, and turns the reply's status
 * and the parsed releases into a TLookupResult with a status-bar message.
 * TMusicBrainzLookup::Start runs LookUpDisc through its background call and passes that call's
 * cancel flag down to the request. The call returns a closure that emits Finished with the result.
 */
#include "platform/musicbrainzlookup.h"

#include "cd/metadata/musicbrainz.h"
#include "platform/discid.h"
#include "platform/metabackend.h"

#include <QCoreApplication>

namespace {

// The service asks every program to say who it is.
QByteArray UserAgent()
{
    return "Kestrix/" + QCoreApplication::applicationVersion().toUtf8() + " ( desktop audio ripper )";
}

// Builds a result with status Failed and the given message; its disc ID and release list stay
// empty.
TLookupResult Failed(const QString &message)
{
    TLookupResult r;
    r.status = TLookupResult::Status::Failed;
    r.message = message;
    return r;
}

} // namespace

TLookupResult LookUpDisc(const TDiscToc &toc, const QString &server, int timeoutMs, const std::atomic<bool> *cancel)
{
    QString id;
    QString tocString;
    QString error;
    if (!ComputeDiscId(toc, &id, &tocString, &error))
        return Failed(QStringLiteral("No disc ID for MusicBrainz: %1").arg(error));
    IMetaBackend *backend = MetaBackend();
    if (!backend)
        return Failed(MetaBackendError());
    const THttpReply reply = backend->HttpGet(MusicBrainzLookupUrl(server, id, tocString), UserAgent(),
                                              kMusicBrainzAnswerLimit, timeoutMs, cancel);
    // Only the NotFound and Found results returned below carry the disc ID, because each Failed
    // return builds a fresh result.
    TLookupResult result;
    result.discId = id;
    if (reply.timedOut) {
        // Rounds the timeout up to whole seconds, so 1500 ms reads as 2 seconds and 1000 ms reads
        // as 1 second.
        const int seconds = (timeoutMs + 999) / 1000;
        return Failed(seconds == 1 ? QStringLiteral("MusicBrainz did not answer within 1 second.")
                                   : QStringLiteral("MusicBrainz did not answer within %1 seconds.").arg(seconds));
    }
    if (reply.tooLarge)
        return Failed(QStringLiteral("MusicBrainz sent an %1; it was abandoned.").arg(reply.error));
    // A 404 is checked before status 0 and other codes: the service answered but has no such disc,
    // so the result is NotFound, not Failed.
    if (reply.status == 404) {
        result.status = TLookupResult::Status::NotFound;
        result.message = QStringLiteral("MusicBrainz does not know this disc.");
        return result;
    }
    // Status 0 is taken as no HTTP answer at all, and reply.error holds the reason.
    if (reply.status == 0)
        return Failed(QStringLiteral("MusicBrainz cannot be reached: %1").arg(reply.error));
    if (reply.status != 200)
        return Failed(QStringLiteral("MusicBrainz answered with an error (%1).").arg(reply.status));
    const int tracks = static_cast<int>(toc.starts.size());
    if (!ParseMusicBrainzReleases(reply.body, id, tracks, &result.releases, &error))
        return Failed(error);
    // An answer of 200 that yields no release is reported the same way as a 404.
    if (result.releases.isEmpty()) {
        result.status = TLookupResult::Status::NotFound;
        result.message = QStringLiteral("MusicBrainz does not know this disc.");
    } else if (result.releases.size() == 1) {
        result.status = TLookupResult::Status::Found;
        result.message = QStringLiteral("Track names from MusicBrainz.");
    } else {
        result.status = TLookupResult::Status::Found;
        result.message = QStringLiteral("MusicBrainz knows %1 releases of this disc: choose one above the track list.")
                             .arg(result.releases.size());
    }
    return result;
}

void TMusicBrainzLookup::Start(const TDiscToc &toc, const QString &server, int timeoutMs)
{
    // toc and server are captured by value because the worker runs after Start has returned. The
    // worker returns a second closure, so Finished is emitted wherever TBackgroundCall runs that
    // closure, not on the worker.
    m_call.Start([this, toc, server, timeoutMs](const std::atomic<bool> &cancel) -> std::function<void()> {
        const TLookupResult result = LookUpDisc(toc, server, timeoutMs, &cancel);
        return [this, result] { Q_EMIT Finished(result); };
    });
}
