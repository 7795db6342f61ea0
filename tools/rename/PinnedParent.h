#pragma once

#include <cstdint>

namespace veltrune::rename {

// Opens the directory at an absolute path without following a symbolic link in its last
// component, and checks that it is still the directory the caller pinned by device and
// inode. Returns 0 and sets `descriptor`, or the errno to report: EINVAL for a relative
// path, the failing call's errno, or ESTALE when the path now leads elsewhere.
int openPinnedParent(const char* path, std::uint64_t device, std::uint64_t inode, int& descriptor);

} // namespace veltrune::rename
