#pragma once

#include "cd/metadata/tracktags.h"

#include <QByteArray>
#include <QString>
#include <atomic>

// Tags and web look-ups live in a module of their own (libkestrix_meta.so
// beside the program), loaded the first time one is needed: TagLib and Qt's
// network library with what it pulls in (Kerberos, proxy discovery) would
// otherwise be loaded on every start. The interface is plain so that the
// module needs nothing from the program but this header.

// What an HTTP GET came to.
struct THttpReply {
    int status = 0;      // the HTTP status; 0 when no answer came
    QByteArray body;
    QString error;       // why no answer came (or the server's reason)
    bool timedOut = false;
    bool tooLarge = false; // the answer passed its limit and was abandoned
    qint64 received = 0;   // bytes of the body taken in
};

// "answer too large (over 4 MB)": why an answer over `maxBytes` was given up.
inline QString AnswerTooLarge(qint64 maxBytes)
{
    constexpr qint64 kKilo = 1024;
    QString size;
    if (maxBytes >= kKilo * kKilo)
        size = QStringLiteral("%1 MB").arg(double(maxBytes) / double(kKilo * kKilo), 0, 'g', 3);
    else if (maxBytes >= kKilo)
        size = QStringLiteral("%1 KB").arg((maxBytes + kKilo - 1) / kKilo);
    else
        size = QStringLiteral("%1 bytes").arg(maxBytes);
    return QStringLiteral("answer too large (over %1)").arg(size);
}

class IMetaBackend {
public:
    virtual ~IMetaBackend() = default;

    // Replaces the tags of `fileName` (an MP3, WAV or AIFF as `format`
    // says, whatever its name) with `tags`: ID3v2.4 for MP3 and AIFF, a LIST
    // INFO chunk and an ID3v2.4 chunk for WAV (INFO has no room for album
    // artist or identifiers). Empty fields are left out.
    virtual bool WriteTags(const QString &fileName, TTagFormat format, const TTrackTags &tags, QString *error) = 0;
    // Reads the tags of an MP3, WAV or AIFF file, known by its content.
    virtual bool ReadTags(const QString &fileName, TTrackTags *tags, QString *error) = 0;
    // Gives `to` every tag `from` has (both MP3, WAV or AIFF, known by their
    // content). A source without tags leaves `to` as it is.
    virtual bool CopyTags(const QString &from, const QString &to, QString *error) = 0;

    // GETs `url` on the calling thread, which it blocks for at most
    // `timeoutMs`: call it from a worker thread. Setting `cancel` ends it
    // within a twentieth of a second. An answer longer than `maxBytes`
    // (announced or sent) is abandoned as it passes the limit: tooLarge, no
    // body. Every caller names the largest answer its service can give.
    virtual THttpReply HttpGet(const QString &url, const QByteArray &userAgent, qint64 maxBytes, int timeoutMs,
                               const std::atomic<bool> *cancel) = 0;
};

inline constexpr const char *kMetaModuleName = "libkestrix_meta.so";
inline constexpr const char *kMetaModuleEntry = "kestrix_meta_backend";

// Loads the module from the program's folder on first use; null when it is
// missing or unusable.
IMetaBackend *MetaBackend();
// Why MetaBackend() is null, for messages.
QString MetaBackendError();
