#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <QObject>
#include <QString>
#include <QFile>
#include <QTcpServer>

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
    void serveFolder(const QString &folder) { m_folder = folder; m_hang = false; }
    // Take requests but never answer (a server that hangs).
    void hang() { m_hang = true; }
    // Answer each request `ms` after it came (a slow service).
    void delayAnswers(int ms) { m_delayMs = ms; }
    // Stop listening: connections are refused from now on.
    void close() { m_server.close(); }

    struct Request {
        QByteArray path; // with the query
        QByteArray userAgent;
    };
    QList<Request> requests;

private:
    void serve();

    QTcpServer m_server;
    quint16 m_port = 0;
    int m_status = 200;
    QByteArray m_body;
    bool m_hang = false;
    int m_delayMs = 0;
    QString m_folder;
};

// The MusicBrainz disc ID of an audio disc whose tracks start at `starts`
// and which ends at `leadout` (sectors), as the program computes it: what
// the stand-in is asked for.
QString AudioDiscId(const QList<int32_t> &starts, int32_t leadout);
