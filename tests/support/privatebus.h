#pragma once

#include <QProcess>
#include <QString>

// A dbus-daemon of its own for a test, so that stand-in services can be
// registered without touching the machine's buses.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon runs, else what went wrong.
    QString error() const { return m_error; }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
