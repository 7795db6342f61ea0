#pragma once

#include "tools/thermals/Reading.h"

#include <optional>

namespace veltrune::thermals {

// What one pass over the kernel's sensor tree found.
struct ThermalsSample {
    ReadingList readings;
    std::optional<int> pressure; // the highest level of any zone; nothing when no zone could be judged
};

// Reads `root`/class/hwmon and `root`/class/thermal ("/sys" on a real machine). Only sensors
// that can stand for the chip temperature are read as readings; every thermal zone with a
// readable temperature and at least one trip point above 0 degrees counts for the pressure.
// Missing or unreadable files are skipped; nothing here sleeps or starts a process.
void readSysfsThermals(const char* root, ThermalsSample& sample);

} // namespace veltrune::thermals
