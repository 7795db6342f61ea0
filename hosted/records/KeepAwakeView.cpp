/*
 * Decodes the keep-awake answer from the inside out: KeepAwakeView holds a KeepAwakeState, which
 * may hold a KeepAwakeGrant. Times, kind and reason stay the text the service sent.
 */
#include "hosted/records/KeepAwakeView.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

KeepAwakeGrant KeepAwakeGrant::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .grantedUntil = required<QString>(json, "grantedUntil"),
        .scheduledWakeArmed = required<bool>(json, "scheduledWakeArmed"),
        .reason = required<QString>(json, "reason"),
    };
}

KeepAwakeState KeepAwakeState::decode(const nlohmann::json& json) {
    using namespace decoding;
    // A state may come with or without a grant and a code; the decode does not tie either one to
    // kind.
    return {
        .kind = required<QString>(json, "kind"),
        .grant = optional<KeepAwakeGrant>(json, "grant"),
        .code = optional<QString>(json, "code"),
        .observedAt = required<QString>(json, "observedAt"),
    };
}

KeepAwakeView KeepAwakeView::decode(const nlohmann::json& json) {
    using namespace decoding;
    // The duration bounds are whole seconds, kept in 64 bits as sent.
    return {
        .machineId = required<QString>(json, "machineId"),
        .revision = required<QString>(json, "revision"),
        .state = required<KeepAwakeState>(json, "state"),
        .minDurationSeconds = required<std::int64_t>(json, "minDurationSeconds"),
        .maxDurationSeconds = required<std::int64_t>(json, "maxDurationSeconds"),
        .keepAwakeSupported = required<bool>(json, "keepAwakeSupported"),
        .scheduledWakeSupported = required<bool>(json, "scheduledWakeSupported"),
    };
}

} // namespace veltrune
