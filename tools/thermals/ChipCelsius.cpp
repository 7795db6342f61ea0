#include "tools/thermals/ChipCelsius.h"

#include "tools/thermals/SensorTier.h"

#include <cmath>
#include <cstring>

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

// AMD's "Tctl" is the die temperature plus a fixed offset (10 to 27 degrees on some models)
// meant for fan control. A chip that also shows "Tdie" has such an offset, so its "Tctl" is
// left out; a chip that shows only "Tctl" has none, and its "Tctl" counts.
bool isTctlBesideTdie(const Reading& reading, const Reading* readings, std::size_t count)
{
    static constexpr char tctl[] = "/Tctl";
    const std::size_t length = std::strlen(reading.name);
    if (length < sizeof tctl || std::strcmp(reading.name + length - (sizeof tctl - 1), tctl) != 0)
        return false;
    const std::size_t chipLength = length - (sizeof tctl - 1);
    for (std::size_t i = 0; i < count; ++i) {
        const Reading& other = readings[i];
        if (other.chip == reading.chip && inRange(other.celsius)
            && std::strncmp(other.name, reading.name, chipLength) == 0
            && std::strcmp(other.name + chipLength, "/Tdie") == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<double> chipCelsius(const Reading* readings, std::size_t count)
{
    for (int tier = 1; tier <= 2; ++tier) {
        double sum = 0;
        std::size_t used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (inRange(readings[i].celsius) && sensorTier(readings[i].name) == tier
                && !isTctlBesideTdie(readings[i], readings, count)) {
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
