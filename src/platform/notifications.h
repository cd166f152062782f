#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a desktop notification through the freedesktop notification
// service (org.freedesktop.Notifications) on `bus`. It does not wait for the
// service; false when there is no bus to ask.
bool NotifyDesktop(const QString &summary, const QString &body,
                   const QDBusConnection &bus = QDBusConnection::sessionBus());
