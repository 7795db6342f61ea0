#pragma once

#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineTelemetryView.h"
#include "hosted/records/ProviderAuthView.h"
#include "hosted/records/SentinelStatusView.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace veltrune {

// Everything the operations screen shows of one machine, from one call: telemetry,
// keep-awake, the recovery helper and the sign-in state of each installed provider.
struct MachineOpsView {
    MachineTelemetryView telemetry;
    KeepAwakeView keepAwake;
    SentinelStatusView sentinel;
    std::vector<ProviderAuthView> providers;

    static MachineOpsView decode(const nlohmann::json& json);

    bool operator==(const MachineOpsView&) const = default;
};

} // namespace veltrune
