#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a desktop notification through the freedesktop notification
// service (org.freedesktop.Notifications) on `bus`. It does not wait for the
// service, unless `wait` is set: a program about to end waits up to a second
// for the answer, so that the request has left before it does. False when
// there is no bus to ask.
bool NotifyDesktop(const QString &summary, const QString &body, bool wait = false,
                   const QDBusConnection &bus = QDBusConnection::sessionBus());
