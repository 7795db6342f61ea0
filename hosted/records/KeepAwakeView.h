#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace veltrune {

// An accepted request to keep a machine awake.
struct KeepAwakeGrant {
    QString grantedUntil;
    bool scheduledWakeArmed = false;
    QString reason;

    static KeepAwakeGrant decode(const nlohmann::json& json);

    bool operator==(const KeepAwakeGrant&) const = default;
};

// Whether a machine is being kept awake. `kind` stays the text the service sent; `code`
// explains a failure.
struct KeepAwakeState {
    QString kind;
    std::optional<KeepAwakeGrant> grant;
    std::optional<QString> code;
    QString observedAt;

    static KeepAwakeState decode(const nlohmann::json& json);

    bool operator==(const KeepAwakeState&) const = default;
};

// Keeping one machine awake: the state and the periods the machine accepts.
struct KeepAwakeView {
    QString machineId;
    QString revision;
    KeepAwakeState state;
    std::int64_t minDurationSeconds = 0;
    std::int64_t maxDurationSeconds = 0;
    bool keepAwakeSupported = false;
    bool scheduledWakeSupported = false;

    static KeepAwakeView decode(const nlohmann::json& json);

    bool operator==(const KeepAwakeView&) const = default;
};

} // namespace veltrune
