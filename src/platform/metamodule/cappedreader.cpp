#include "platform/metamodule/cappedreader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

#include <algorithm>

namespace {

// What is read at a time, and what Qt may hold before it is read.
constexpr qint64 kPieceBytes = 64 * 1024;

} // namespace

TCappedReader::TCappedReader(QNetworkReply *reply, qint64 maxBytes) : m_reply(reply), m_maxBytes(maxBytes)
{
    m_reply->setReadBufferSize(kPieceBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &TCappedReader::CheckAnnouncedLength);
    connect(m_reply, &QNetworkReply::readyRead, this, &TCappedReader::ReadPieces);
}

void TCappedReader::CheckAnnouncedLength()
{
    // A redirect's own length says nothing of the answer that follows it.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return;
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_maxBytes)
        Abandon();
}

void TCappedReader::ReadPieces()
{
    while (!m_tooLarge && m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(std::min(m_reply->bytesAvailable(), kPieceBytes));
        if (piece.isEmpty())
            return;
        m_received += piece.size();
        if (m_received > m_maxBytes) {
            Abandon();
            return;
        }
        m_body += piece;
    }
}

void TCappedReader::Abandon()
{
    m_tooLarge = true;
    m_body = QByteArray();
    // Closes the connection: the server stops sending, nothing more is read.
    m_reply->abort();
}
