#pragma once

#include <cstddef>
#include <functional>

namespace veltrune {

// A place on screen where an action's error is shown: the keys of the store's error table.
enum class StoreArea : std::size_t {
    account,
    enrollment,
    folders,
    providers,
    keepAwake,
    health,
    service,
    update,
    loginItem,
    notifications,
    pairing,
    devices,
    security,
    setupCommand,
    general,
};
inline constexpr std::size_t storeAreaCount = static_cast<std::size_t>(StoreArea::general) + 1;

// The case's position.
inline std::size_t qHash(StoreArea area, std::size_t seed = 0) noexcept {
    return std::hash<std::size_t>()(static_cast<std::size_t>(area)) ^ seed;
}

} // namespace veltrune
