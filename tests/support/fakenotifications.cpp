#include "support/fakenotifications.h"

bool FakeNotifications::registerOn(const QString &address)
{
    m_connection = QStringLiteral("fake-notifications-%1").arg(quintptr(this));
    QDBusConnection service = QDBusConnection::connectToBus(address, m_connection);
    return service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots)
           && service.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotifications::~FakeNotifications()
{
    if (m_connection.isEmpty())
        return;
    QDBusConnection(m_connection).unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(m_connection);
}
