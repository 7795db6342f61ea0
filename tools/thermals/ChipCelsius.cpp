#include "tools/thermals/ChipCelsius.h"

#include "tools/thermals/SensorTier.h"

#include <cmath>

namespace veltrune::thermals {

namespace {

bool inRange(double celsius) { return std::isfinite(celsius) && celsius > 1.0 && celsius < 150.0; }

// Halves away from zero; `value` is within the accepted range, so the cast cannot overflow.
double roundToTenth(double value)
{
    const double scaled = value * 10;
    long long whole = static_cast<long long>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return static_cast<double>(whole) / 10;
}

} // namespace

std::optional<double> chipCelsius(const Reading* readings, std::size_t count)
{
    for (int tier = 1; tier <= 2; ++tier) {
        double sum = 0;
        std::size_t used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (inRange(readings[i].celsius) && sensorTier(readings[i].name) == tier) {
                sum += readings[i].celsius;
                ++used;
            }
        }
        if (used > 0)
            return roundToTenth(sum / static_cast<double>(used));
    }
    return std::nullopt;
}

} // namespace veltrune::thermals
