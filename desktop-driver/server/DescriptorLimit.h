#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrune::driver {

// The process's limit on open descriptors. Each connection holds one, so the common soft
// limit of 1,024 would let a crowd of slow callers lock every other caller out.
namespace descriptorLimit {

// Raises the soft limit to the hard limit; returns the soft limit in force afterwards.
std::uint64_t raise();

// How many connections to hold at once under `limit` open descriptors: `preferred`, but
// leaving room for the descriptors the process needs besides its connections.
std::size_t connectionBound(std::uint64_t limit, std::size_t preferred);

} // namespace descriptorLimit

} // namespace veltrune::driver
