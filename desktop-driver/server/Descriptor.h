#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace veltrune::driver {

// "driver.json": where the socket is and which token to send, readable by the user alone.
// Written compactly with sorted keys and every "/" as \/.
namespace descriptor {

std::string serialize(pid_t pid, const std::string& socketPath, const std::string& token);

// Writes the bytes to "<path>.<pid>.tmp" (0600) and renames that over `path`. Throws
// "startup" "Could not write the driver descriptor".
void write(const std::filesystem::path& path, const std::string& bytes);

// The most readPid() reads; a descriptor is a few hundred bytes.
inline constexpr std::size_t maxReadBytes = 4096;

// The bytes of the regular file at `path`, at most `maxBytes` of them; absent when it cannot
// be read, is a symbolic link or anything but a regular file, or is larger.
std::optional<std::string> readSmall(const std::filesystem::path& path, std::size_t maxBytes);

// The integer "pid" of the descriptor at `path`; absent when the file cannot be read or
// parsed, is not an object, or has no integer "pid". A path that is a symbolic link or
// anything but a regular file, or a file larger than maxReadBytes, cannot be read.
std::optional<std::int64_t> readPid(const std::filesystem::path& path);

} // namespace descriptor

} // namespace veltrune::driver
