#include "standinserver.h"

#include "platform/discid.h"

#include <QTcpSocket>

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
            const QByteArray reason = m_status == 200 ? "OK" : m_status == 404 ? "Not Found" : "Error";
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason
                          + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
            socket->disconnectFromHost();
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
