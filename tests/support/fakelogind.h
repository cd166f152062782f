#pragma once

#include "support/privatebus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <memory>

// A stand-in for logind on a private bus: it answers the manager's and the
// session's methods the program uses and records every call. It lives in a
// thread of its own, so that the program's blocking queries get answered.

extern const QString FakeLogindSessionPath;

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit FakeSession(QStringList *calls) : m_calls(calls) {}
public Q_SLOTS:
    void Terminate();

private:
    QStringList *m_calls;
};

class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeManager(QStringList *calls) : m_calls(calls) {}
    ~FakeManager() override;

public Q_SLOTS:
    void PowerOff(bool interactive) { record(QStringLiteral("PowerOff"), interactive); }
    void Reboot(bool interactive) { record(QStringLiteral("Reboot"), interactive); }
    void Hibernate(bool interactive) { record(QStringLiteral("Hibernate"), interactive); }
    void Suspend(bool interactive) { record(QStringLiteral("Suspend"), interactive); }
    // Power requests from now on are refused with this D-Bus error (none: carried out).
    void SetRefusal(const QString &errorName) { m_refusal = errorName; }

    QDBusObjectPath GetSession(const QString &id);
    QDBusObjectPath GetSessionByPID(uint pid);
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);

    // Test controls, on the same connection so that they are ordered after the calls.
    QStringList TakeCalls();
    void SetPidInSession(bool inSession) { m_pidInSession = inSession; }
    // Whether every copy of the last inhibitor's descriptor has been closed.
    bool InhibitorReleased();

private:
    void record(const QString &method, bool interactive);

    QStringList *m_calls;
    int m_inhibitReadEnd = -1;
    bool m_pidInSession = true;
    QString m_refusal;
};

// A private dbus-daemon with the stand-in registered as org.freedesktop.login1,
// and a client connection for the program under test. XDG_SESSION_ID is unset
// while it lives.
class FakeLogind {
public:
    FakeLogind();
    ~FakeLogind();
    FakeLogind(const FakeLogind &) = delete;
    FakeLogind &operator=(const FakeLogind &) = delete;

    // Empty when everything is up, else what went wrong.
    QString error() const { return m_error; }
    QDBusConnection &client() { return *m_client; }

    QDBusMessage control(const QString &method, const QVariantList &args = {});
    // Every call made so far, in order; the query travels behind them.
    QStringList takeCalls();
    bool released();

private:
    PrivateBus m_bus;
    QString m_address;
    QString m_error;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    QThread m_thread;
    QStringList m_calls; // touched only in the service thread
    FakeManager *m_manager = nullptr;
    FakeSession *m_session = nullptr;
    QByteArray m_oldSession;
};
