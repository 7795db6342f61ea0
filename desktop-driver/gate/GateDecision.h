#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// The answer of the phone-message gate.
enum class GateDecision { idle, approved, rejected, autoApproved, autoRejected };

// "idle", "approved", "rejected", "auto-approved", "auto-rejected".
std::string text(GateDecision decision);
std::optional<GateDecision> gateDecision(std::string_view text);

} // namespace veltrune::driver
