/*
 * Converts gate decisions to and from their text names through one table, so both directions
 * always agree.
 */
#include "desktop-driver/gate/GateDecision.h"

#include <array>
#include <utility>

namespace veltrune::driver {

namespace {

constexpr std::array<std::pair<GateDecision, std::string_view>, 5> texts{{
    {GateDecision::idle, "idle"},
    {GateDecision::approved, "approved"},
    {GateDecision::rejected, "rejected"},
    {GateDecision::autoApproved, "auto-approved"},
    {GateDecision::autoRejected, "auto-rejected"},
}};

} // namespace

// A value not in the table yields an empty string.
std::string text(GateDecision decision) {
    for (const auto& [candidate, name] : texts) {
        if (candidate == decision) {
            return std::string(name);
        }
    }
    return {};
}

// The match is exact and case-sensitive; any other text gives nullopt.
std::optional<GateDecision> gateDecision(std::string_view text) {
    for (const auto& [candidate, name] : texts) {
        if (name == text) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace veltrune::driver
