#include "platform/logind.h"

#include "platform/logcategories.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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

// Polkit may ask for a password before logind answers a power request.
constexpr int PowerRequestTimeoutMs = 120000;

using FailureHandler = std::function<void(const QString &reason)>;

// Why logind did not do what it was asked, for a sentence.
QString describe(const QDBusError &error)
{
    const QString name = error.name();
    if (error.type() == QDBusError::ServiceUnknown || name.endsWith(QLatin1String(".NameHasNoOwner")))
        return QStringLiteral("the login manager (systemd-logind) is not running");
    if (error.type() == QDBusError::AccessDenied || name.endsWith(QLatin1String(".InteractiveAuthorizationRequired"))
        || name.endsWith(QLatin1String(".AccessDenied")))
        return QStringLiteral("the system did not allow it (%1)").arg(error.message());
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
        return QStringLiteral("the login manager did not answer");
    return error.message().isEmpty() ? name : error.message();
}

// The power requests do not block: the answer, once it comes, is looked at
// only to tell the user about a refusal.
void powerRequest(const QDBusConnection &bus, const QString &method, const QString &what, const FailureHandler &failed)
{
    if (!bus.isConnected()) {
        if (failed)
            failed(QStringLiteral("The computer could not be %1: the system bus cannot be reached.").arg(what));
        return;
    }
    QDBusMessage call = managerCall(method);
    call << true; // interactive
    if (!failed) {
        bus.send(call);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, PowerRequestTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, what, failed] {
        watcher->deleteLater();
        if (watcher->isError())
            failed(QStringLiteral("The computer could not be %1: %2.").arg(what, describe(watcher->error())));
    });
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

void logOff(const QDBusConnection &bus, const FailureHandler &failed)
{
    const QString path = bus.isConnected() ? ownSessionPath(bus) : QString();
    if (path.isEmpty()) {
        if (failed)
            failed(bus.isConnected()
                       ? QStringLiteral("The session could not be ended: the login manager knows no session of this "
                                        "program.")
                       : QStringLiteral("The session could not be ended: the system bus cannot be reached."));
        return;
    }
    bus.send(QDBusMessage::createMethodCall(Service, path, SessionInterface, QStringLiteral("Terminate")));
}
} // namespace

void ShutdownWindows(quint8 choice, const QDBusConnection &bus, const std::function<void()> &closeProgram,
                     const std::function<void(const QString &reason)> &failed)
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
        powerRequest(bus, QStringLiteral("PowerOff"), QStringLiteral("powered off"), failed);
        break;
    case scLogOff:
        logOff(bus, failed);
        break;
    case scReboot:
        powerRequest(bus, QStringLiteral("Reboot"), QStringLiteral("restarted"), failed);
        break;
    case scHibernate:
        powerRequest(bus, QStringLiteral("Hibernate"), QStringLiteral("hibernated"), failed);
        break;
    case scSuspend:
        powerRequest(bus, QStringLiteral("Suspend"), QStringLiteral("suspended"), failed);
        break;
    default:
        break;
    }
}

LogindInhibitor::LogindInhibitor(const QString &why, const QDBusConnection &bus)
{
    // Without the login manager the machine may sleep during a run, as it may
    // on a system without one.
    if (!bus.isConnected()) {
        qCInfo(lcPlatform, "Sleep is not held off: the system bus cannot be reached");
        return;
    }
    QDBusMessage call = managerCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Kestrix") << why << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, QueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        const QString refusal = reply.type() == QDBusMessage::ErrorMessage ? describe(QDBusError(reply))
                                                                            : QStringLiteral("no lock in the answer");
        qCInfo(lcPlatform, "Sleep is not held off: %s", qUtf8Printable(refusal));
        return;
    }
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
