#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// What a run needs from the system's power management: the action chosen for
// the end of a run, and keeping the machine awake while files are converted.
// The platform layer installs the real implementation at start-up; tests
// install one that records.

// Held for as long as the machine must not go to sleep; destroying it lets go.
class PowerInhibition {
public:
    virtual ~PowerInhibition() = default;
};

class IPowerActions {
public:
    virtual ~IPowerActions() = default;
    // `choice` is a GlobalVars.ShutdownFlag value: 0 close the program,
    // 1 power off, 2 log off, 3 restart, 4 hibernate, 5 suspend; others nothing.
    // When the system does not carry it out (no system bus, no logind, the
    // request refused), `failed` gets the reason, as a sentence for the user,
    // possibly later, from the event loop.
    virtual void shutdown(quint8 choice, std::function<void(const QString &reason)> failed = {}) = 0;
    // May return null when nothing could be held.
    virtual std::unique_ptr<PowerInhibition> inhibitSleep(const QString &why) = 0;
};

// The installed implementation; never null (the default one does nothing).
IPowerActions &PowerActions();
void SetPowerActions(IPowerActions *actions);
