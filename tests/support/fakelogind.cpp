/*
 * Answers the login1 manager and session calls on the bus m_bus provides, and logs each call into
 * a list owned by FakeLogind. FakeManager and FakeSession run on m_thread. The test reaches them
 * through a separate client connection with control(), including the exported TakeCalls and
 * InhibitorReleased methods. Inhibit hands out the write end of a pipe, so releasing the inhibitor
 * shows as a hang-up on the kept read end.
 */
#include "support/fakelogind.h"

#include <QDBusError>
#include <QDBusReply>
#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

const QString FakeLogindSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");

void FakeSession::Terminate() { *m_calls << QStringLiteral("Terminate@") + FakeLogindSessionPath; }

FakeManager::~FakeManager()
{
    if (m_inhibitReadEnd >= 0)
        ::close(m_inhibitReadEnd);
}

QDBusObjectPath FakeManager::GetSession(const QString &id)
{
    *m_calls << QStringLiteral("GetSession(%1)").arg(id);
    if (id == QStringLiteral("c7") || id == QStringLiteral("auto"))
        return QDBusObjectPath(FakeLogindSessionPath);
    sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), QStringLiteral("No session"));
    return {};
}

QDBusObjectPath FakeManager::GetSessionByPID(uint pid)
{
    *m_calls << QStringLiteral("GetSessionByPID");
    // A session is found only for this process's own pid, and only while m_pidInSession is set.
    if (pid == uint(::getpid()) && m_pidInSession)
        return QDBusObjectPath(FakeLogindSessionPath);
    sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"), QStringLiteral("No session"));
    return {};
}

QDBusUnixFileDescriptor FakeManager::Inhibit(const QString &what, const QString &who, const QString &why,
                                             const QString &mode)
{
    *m_calls << QStringLiteral("Inhibit(%1,%2,%3,%4)").arg(what, who, why, mode);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("pipe"));
        return {};
    }
    // Only the newest inhibitor is watched. Taking another closes the previous read end.
    if (m_inhibitReadEnd >= 0)
        ::close(m_inhibitReadEnd);
    m_inhibitReadEnd = fds[0];
    QDBusUnixFileDescriptor handed(fds[1]); // a duplicate goes to the caller
    ::close(fds[1]);
    return handed;
}

QStringList FakeManager::TakeCalls()
{
    const QStringList calls = *m_calls;
    m_calls->clear();
    return calls;
}

bool FakeManager::InhibitorReleased()
{
    if (m_inhibitReadEnd < 0)
        return false;
    pollfd p{m_inhibitReadEnd, POLLIN, 0};
    // The zero timeout makes the check immediate. POLLHUP comes once every write end is closed,
    // and POLLIN is accepted as well.
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLIN));
}

void FakeManager::record(const QString &method, bool interactive)
{
    *m_calls << method + (interactive ? QStringLiteral("(true)") : QStringLiteral("(false)"));
    // With m_refusal set, the call is still logged but answered with that error name.
    if (!m_refusal.isEmpty())
        sendErrorReply(m_refusal, QStringLiteral("Interactive authentication required."));
}

FakeLogind::FakeLogind()
{
    // The variable is cleared while the fake lives and put back by the destructor.
    m_oldSession = qgetenv("XDG_SESSION_ID");
    qunsetenv("XDG_SESSION_ID");
    if (!m_bus.error().isEmpty()) {
        m_error = m_bus.error();
        return;
    }
    m_address = m_bus.address();
    m_service = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("fake-logind")));
    m_manager = new FakeManager(&m_calls);
    m_session = new FakeSession(&m_calls);
    // The exported objects live on m_thread, so they can answer while the test thread waits in a
    // blocking call on m_client.
    m_manager->moveToThread(&m_thread);
    m_session->moveToThread(&m_thread);
    m_thread.start();
    if (!m_service->isConnected()
        || !m_service->registerObject(QStringLiteral("/org/freedesktop/login1"), m_manager,
                                      QDBusConnection::ExportAllSlots)
        || !m_service->registerObject(FakeLogindSessionPath, m_session, QDBusConnection::ExportAllSlots)
        || !m_service->registerService(QStringLiteral("org.freedesktop.login1"))) {
        m_error = QStringLiteral("the stand-in could not be registered");
        return;
    }
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("kestrix-client")));
    if (!m_client->isConnected())
        m_error = QStringLiteral("the client could not connect");
}

FakeLogind::~FakeLogind()
{
    qputenv("XDG_SESSION_ID", m_oldSession);
    // Connections close and objects are unregistered before the thread stops. The objects are
    // deleted only after it has stopped.
    m_client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("kestrix-client"));
    if (m_service) {
        m_service->unregisterObject(FakeLogindSessionPath);
        m_service->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    }
    m_service.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    m_thread.quit();
    m_thread.wait();
    delete m_manager;
    delete m_session;
}

QDBusMessage FakeLogind::control(const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"), method);
    call.setArguments(args);
    return m_client->call(call, QDBus::Block, 5000);
}

QStringList FakeLogind::takeCalls()
{
    const QDBusReply<QStringList> reply = control(QStringLiteral("TakeCalls"));
    // A failed call gives one entry that names the error, so a mismatch in call lists shows the
    // cause.
    return reply.isValid() ? reply.value() : QStringList{QStringLiteral("<no reply: %1>").arg(reply.error().message())};
}

// An invalid reply gives false.
bool FakeLogind::released() { return QDBusReply<bool>(control(QStringLiteral("InhibitorReleased"))).value(); }
