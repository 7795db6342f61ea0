#pragma once

#include <filesystem>

namespace veltrune::driver {

// The driver directory: created with its missing parents (0700), then required to be a
// real directory, not a symbolic link, owned by this process's real user.
namespace driverDirectory {

// An absolute form without a trailing separator, so the checks see the entry itself.
std::filesystem::path normalized(const std::filesystem::path& directory);

// Throws std::system_error when a folder cannot be created, and "startup" "Driver directory
// is not a directory owned by this user" when the checks fail.
void prepare(const std::filesystem::path& directory);

} // namespace driverDirectory

} // namespace veltrune::driver
