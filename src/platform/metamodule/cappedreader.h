#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// Takes a network reply's body in pieces, up to a limit. A server may send
// an answer without end, or announce one of gigabytes: the reader gives up
// on it as soon as the announced length or the bytes taken pass the limit,
// and aborts the reply, so that memory never holds more than the limit and
// one piece. Qt's own buffer is held to one piece as well (the transfer
// waits while it is full).
class TCappedReader : public QObject {
public:
    // `reply` must still be running; the reader reads everything it brings.
    TCappedReader(QNetworkReply *reply, qint64 maxBytes);

    // Reads what is left when the reply has finished.
    void Drain() { ReadPieces(); }
    bool TooLarge() const { return m_tooLarge; }
    // Bytes of the body taken in: of an abandoned answer, those it had when
    // it was given up.
    qint64 Received() const { return m_received; }
    // The whole body; empty for an abandoned answer.
    QByteArray Body() const { return m_body; }

private:
    void CheckAnnouncedLength();
    void ReadPieces();
    void Abandon();

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    qint64 m_received = 0;
    QByteArray m_body;
    bool m_tooLarge = false;
};
