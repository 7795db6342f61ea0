/*
 * Decodes a machine's power view and the reading nested in it. The view requires its identity,
 * revision, power state and both flags, while the reading may lack any measurement except
 * observedAt.
 */
#include "hosted/records/MachineTelemetryView.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

MachineTelemetry MachineTelemetry::decode(const nlohmann::json& json) {
    using namespace decoding;
    // Each measurement is read as optional, so a machine that cannot report, for example,
    // temperature still yields a reading; numbers are stored as sent.
    return {
        .powerSource = optional<QString>(json, "powerSource"),
        .batteryPercent = optional<std::int64_t>(json, "batteryPercent"),
        .charging = optional<bool>(json, "charging"),
        .diskFreeBytes = optional<std::int64_t>(json, "diskFreeBytes"),
        .diskTotalBytes = optional<std::int64_t>(json, "diskTotalBytes"),
        .thermalState = optional<QString>(json, "thermalState"),
        .temperatureCelsius = optional<double>(json, "temperatureCelsius"),
        .cpuPercent = optional<double>(json, "cpuPercent"),
        .memoryPercent = optional<double>(json, "memoryPercent"),
        .uptimeSeconds = optional<std::int64_t>(json, "uptimeSeconds"),
        .observedAt = required<QString>(json, "observedAt"),
    };
}

MachineTelemetryView MachineTelemetryView::decode(const nlohmann::json& json) {
    using namespace decoding;
    // telemetry may be absent while stale and telemetrySupported are always present, so a missing
    // reading alone does not tell why it is missing.
    return {
        .machineId = required<QString>(json, "machineId"),
        .machineName = required<QString>(json, "machineName"),
        .revision = required<QString>(json, "revision"),
        .powerState = required<QString>(json, "powerState"),
        .expectedWakeAt = optional<QString>(json, "expectedWakeAt"),
        .lastSeenAt = optional<QString>(json, "lastSeenAt"),
        .telemetry = optional<MachineTelemetry>(json, "telemetry"),
        .stale = required<bool>(json, "stale"),
        .telemetrySupported = required<bool>(json, "telemetrySupported"),
    };
}

} // namespace veltrune
