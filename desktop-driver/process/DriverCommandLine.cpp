/*
 * Finds the first "--dir" and returns the argument after it, or the default when there is none or
 * nothing follows; the program path is searched too.
 */
#include "desktop-driver/process/DriverCommandLine.h"

#include <algorithm>

namespace veltrune::driver {

std::filesystem::path driverDirectory(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& defaultDirectory) {
    const auto option = std::find(arguments.begin(), arguments.end(), "--dir");
    if (option == arguments.end() || std::next(option) == arguments.end()) {
        return defaultDirectory;
    }
    return *std::next(option);
}

} // namespace veltrune::driver
