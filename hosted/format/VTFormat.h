#pragma once

#include <QString>

#include <cstdint>

// Display forms of temperatures and byte counts. Numbers are rounded half away from zero and
// written in plain ASCII digits whatever the locale; byte units are decimal (factors of 1000).
namespace veltrune::VTFormat {

// "42 °C". A value that is not finite, or whose rounded value does not fit in 64 bits, is a
// reading the app cannot show and gives "Unknown", the text of a missing value.
QString celsius(double degrees);

// "999 B", "1.5 KB", "12 KB", "1 MB"; negative counts give "0 B".
QString bytes(std::int64_t count);

// "2 kilobytes", "1000 kilobytes" (never a singular, never a decimal); negative counts give "0 bytes".
QString spokenBytes(std::int64_t count);

} // namespace veltrune::VTFormat
