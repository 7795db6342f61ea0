#pragma once

#include <cstddef>

namespace veltrune::thermals {

// Reads the small text file `name` in the open directory `directory` into `text` without its
// trailing newline. False when it cannot be read, is empty or does not fit.
bool readSysfsText(int directory, const char* name, char* text, std::size_t size);

// Reads a file that holds one decimal integer (an optional minus sign and digits, then an
// optional newline). False when it cannot be read or holds anything else.
bool readSysfsInteger(int directory, const char* name, long long& value);

// True when `entry` is `prefix`, one or more digits and `suffix` ("temp3_input",
// "trip_point_0_type", "thermal_zone2"); `index` receives the digits' value.
bool matchIndexedName(const char* entry, const char* prefix, const char* suffix, int& index);

} // namespace veltrune::thermals
