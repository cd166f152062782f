#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <QObject>
#include <QString>
#include <QFile>
#include <QTcpServer>

class QTcpSocket;

// A local stand-in for a web service: an HTTP server on 127.0.0.1 that the
// test starts and feeds, so that nothing a test does reaches the internet.
// It answers every GET with the answer set last and records the requests.
class StandInServer : public QObject {
public:
    StandInServer();

    // The address to give the program as the service's base address.
    QString address() const;
    // Answer with `status` and a JSON `body`.
    void answer(int status, const QByteArray &body);
    // Answer each GET with the file at its path below `folder` (binary), or
    // 404 when there is none: a service that serves files the test writes.
    void serveFolder(const QString &folder)
    {
        m_folder = folder;
        m_hang = false;
        m_endless = false;
    }
    // Take requests but never answer (a server that hangs).
    void hang() { m_hang = true; }
    // Answer each request `ms` after it came (a slow service).
    void delayAnswers(int ms) { m_delayMs = ms; }
    // How an answer without end comes.
    enum class Endless {
        Unsized,   // no length: it would end when the connection closes
        Chunked,   // chunk after chunk
        Announced, // a Content-Length far above any limit, then the bytes
    };
    // Answer 200 with `pattern` over and over, sent as fast as the client
    // takes it. It ends after kEndlessBound bytes, so a client that never
    // gives up gets an end (and its test a failure) rather than a hang.
    void answerEndlessly(Endless how, const QByteArray &pattern = "x");
    static constexpr qint64 kEndlessBound = 96LL * 1024 * 1024;
    // Of the last endless answer: bytes the connection took, and whether
    // the client closed it before the answer's bound was reached.
    qint64 streamed = 0;
    bool abandoned = false;

    // Stop listening: connections are refused from now on.
    void close() { m_server.close(); }

    struct Request {
        QByteArray path; // with the query
        QByteArray userAgent;
    };
    QList<Request> requests;

private:
    void serve();
    void stream(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    int m_status = 200;
    QByteArray m_body;
    bool m_hang = false;
    int m_delayMs = 0;
    QString m_folder;
    bool m_endless = false;
    Endless m_how = Endless::Unsized;
    QByteArray m_pattern;
};

// The MusicBrainz disc ID of an audio disc whose tracks start at `starts`
// and which ends at `leadout` (sectors), as the program computes it: what
// the stand-in is asked for.
QString AudioDiscId(const QList<int32_t> &starts, int32_t leadout);
