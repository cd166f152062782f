#include "platform/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

bool NotifyDesktop(const QString &summary, const QString &body, bool wait, const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Kestrix") << 0u << QStringLiteral("kestrix") << summary << body << QStringList()
         << QVariantMap() << -1;
    // The answer is not looked at: a desktop without the service shows nothing.
    if (!wait)
        return bus.send(call);
    bus.asyncCall(call, 1000).waitForFinished();
    return true;
}
