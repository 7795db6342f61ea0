#pragma once

namespace veltrune::thermals {

// Which sensors stand for the chip temperature, matched case-sensitively on the reading's name:
// 1 for package or die sensors, 2 for system-on-chip sensors (used only when no tier-1 reading
// is valid), 0 for every other sensor.
int sensorTier(const char* name);

} // namespace veltrune::thermals
