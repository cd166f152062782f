#include "platform/logind.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// A stand-in for logind on a private bus: it answers the manager's and the
// session's methods the program uses and records every call. It lives in a
// thread of its own, so that the program's blocking queries get answered.

namespace {
const QString SessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
} // namespace

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit FakeSession(QStringList *calls) : m_calls(calls) {}
public Q_SLOTS:
    void Terminate() { *m_calls << QStringLiteral("Terminate@") + SessionPath; }

private:
    QStringList *m_calls;
};

class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeManager(QStringList *calls) : m_calls(calls) {}
    ~FakeManager() override
    {
        if (m_inhibitReadEnd >= 0)
            ::close(m_inhibitReadEnd);
    }

public Q_SLOTS:
    void PowerOff(bool interactive) { record(QStringLiteral("PowerOff"), interactive); }
    void Reboot(bool interactive) { record(QStringLiteral("Reboot"), interactive); }
    void Hibernate(bool interactive) { record(QStringLiteral("Hibernate"), interactive); }
    void Suspend(bool interactive) { record(QStringLiteral("Suspend"), interactive); }

    QDBusObjectPath GetSession(const QString &id)
    {
        *m_calls << QStringLiteral("GetSession(%1)").arg(id);
        if (id == QStringLiteral("c7") || id == QStringLiteral("auto"))
            return QDBusObjectPath(SessionPath);
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), QStringLiteral("No session"));
        return {};
    }

    QDBusObjectPath GetSessionByPID(uint pid)
    {
        *m_calls << QStringLiteral("GetSessionByPID");
        if (pid == uint(::getpid()) && m_pidInSession)
            return QDBusObjectPath(SessionPath);
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"), QStringLiteral("No session"));
        return {};
    }

    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        *m_calls << QStringLiteral("Inhibit(%1,%2,%3,%4)").arg(what, who, why, mode);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("pipe"));
            return {};
        }
        if (m_inhibitReadEnd >= 0)
            ::close(m_inhibitReadEnd);
        m_inhibitReadEnd = fds[0];
        QDBusUnixFileDescriptor handed(fds[1]); // a duplicate goes to the caller
        ::close(fds[1]);
        return handed;
    }

    // Test controls, on the same connection so that they are ordered after the calls.
    QStringList TakeCalls()
    {
        const QStringList calls = *m_calls;
        m_calls->clear();
        return calls;
    }
    void SetPidInSession(bool inSession) { m_pidInSession = inSession; }
    // Whether every copy of the last inhibitor's descriptor has been closed.
    bool InhibitorReleased()
    {
        if (m_inhibitReadEnd < 0)
            return false;
        pollfd p{m_inhibitReadEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLIN));
    }

private:
    void record(const QString &method, bool interactive)
    {
        *m_calls << method + (interactive ? QStringLiteral("(true)") : QStringLiteral("(false)"));
    }

    QStringList *m_calls;
    int m_inhibitReadEnd = -1;
    bool m_pidInSession = true;
};

namespace {

class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(10000))
            return;
        QElapsedTimer t;
        t.start();
        while (!m_daemon.canReadLine() && t.elapsed() < 10000)
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

class LogindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-logind")));
        ASSERT_TRUE(service->isConnected());
        manager = new FakeManager(&calls);
        session = new FakeSession(&calls);
        manager->moveToThread(&thread);
        session->moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(service->registerObject(QStringLiteral("/org/freedesktop/login1"), manager,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service->registerObject(SessionPath, session, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service->registerService(QStringLiteral("org.freedesktop.login1")));

        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("kestrix-client")));
        ASSERT_TRUE(client->isConnected());
        m_oldSession = qgetenv("XDG_SESSION_ID");
        qunsetenv("XDG_SESSION_ID");
    }

    void TearDown() override
    {
        qputenv("XDG_SESSION_ID", m_oldSession);
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrix-client"));
        if (service) {
            service->unregisterObject(SessionPath);
            service->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        }
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        thread.quit();
        thread.wait();
        delete manager;
        delete session;
    }

    QDBusMessage control(const QString &method, const QVariantList &args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                           QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.login1.Manager"), method);
        call.setArguments(args);
        return client->call(call, QDBus::Block, 5000);
    }

    // Every call made so far, in order; the query travels behind them.
    QStringList takeCalls()
    {
        const QDBusReply<QStringList> reply = control(QStringLiteral("TakeCalls"));
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return reply.value();
    }

    bool released()
    {
        return QDBusReply<bool>(control(QStringLiteral("InhibitorReleased"))).value();
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<QDBusConnection> client;
    QThread thread;
    QStringList calls; // touched only in the service thread
    FakeManager *manager = nullptr;
    FakeSession *session = nullptr;
    QByteArray m_oldSession;
};

} // namespace

