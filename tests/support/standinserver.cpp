#include "standinserver.h"

#include "platform/discid.h"

#include <QTcpSocket>
#include <QTimer>

StandInServer::StandInServer()
{
    m_server.listen(QHostAddress::LocalHost);
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, &StandInServer::serve);
}

QString StandInServer::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void StandInServer::answer(int status, const QByteArray &body)
{
    m_status = status;
    m_body = body;
    m_hang = false;
    m_folder.clear();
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
            request.path = lines.value(0).split(' ').value(1);
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("user-agent:"))
                    request.userAgent = line.mid(11).trimmed();
            }
            requests.append(request);
            received->clear();
            if (m_hang)
                return;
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
