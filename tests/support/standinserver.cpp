/*
 * Serves HTTP on the loopback interface. serve() collects each request's head and records its path
 * and user agent in requests. It then replies as the mode set last asks: a fixed status and body,
 * a file under a folder, no answer, or an endless stream from stream(). State kept per connection
 * lives on the heap and is freed when its socket is destroyed.
 */
#include "standinserver.h"

#include "platform/discid.h"

#include <QTcpSocket>
#include <QTimer>

StandInServer::StandInServer()
{
    // With no port given, the system picks a free one, which is read back for address().
    m_server.listen(QHostAddress::LocalHost);
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, &StandInServer::serve);
}

QString StandInServer::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void StandInServer::answer(int status, const QByteArray &body)
{
    m_status = status;
    m_body = body;
    // Clearing the other modes lets this call override an earlier hang(), serveFolder() or endless
    // answer; the delay set by delayAnswers() stays.
    m_hang = false;
    m_endless = false;
    m_folder.clear();
}

void StandInServer::answerEndlessly(Endless how, const QByteArray &pattern)
{
    answer(200, QByteArray());
    m_endless = true;
    m_how = how;
    m_pattern = pattern;
    streamed = 0;
    abandoned = false;
}

void StandInServer::stream(QTcpSocket *socket)
{
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    if (m_how == Endless::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    if (m_how == Endless::Announced)
        head += "Content-Length: " + QByteArray::number(1000LL * 1000 * 1000 * 1000) + "\r\n";
    socket->write(head + "\r\n");
    // With the pattern "x" a piece is 65536 bytes; a 3-byte pattern repeats 21845 times, giving
    // 65535 bytes.
    QByteArray piece = m_pattern.repeated(int(kPiece / m_pattern.size()));
    if (m_how == Endless::Chunked)
        piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    // These are shared by the lambdas below, which outlive this call; the socket's destruction
    // frees them.
    auto *queued = new qint64(0);
    auto *ended = new bool(false);
    connect(socket, &QObject::destroyed, socket, [queued, ended] {
        delete queued;
        delete ended;
    });
    // Another piece whenever the last ones have left: the answer is only
    // ever as far ahead as the connection lets it be.
    const auto pump = [this, socket, piece, queued, ended] {
        // At most about two pieces wait in the socket's buffer, and each bytesWritten signal runs
        // pump again to top it up.
        while (!*ended && socket->bytesToWrite() < 2 * kPiece) {
            // The bound is 1536 pieces of 65536 bytes; a chunked body then gets its closing chunk
            // of size zero.
            if (*queued >= kEndlessBound) {
                *ended = true;
                if (m_how == Endless::Chunked)
                    socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            socket->write(piece);
            *queued += piece.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, pump](qint64 bytes) {
        streamed += bytes;
        pump();
    });
    connect(socket, &QTcpSocket::disconnected, socket, [this, ended] {
        // After the server ends the answer itself, ended is true, so only a close by the client
        // before the bound counts as abandoned.
        if (!*ended)
            abandoned = true;
    });
    pump();
}

void StandInServer::serve()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto *received = new QByteArray;
        connect(socket, &QObject::destroyed, socket, [received] { delete received; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = received->left(end).split('\n');
            Request request;
            // For example, "GET /a?b=1 HTTP/1.1" gives the path "/a?b=1". Header lines keep a
            // trailing \r, which trimmed() removes from the user agent.
            request.path = lines.value(0).split(' ').value(1);
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("user-agent:"))
                    request.userAgent = line.mid(11).trimmed();
            }
            requests.append(request);
            received->clear();
            // A request is recorded even when no answer will follow.
            if (m_hang)
                return;
            if (m_endless) {
                stream(socket);
                return;
            }
            int status = m_status;
            QByteArray body = m_body;
            QByteArray type = "application/json";
            if (!m_folder.isEmpty()) {
                QFile file(m_folder + QString::fromUtf8(request.path.split('?').value(0)));
                status = file.open(QIODevice::ReadOnly) ? 200 : 404;
                body = status == 200 ? file.readAll() : QByteArray();
                type = "application/octet-stream";
            }
            const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
            const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: "
                                     + type + "\r\nConnection: close\r\nContent-Length: "
                                     + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            const auto send = [socket, reply] {
                socket->write(reply);
                socket->disconnectFromHost();
            };
            // The timer is tied to the socket, so a socket destroyed before the delay ends sends
            // nothing.
            if (m_delayMs > 0)
                QTimer::singleShot(m_delayMs, socket, send);
            else
                send();
        });
    }
}

QString AudioDiscId(const QList<int32_t> &starts, int32_t leadout)
{
    TDiscToc toc;
    toc.starts = starts;
    toc.audio = QList<bool>(starts.size(), true);
    toc.leadout = leadout;
    QString id;
    ComputeDiscId(toc, &id, nullptr, nullptr);
    return id;
}
