#pragma once

#include <QString>

#include <array>
#include <optional>

namespace veltrune {

// The wizard's steps. The raw values are stored (the completed steps are kept as their
// comma-joined numbers), so they never change.
enum class SetupStep : int {
    welcome = 0,
    account = 1,
    thisMac = 2,
    folders = 3,
    providers = 4,
    stayAvailable = 5,
    phone = 6,
    done = 7,
};

namespace SetupSteps {

// The eight steps in raw-value order.
inline constexpr std::array<SetupStep, 8> allCases = {
    SetupStep::welcome,   SetupStep::account,       SetupStep::thisMac, SetupStep::folders,
    SetupStep::providers, SetupStep::stayAvailable, SetupStep::phone,   SetupStep::done,
};

constexpr int rawValue(SetupStep step) { return static_cast<int>(step); }
// The step for 0 to 7; none for any other number.
std::optional<SetupStep> fromRawValue(int rawValue);
QString title(SetupStep step);
// The name of the system symbol shown beside the title.
QString symbol(SetupStep step);

} // namespace SetupSteps

// Steps are hashed by raw value, so they can be kept in a QSet.
inline std::size_t qHash(SetupStep step, std::size_t seed = 0) noexcept {
    return static_cast<std::size_t>(step) ^ seed;
}

} // namespace veltrune
