#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace veltrune::driver {

// A running process of Claude Desktop.
struct RunningApp {
    std::int32_t pid = 0;
    // Where the process's app is installed, when that can be told.
    std::optional<std::filesystem::path> location;

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

} // namespace veltrune::driver
