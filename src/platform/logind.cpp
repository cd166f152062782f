#include "platform/logind.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QMetaObject>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// Queries to logind answer at once; never keep the window frozen on them.
constexpr int QueryTimeoutMs = 5000;

QDBusMessage managerCall(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, method);
}

// The power requests go out without waiting: with interactive set, polkit may
// ask for a password, and the answer is not looked at anyway.
void powerRequest(const QDBusConnection &bus, const QString &method)
{
    QDBusMessage call = managerCall(method);
    call << true; // interactive
    bus.send(call);
}

QString objectPathFromReply(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

QString sessionByMethod(const QDBusConnection &bus, const QString &method, const QVariant &argument)
{
    QDBusMessage call = managerCall(method);
    call << argument;
    return objectPathFromReply(bus.call(call, QDBus::Block, QueryTimeoutMs));
}

// The session this program runs in: the one named by XDG_SESSION_ID, else the
// one our process belongs to, else logind's choice of the user's display
// session (programs started by a user service are in no session of their own).
QString ownSessionPath(const QDBusConnection &bus)
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty()) {
        const QString path = sessionByMethod(bus, QStringLiteral("GetSession"), id);
        if (!path.isEmpty())
            return path;
    }
    const QString path =
        sessionByMethod(bus, QStringLiteral("GetSessionByPID"), QVariant::fromValue(quint32(::getpid())));
    if (!path.isEmpty())
        return path;
    return sessionByMethod(bus, QStringLiteral("GetSession"), QStringLiteral("auto"));
}

void logOff(const QDBusConnection &bus)
{
    const QString path = ownSessionPath(bus);
    if (path.isEmpty())
        return;
    bus.send(QDBusMessage::createMethodCall(Service, path, SessionInterface, QStringLiteral("Terminate")));
}
} // namespace

void ShutdownWindows(quint8 choice, const QDBusConnection &bus, const std::function<void()> &closeProgram)
{
    switch (choice) {
    case scCloseProgram:
        if (closeProgram)
            closeProgram();
        else if (auto *app = QCoreApplication::instance())
            // Queued, so that the code that finishes the run completes first.
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        break;
    case scPowerOff:
        powerRequest(bus, QStringLiteral("PowerOff"));
        break;
    case scLogOff:
        logOff(bus);
        break;
    case scReboot:
        powerRequest(bus, QStringLiteral("Reboot"));
        break;
    case scHibernate:
        powerRequest(bus, QStringLiteral("Hibernate"));
        break;
    case scSuspend:
        powerRequest(bus, QStringLiteral("Suspend"));
        break;
    default:
        break;
    }
}

LogindInhibitor::LogindInhibitor(const QString &why, const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    QDBusMessage call = managerCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Kestrix") << why << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, QueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (fd.isValid())
        m_fd = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

LogindInhibitor::~LogindInhibitor() { release(); }

void LogindInhibitor::release()
{
    // logind drops the inhibitor when the last copy of its descriptor closes.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

const QDBusConnection &LogindPowerActions::bus()
{
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    return *m_bus;
}

std::unique_ptr<PowerInhibition> LogindPowerActions::inhibitSleep(const QString &why)
{
    auto inhibitor = std::make_unique<LogindInhibitor>(why, bus());
    if (!inhibitor->isHeld())
        return nullptr;
    return inhibitor;
}
