/*
 * Declares the records for a machine's power state and its latest health reading, the view holding
 * at most one reading by value. Both compare memberwise.
 */
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace veltrune {

// One health reading of a machine; every measurement may be missing.
struct MachineTelemetry {
    std::optional<QString> powerSource;
    // A whole-number percentage, stored as the service sent it.
    std::optional<std::int64_t> batteryPercent;
    std::optional<bool> charging;
    // Free and total disk space are separate optionals, so either can be present without the
    // other.
    std::optional<std::int64_t> diskFreeBytes;
    std::optional<std::int64_t> diskTotalBytes;
    std::optional<QString> thermalState;
    std::optional<double> temperatureCelsius;
    std::optional<double> cpuPercent;
    std::optional<double> memoryPercent;
    std::optional<std::int64_t> uptimeSeconds;
    // The one field every reading must carry.
    QString observedAt;

    static MachineTelemetry decode(const nlohmann::json& json);

    bool operator==(const MachineTelemetry&) const = default;
};

// A machine's power state and its latest reading, if any.
struct MachineTelemetryView {
    QString machineId;
    QString machineName;
    QString revision;
    QString powerState;
    std::optional<QString> expectedWakeAt;
    std::optional<QString> lastSeenAt;
    // Absent when the service sent no reading object.
    std::optional<MachineTelemetry> telemetry;
    bool stale = false;
    bool telemetrySupported = false;

    static MachineTelemetryView decode(const nlohmann::json& json);

    bool operator==(const MachineTelemetryView&) const = default;
};

} // namespace veltrune
