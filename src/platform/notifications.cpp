#include "platform/notifications.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

bool NotifyDesktop(const QString &summary, const QString &body, const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Kestrix") << 0u << QStringLiteral("kestrix") << summary << body << QStringList()
         << QVariantMap() << -1;
    // Nobody waits for the answer: a desktop without the service shows nothing.
    return bus.send(call);
}
