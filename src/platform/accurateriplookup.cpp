/*
 * Fetches a disc's AccurateRip database file over HTTP through the meta backend and turns the
 * reply into a look-up result. TAccurateRipLookup runs that fetch on a background thread. Each
 * failure becomes a Failed result with a message for the log. A 404, or a file that parses to no
 * pressings, counts as NotFound.
 */
#include "platform/accurateriplookup.h"

#include "platform/metabackend.h"

#include <QCoreApplication>

namespace {

TAccurateRipLookupResult Failed(const TAccurateRipDiscId &id, const QString &message)
{
    // The status stays at its default, Failed.
    TAccurateRipLookupResult r;
    r.id = id;
    r.message = message;
    return r;
}

} // namespace

TAccurateRipLookupResult FetchAccurateRip(const TAccurateRipDiscId &id, const QString &server, int timeoutMs,
                                          const std::atomic<bool> *cancel)
{
    IMetaBackend *backend = MetaBackend();
    if (!backend)
        return Failed(id, MetaBackendError());
    const QByteArray agent = "Kestrix/" + QCoreApplication::applicationVersion().toUtf8();
    const THttpReply reply =
        backend->HttpGet(AccurateRipUrl(server, id), agent, AccurateRipFileLimit(id.audioTracks), timeoutMs, cancel);
    if (reply.timedOut)
        return Failed(id, QStringLiteral("AccurateRip did not answer within %1 s.").arg((timeoutMs + 999) / 1000));
    if (reply.tooLarge)
        return Failed(id, QStringLiteral("AccurateRip sent an %1; it was abandoned.").arg(reply.error));
    TAccurateRipLookupResult result;
    result.id = id;
    // The service answers a disc nobody has submitted with "not found".
    if (reply.status == 404) {
        result.status = TAccurateRipLookupResult::Status::NotFound;
        return result;
    }
    if (reply.status == 0)
        return Failed(id, QStringLiteral("AccurateRip cannot be reached: %1").arg(reply.error));
    if (reply.status != 200)
        return Failed(id, QStringLiteral("AccurateRip answered with an error (%1).").arg(reply.status));
    QString error;
    if (!ParseAccurateRipFile(reply.body, &result.pressings, &error))
        return Failed(id, error);
    // A file that parses but holds no pressings counts the same as a 404.
    result.status = result.pressings.isEmpty() ? TAccurateRipLookupResult::Status::NotFound
                                               : TAccurateRipLookupResult::Status::Found;
    return result;
}

void TAccurateRipLookup::Start(const TAccurateRipDiscId &id, const QString &server, int timeoutMs)
{
    // The lambda runs on the worker thread. The closure it returns holds the result by value and
    // emits Finished on the owner's thread.
    m_call.Start([this, id, server, timeoutMs](const std::atomic<bool> &cancel) -> std::function<void()> {
        const TAccurateRipLookupResult result = FetchAccurateRip(id, server, timeoutMs, &cancel);
        return [this, result] { Q_EMIT Finished(result); };
    });
}
