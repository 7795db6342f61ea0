#pragma once

#include <cstdint>

namespace veltrune::driver {

// Carried in the descriptor and the ping result; requests must send it as "v".
inline constexpr std::int64_t driverProtocolVersion = 1;
inline constexpr const char* driverVersion = "1.0.0";

} // namespace veltrune::driver
