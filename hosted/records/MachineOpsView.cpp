/*
 * Builds the operations view from one answer, each of four keys going to its own record; nothing
 * is caught, so one bad part fails the view.
 */
#include "hosted/records/MachineOpsView.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

MachineOpsView MachineOpsView::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .telemetry = required<MachineTelemetryView>(json, "telemetry"),
        .keepAwake = required<KeepAwakeView>(json, "keepAwake"),
        .sentinel = required<SentinelStatusView>(json, "sentinel"),
        .providers = required<std::vector<ProviderAuthView>>(json, "providers"),
    };
}

} // namespace veltrune
