#pragma once

#include <cstddef>
#include <optional>

namespace veltrune::thermals {

// Writes the output line {"celsius":X,"pressure":Y} and its newline into `line`: the
// temperature with one digit after the point, the pressure as an integer, each null when
// missing. Returns the line's length.
std::size_t formatThermalsLine(char* line, std::size_t size, std::optional<double> celsius,
                               std::optional<int> pressure);

} // namespace veltrune::thermals
