/*
 * Starts a private bus with FakeNotifications registered on it and sends one desktop notice
 * through NotifyDesktop on a named client connection. It then checks the single '|'-joined entry
 * the service recorded. A bus that cannot be reached makes NotifyDesktop return false.
 */
#include "platform/notifications.h"
#include "support/fakenotifications.h"
#include "support/privatebus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

TEST(Notifications, TheDesktopServiceGetsTheRunsSummary)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
    FakeNotifications fake;
    ASSERT_TRUE(fake.registerOn(bus.address()));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("kestrix-notify"));
    ASSERT_TRUE(client.isConnected());

    // The service's record arrives after the call returns, so events run in 20 ms slices for up to
    // five seconds until it appears.
    EXPECT_TRUE(NotifyDesktop(QStringLiteral("Encoding finished"), QStringLiteral("10 files converted, 1 failed"), false,
                              client));
    QElapsedTimer clock;
    clock.start();
    while (fake.shown.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fake.shown, QStringList{QStringLiteral("Kestrix|kestrix|Encoding finished|10 files converted, 1 failed")});

    // No bus: nothing to ask, and nothing waits.
    EXPECT_FALSE(
        NotifyDesktop(QStringLiteral("x"), QStringLiteral("y"), true, QDBusConnection(QStringLiteral("no-such-bus"))));
    // Frees the connection name kestrix-notify for any later use in the process.
    QDBusConnection::disconnectFromBus(QStringLiteral("kestrix-notify"));
}