TEST_F(LogindTest, EveryShutdownChoiceSendsItsRequestOrNone)
{
    const QString terminate = QStringLiteral("Terminate@") + SessionPath;
    const struct {
        quint8 choice;
        QStringList expected;
        bool closes;
    } cases[] = {
        {0, {}, true},
        {1, {QStringLiteral("PowerOff(true)")}, false},
        {2, {QStringLiteral("GetSessionByPID"), terminate}, false},
        {3, {QStringLiteral("Reboot(true)")}, false},
        {4, {QStringLiteral("Hibernate(true)")}, false},
        {5, {QStringLiteral("Suspend(true)")}, false},
        {6, {}, false},
        {7, {}, false},
        {255, {}, false},
    };
    for (const auto &c : cases) {
        int closed = 0;
        ShutdownWindows(c.choice, *client, [&] { ++closed; });
        EXPECT_EQ(takeCalls(), c.expected) << int(c.choice);
        EXPECT_EQ(closed, c.closes ? 1 : 0) << int(c.choice);
    }
}

TEST_F(LogindTest, LogOffEndsTheSessionFoundByIdOrByProcess)
{
    const QString terminate = QStringLiteral("Terminate@") + SessionPath;

    qputenv("XDG_SESSION_ID", "c7");
    ShutdownWindows(scLogOff, *client);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("GetSession(c7)"), terminate}));

    // A stale id falls back to the process's own session.
    qputenv("XDG_SESSION_ID", "99");
    ShutdownWindows(scLogOff, *client);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("GetSession(99)"), QStringLiteral("GetSessionByPID"),
                                        terminate}));

    // A process outside any session (started by a user service) asks logind
    // for the user's display session.
    qunsetenv("XDG_SESSION_ID");
    control(QStringLiteral("SetPidInSession"), {false});
    ShutdownWindows(scLogOff, *client);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("GetSessionByPID"), QStringLiteral("GetSession(auto)"),
                                        terminate}));
    // Nothing else: no power request in place of the log-off.
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(LogindTest, CloseWithoutCallbackQuitsTheEventLoopLater)
{
    ShutdownWindows(scCloseProgram, *client);
    // Nothing happens until the event loop runs.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(LogindTest, InhibitorIsHeldWhileItLivesAndReleasedAfter)
{
    {
        LogindInhibitor inhibitor(QStringLiteral("Kestrix is converting"), *client);
        EXPECT_TRUE(inhibitor.isHeld());
        EXPECT_EQ(takeCalls(),
                  QStringList{QStringLiteral("Inhibit(sleep:idle,Kestrix,Kestrix is converting,block)")});
        QCoreApplication::processEvents();
        EXPECT_FALSE(released());
    }
    EXPECT_TRUE(released());

    LogindInhibitor early(QStringLiteral("Kestrix is converting"), *client);
    EXPECT_FALSE(released());
    early.release();
    EXPECT_FALSE(early.isHeld());
    EXPECT_TRUE(released());
}

// The same through the interface the run uses.
TEST_F(LogindTest, InstalledPowerActionsReachLogind)
{
    int closed = 0;
    LogindPowerActions actions(*client, [&] { ++closed; });
    SetPowerActions(&actions);
    PowerActions().shutdown(scReboot);
    PowerActions().shutdown(scCloseProgram);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("Reboot(true)")});
    EXPECT_EQ(closed, 1);

    std::unique_ptr<PowerInhibition> held = PowerActions().inhibitSleep(QStringLiteral("Kestrix is ripping"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("Inhibit(sleep:idle,Kestrix,Kestrix is ripping,block)")});
    EXPECT_FALSE(released());
    held.reset();
    EXPECT_TRUE(released());
    SetPowerActions(nullptr);
}

TEST(LogindInhibitor, WithoutLogindNothingIsHeld)
{
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kestrix-bus"), QStringLiteral("nowhere"));
    LogindInhibitor inhibitor(QStringLiteral("Kestrix is converting"), nowhere);
    EXPECT_FALSE(inhibitor.isHeld());
    ShutdownWindows(scPowerOff, nowhere); // no bus: silently nothing
    LogindPowerActions actions(nowhere);
    EXPECT_EQ(actions.inhibitSleep(QStringLiteral("Kestrix is converting")), nullptr);
}

#include "test_logind.moc"
