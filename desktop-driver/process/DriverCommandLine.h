#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltrune::driver {

// The driver directory named on the command line: the argument after the first "--dir"
// (the program path included in the search), else `defaultDirectory`, also when "--dir" is
// the last argument. Every other argument is ignored.
std::filesystem::path driverDirectory(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& defaultDirectory);

} // namespace veltrune::driver
