#include "batch/poweractions.h"

namespace {

// Before the platform layer is installed there is no power management to ask.
class NoPowerActions final : public IPowerActions {
public:
    void shutdown(quint8, std::function<void(const QString &)>) override {}
    std::unique_ptr<PowerInhibition> inhibitSleep(const QString &) override { return nullptr; }
};

NoPowerActions g_none;
IPowerActions *g_actions = &g_none;

} // namespace

IPowerActions &PowerActions() { return *g_actions; }

void SetPowerActions(IPowerActions *actions) { g_actions = actions ? actions : &g_none; }
