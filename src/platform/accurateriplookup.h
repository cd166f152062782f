#pragma once

#include "cd/accuraterip.h"
#include "platform/backgroundcall.h"

#include <QObject>
#include <QString>
#include <atomic>

// What a look-up of a disc in the AccurateRip database came to.
struct TAccurateRipLookupResult {
    enum class Status { Found, NotFound, Failed };
    Status status = Status::Failed;
    TAccurateRipDiscId id;
    QList<TAccurateRipPressing> pressings;
    QString message; // why it failed, for the log
};

// Fetches the disc's database file from the service at `server` on the
// calling thread; a server that does not answer ends it after `timeoutMs`.
TAccurateRipLookupResult FetchAccurateRip(const TAccurateRipDiscId &id, const QString &server, int timeoutMs,
                                          const std::atomic<bool> *cancel = nullptr);

// The same on a thread of its own: Finished arrives on the thread that
// started it. A look-up started while another runs replaces it.
class TAccurateRipLookup : public QObject {
    Q_OBJECT
public:
    explicit TAccurateRipLookup(QObject *parent = nullptr) : QObject(parent), m_call(this) {}

    void Start(const TAccurateRipDiscId &id, const QString &server, int timeoutMs);
    void Cancel() { m_call.Cancel(); }
    bool Running() const { return m_call.Running(); }

Q_SIGNALS:
    void Finished(const TAccurateRipLookupResult &result);

private:
    TBackgroundCall m_call;
};
