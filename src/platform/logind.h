#pragma once

#include "batch/poweractions.h"

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Power actions and sleep inhibitors through systemd-logind. Whether the user
// may power off, reboot or suspend is decided by logind and polkit; a refused
// request is reported to whoever asked.

// The values of GlobalVars.ShutdownFlag.
enum TShutdownChoice : quint8 {
    scCloseProgram = 0,
    scPowerOff = 1,
    scLogOff = 2,
    scReboot = 3,
    scHibernate = 4,
    scSuspend = 5,
};

// Carries out the action chosen for the end of a run: 0 closes the program
// (through `closeProgram`, or by asking the application to quit once its
// event loop runs again), 1 powers the computer off, 2 ends the user's
// graphical session, 3 restarts, 4 hibernates, 5 suspends; other values do
// nothing. `bus` is the bus logind is reached on (the system bus in use).
// When the request cannot be made or logind answers with an error, `failed`
// gets the reason as a sentence ("The computer could not be powered off: ...").
void ShutdownWindows(quint8 choice, const QDBusConnection &bus = QDBusConnection::systemBus(),
                     const std::function<void()> &closeProgram = {},
                     const std::function<void(const QString &reason)> &failed = {});

// Holds a logind "block" inhibitor against sleep and idle suspend for as long
// as it lives, so that the machine does not doze off in the middle of a run.
// Without logind (or when logind refuses) nothing is held and nothing is said.
class LogindInhibitor final : public PowerInhibition {
public:
    explicit LogindInhibitor(const QString &why = QStringLiteral("Kestrix is converting"),
                             const QDBusConnection &bus = QDBusConnection::systemBus());
    ~LogindInhibitor() override;
    LogindInhibitor(const LogindInhibitor &) = delete;
    LogindInhibitor &operator=(const LogindInhibitor &) = delete;

    bool isHeld() const { return m_fd >= 0; }
    // Gives the inhibitor back before destruction.
    void release();

private:
    int m_fd = -1;
};

// The power actions of the program through logind, for SetPowerActions.
class LogindPowerActions final : public IPowerActions {
public:
    // On the system bus, connected when first needed: most runs of the
    // program never ask logind for anything.
    explicit LogindPowerActions(std::function<void()> closeProgram = {})
        : m_closeProgram(std::move(closeProgram)) {}
    LogindPowerActions(const QDBusConnection &bus, std::function<void()> closeProgram = {})
        : m_bus(bus), m_closeProgram(std::move(closeProgram)) {}

    void shutdown(quint8 choice, std::function<void(const QString &)> failed = {}) override
    {
        ShutdownWindows(choice, bus(), m_closeProgram, failed);
    }
    std::unique_ptr<PowerInhibition> inhibitSleep(const QString &why) override;

private:
    const QDBusConnection &bus();

    std::optional<QDBusConnection> m_bus;
    std::function<void()> m_closeProgram;
};
