/*
 * Decodes one machine's recovery helper status from service JSON, three levels deep. The status
 * may hold the last command, and that command may hold its result. Each level is decoded by its
 * own decode through the same required and optional helpers, and texts such as presence, state and
 * kind are kept as sent.
 */
#include "hosted/records/SentinelStatusView.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

SentinelResult SentinelResult::decode(const nlohmann::json& json) {
    using namespace decoding;
    // A result needs only kind and observedAt; code, detail and reason may each be absent.
    return {
        .kind = required<QString>(json, "kind"),
        .code = optional<QString>(json, "code"),
        .detail = optional<QString>(json, "detail"),
        .reason = optional<QString>(json, "reason"),
        .observedAt = required<QString>(json, "observedAt"),
    };
}

SentinelStatusView::LastCommand SentinelStatusView::LastCommand::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .id = required<QString>(json, "id"),
        .kind = required<QString>(json, "kind"),
        .state = required<QString>(json, "state"),
        .requestedAt = required<QString>(json, "requestedAt"),
        .settledAt = optional<QString>(json, "settledAt"),
        .result = optional<SentinelResult>(json, "result"),
    };
}

SentinelStatusView SentinelStatusView::decode(const nlohmann::json& json) {
    using namespace decoding;
    // machineId, revision, presence and supportedCommands are required; version, both times and
    // lastCommand may be absent.
    return {
        .machineId = required<QString>(json, "machineId"),
        .revision = required<QString>(json, "revision"),
        .presence = required<QString>(json, "presence"),
        .version = optional<QString>(json, "version"),
        .lastStartedAt = optional<QString>(json, "lastStartedAt"),
        .observedAt = optional<QString>(json, "observedAt"),
        .supportedCommands = required<std::vector<QString>>(json, "supportedCommands"),
        .lastCommand = optional<LastCommand>(json, "lastCommand"),
    };
}

} // namespace veltrune
