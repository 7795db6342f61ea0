/*
 * Formats the probe's single JSON output line, writing null for each missing value.
 */
#include "tools/thermals/ThermalsLine.h"

#include <cstdio>

namespace veltrune::thermals {

std::size_t formatThermalsLine(char* line, std::size_t size, std::optional<double> celsius,
                               std::optional<int> pressure)
{
    char celsiusText[32] = "null", pressureText[16] = "null";
    if (celsius)
        std::snprintf(celsiusText, sizeof celsiusText, "%.1f", *celsius);
    if (pressure)
        std::snprintf(pressureText, sizeof pressureText, "%d", *pressure);
    const int length = std::snprintf(line, size, "{\"celsius\":%s,\"pressure\":%s}\n", celsiusText, pressureText);
    // snprintf returns the untruncated length, so a cut-short line reports size - 1, the number of
    // characters actually stored. An encoding error gives 0.
    return length < 0 ? 0 : static_cast<std::size_t>(length) < size ? static_cast<std::size_t>(length) : size - 1;
}

} // namespace veltrune::thermals
