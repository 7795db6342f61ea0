/*
 * Decodes the account's setup command list: a list revision plus one summary per token, each with
 * a nested scope. Every level uses designated initializers in declaration order, and states and
 * times stay text.
 */
#include "hosted/records/SetupCommandList.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

SetupCommandSummary::Scope SetupCommandSummary::Scope::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .machineName = required<QString>(json, "machineName"),
        .platform = optional<QString>(json, "platform"),
    };
}

SetupCommandSummary SetupCommandSummary::decode(const nlohmann::json& json) {
    using namespace decoding;
    // redeemedMachineId is a summary's only optional member; inside the scope, only platform is
    // optional.
    return {
        .id = required<QString>(json, "id"),
        .revision = required<QString>(json, "revision"),
        .state = required<QString>(json, "state"),
        .scope = required<Scope>(json, "scope"),
        .createdAt = required<QString>(json, "createdAt"),
        .expiresAt = required<QString>(json, "expiresAt"),
        .redeemedMachineId = optional<QString>(json, "redeemedMachineId"),
    };
}

SetupCommandList SetupCommandList::decode(const nlohmann::json& json) {
    using namespace decoding;
    // The JSON key "tokens" fills the tokens member; the list has its own revision, separate from
    // each summary's.
    return {
        .revision = required<QString>(json, "revision"),
        .tokens = required<std::vector<SetupCommandSummary>>(json, "tokens"),
    };
}

} // namespace veltrune
