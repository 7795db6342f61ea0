#pragma once

#include <cstddef>

namespace veltrune::thermals {

// The whole probe: reads the sensor tree under `sysfsRoot`, chooses the chip temperature and
// writes the output line into `line`. Returns the line's length.
std::size_t probeThermals(const char* sysfsRoot, char* line, std::size_t size);

} // namespace veltrune::thermals
