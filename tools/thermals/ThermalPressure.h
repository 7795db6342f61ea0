#pragma once

#include <cstddef>

namespace veltrune::thermals {

enum class TripType { critical, hot, passive, active };

// One trip point of a thermal zone, in millidegrees Celsius as the kernel reports it.
struct TripPoint {
    TripType type = TripType::active;
    long long milliCelsius = 0;
};

// The pressure level 0 to 4 of one zone at `milliCelsius`: 4 at or above a critical trip
// point, 3 at or above a hot one, 2 at or above a passive one, 1 within 10 degrees below a
// passive one, otherwise 0.
int zonePressure(long long milliCelsius, const TripPoint* trips, std::size_t count);

} // namespace veltrune::thermals
