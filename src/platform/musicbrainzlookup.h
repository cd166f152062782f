#pragma once

#include "cd/metadata/discinfo.h"
#include "platform/backgroundcall.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>

// What a look-up of a disc at MusicBrainz came to.
struct TLookupResult {
    enum class Status { Found, NotFound, Failed };
    Status status = Status::Failed;
    QList<TDiscInfo> releases;
    QString discId;
    QString message; // a line for the status bar
};

// Looks a disc up at the MusicBrainz web service by its disc ID, on a thread
// of its own: the window never waits for the network, and a server that does
// not answer ends the look-up after the timeout. Finished arrives on the
// thread that started the look-up. A look-up started while another runs
// replaces it; the earlier one's result is dropped.
class TMusicBrainzLookup : public QObject {
    Q_OBJECT
public:
    explicit TMusicBrainzLookup(QObject *parent = nullptr) : QObject(parent), m_call(this) {}

    // `server` is the service's base address ("https://musicbrainz.org").
    void Start(const TDiscToc &toc, const QString &server, int timeoutMs);
    // Drops the running look-up, if any: no Finished for it.
    void Cancel() { m_call.Cancel(); }
    bool Running() const { return m_call.Running(); }

Q_SIGNALS:
    void Finished(const TLookupResult &result);

private:
    TBackgroundCall m_call;
};

// The largest answer taken from the service: a disc that many releases
// share comes to some hundred kilobytes.
inline constexpr qint64 kMusicBrainzAnswerLimit = 4 * 1024 * 1024;

// The look-up itself, on the calling thread: disc ID, request, answer.
TLookupResult LookUpDisc(const TDiscToc &toc, const QString &server, int timeoutMs,
                         const std::atomic<bool> *cancel = nullptr);
