/*
 * Rates one zone's temperature against its trip points and keeps the highest rating. Active trip
 * points never raise it.
 */
#include "tools/thermals/ThermalPressure.h"

namespace veltrune::thermals {

namespace {

constexpr long long nearPassiveMilliCelsius = 10000;

int tripPressure(long long milliCelsius, const TripPoint& trip)
{
    const bool reached = milliCelsius >= trip.milliCelsius;
    switch (trip.type) {
    case TripType::critical:
        return reached ? 4 : 0;
    case TripType::hot:
        return reached ? 3 : 0;
    case TripType::passive:
        if (reached)
            return 2;
        // This covers the band within 10 degrees below a passive trip. With the trip at 95000 and
        // the zone at 86000, 86000 >= 85000 gives 1.
        return milliCelsius >= trip.milliCelsius - nearPassiveMilliCelsius ? 1 : 0;
    case TripType::active:
        return 0;
    }
    return 0;
}

} // namespace

int zonePressure(long long milliCelsius, const TripPoint* trips, std::size_t count)
{
    // No trip points give level 0.
    int level = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int tripLevel = tripPressure(milliCelsius, trips[i]);
        if (tripLevel > level)
            level = tripLevel;
    }
    return level;
}

} // namespace veltrune::thermals
