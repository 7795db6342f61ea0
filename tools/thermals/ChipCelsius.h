#pragma once

#include "tools/thermals/Reading.h"

#include <optional>

namespace veltrune::thermals {

// The chip temperature from a list of readings: only finite values strictly between 1.0 and
// 150.0 count; the tier-1 readings are used when there is at least one, otherwise the tier-2
// readings; their mean is rounded to a tenth, halves away from zero. A chip's "Tctl" does not
// count when the same chip has a "Tdie" that does. Nothing when no reading counts.
std::optional<double> chipCelsius(const Reading* readings, std::size_t count);

} // namespace veltrune::thermals
