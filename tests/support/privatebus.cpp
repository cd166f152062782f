/*
 * Starts a session dbus-daemon in the foreground, takes the bus address from the first line it
 * prints, and stops the daemon on destruction.
 */
#include "support/privatebus.h"

#include <QElapsedTimer>

PrivateBus::PrivateBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return;
    }
    QElapsedTimer t;
    t.start();
    // Waits up to ten seconds, in 100 ms steps, for a whole line, since the address can arrive
    // after the process has started.
    while (!m_daemon.canReadLine() && t.elapsed() < 10000)
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon printed no address");
}

PrivateBus::~PrivateBus()
{
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}
