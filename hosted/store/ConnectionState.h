#pragma once

#include <cstddef>
#include <functional>

namespace veltrune {

// Whether the hosted service can be reached.
enum class ConnectionState : std::size_t {
    // Before the first health check.
    unknown,
    online,
    offline,
    unreachable,
};

inline std::size_t qHash(ConnectionState state, std::size_t seed = 0) noexcept {
    return std::hash<std::size_t>()(static_cast<std::size_t>(state)) ^ seed;
}

} // namespace veltrune
