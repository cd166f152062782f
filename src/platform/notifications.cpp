/*
 * Sends one Notify call to the freedesktop notification service over a D-Bus connection, either
 * without waiting or waiting up to a second for the reply.
 */
#include "platform/notifications.h"

#include "platform/logcategories.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

bool NotifyDesktop(const QString &summary, const QString &body, bool wait, const QDBusConnection &bus)
{
    // Without a connection nothing is sent and false is returned; this is the only false result
    // unless bus.send fails.
    if (!bus.isConnected()) {
        qCInfo(lcPlatform, "No desktop notification: the session bus cannot be reached");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Kestrix") << 0u << QStringLiteral("kestrix") << summary << body << QStringList()
         << QVariantMap() << -1;
    // The answer changes nothing: a desktop without the service shows nothing.
    if (!wait)
        return bus.send(call);
    // The 1000 ms timeout bounds the wait. An error or timeout is only logged, and true is still
    // returned.
    QDBusPendingCall pending = bus.asyncCall(call, 1000);
    pending.waitForFinished();
    if (pending.isError())
        qCInfo(lcPlatform, "No desktop notification: %s", qUtf8Printable(pending.error().message()));
    return true;
}
