/*
 * Runs ShutdownWindows, LogindInhibitor and LogindPowerActions against a FakeLogind service
 * through its client connection. It checks the calls that service recorded, in order, as text such
 * as PowerOff(true) or Terminate@ followed by the session path. Each fixture test gets a new
 * FakeLogind: control() changes how it answers, and takeCalls() hands over its record, which is
 * expected empty right after. The last test uses a bus that cannot be reached instead.
 */
#include "platform/logind.h"
#include "support/fakelogind.h"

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

namespace {

const QString &SessionPath = FakeLogindSessionPath;

// SetUp stops the test at once if the service reports an error. client then points into the logind
// member and stays valid while the fixture lives.
class LogindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logind.error().isEmpty()) << logind.error().toStdString();
        client = &logind.client();
    }

    QDBusMessage control(const QString &method, const QVariantList &args = {})
    {
        return logind.control(method, args);
    }
    QStringList takeCalls() { return logind.takeCalls(); }
    bool released() { return logind.released(); }

    FakeLogind logind;
    QDBusConnection *client = nullptr;
};

} // namespace

TEST_F(LogindTest, EveryShutdownChoiceSendsItsRequestOrNone)
{
    const QString terminate = QStringLiteral("Terminate@") + SessionPath;
    // Choice 0 only calls the close callback. Choices 1, 3, 4 and 5 each send one power request,
    // and 2 looks up the process's session and terminates it. Choices 6, 7 and 255 send nothing
    // and do not close.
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
        // The choice is cast to int so that a failure prints a number rather than a quint8
        // character.
        EXPECT_EQ(takeCalls(), c.expected) << int(c.choice);
        EXPECT_EQ(closed, c.closes ? 1 : 0) << int(c.choice);
    }
}

// A power action the system does not carry out is told to whoever asked;
// one that is carried out says nothing.
TEST_F(LogindTest, ARefusedOrUnreachablePowerActionSaysWhy)
{
    QStringList reasons;
    const auto failed = [&](const QString &reason) { reasons << reason; };
    // A granted request records its call. Processing events lets any reply be handled, and no
    // reason may follow.
    ShutdownWindows(1, *client, {}, failed);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("PowerOff(true)")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(reasons.isEmpty()) << reasons.join(u'\n').toStdString();

    control(QStringLiteral("SetRefusal"), {QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")});
    ShutdownWindows(3, *client, {}, failed);
    QElapsedTimer clock;
    clock.start();
    // The refusal comes back in a reply, so events run in 50 ms slices for up to five seconds
    // until a reason arrives.
    while (reasons.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_EQ(reasons[0], QStringLiteral("The computer could not be restarted: the system did not allow it "
                                         "(Interactive authentication required.)."));

    reasons.clear();
    // This connection is never opened, so both reasons are expected at once and in call order,
    // without running any events.
    const QDBusConnection nowhere(QStringLiteral("kestrix-no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    ShutdownWindows(5, nowhere, {}, failed);
    ShutdownWindows(2, nowhere, {}, failed);
    EXPECT_EQ(reasons, QStringList({QStringLiteral("The computer could not be suspended: the system bus cannot be reached."),
                                    QStringLiteral("The session could not be ended: the system bus cannot be reached.")}));
}

TEST_F(LogindTest, LogOffEndsTheSessionFoundByIdOrByProcess)
{
    const QString terminate = QStringLiteral("Terminate@") + SessionPath;

    // The session is first looked up by XDG_SESSION_ID. These environment changes are made to the
    // process, so they outlive this test.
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
    // With GetSessionByPID failing, GetSession(auto) is tried before Terminate.
    control(QStringLiteral("SetPidInSession"), {false});
    ShutdownWindows(scLogOff, *client);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("GetSessionByPID"), QStringLiteral("GetSession(auto)"),
                                        terminate}));
    // Nothing else: no power request in place of the log-off.
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(LogindTest, CloseWithoutCallbackQuitsTheEventLoopLater)
{
    // With no close callback, the close goes through the event loop. exec returns the queued 0
    // before the five-second timer can exit with 7.
    ShutdownWindows(scCloseProgram, *client);
    // Nothing happens until the event loop runs.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(LogindTest, InhibitorIsHeldWhileItLivesAndReleasedAfter)
{
    {
        // The constructor takes the hold with what sleep:idle, the program name, the reason and
        // block mode. The hold survives event processing until the destructor ends it.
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
    // The actions are reached through PowerActions(). SetPowerActions(nullptr) at the end
    // uninstalls them before this local object is destroyed.
    SetPowerActions(&actions);
    PowerActions().shutdown(scReboot);
    PowerActions().shutdown(scCloseProgram);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("Reboot(true)")});
    EXPECT_EQ(closed, 1);

    // The returned PowerInhibition keeps the lock until it is destroyed, as held.reset() shows.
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
    // A socket path that does not exist gives an unconnected bus. No hold is taken,
    // ShutdownWindows without a failure callback does nothing visible, and inhibitSleep returns
    // null.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kestrix-bus"), QStringLiteral("nowhere"));
    LogindInhibitor inhibitor(QStringLiteral("Kestrix is converting"), nowhere);
    EXPECT_FALSE(inhibitor.isHeld());
    ShutdownWindows(scPowerOff, nowhere); // no bus: silently nothing
    LogindPowerActions actions(nowhere);
    EXPECT_EQ(actions.inhibitSleep(QStringLiteral("Kestrix is converting")), nullptr);
}

