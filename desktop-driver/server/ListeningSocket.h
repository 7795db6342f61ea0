#pragma once

#include <string>

namespace veltrune::driver {

// The driver's Unix-domain stream socket, bound with permissions 0600.
namespace listeningSocket {

// The longest socket path: it and its terminating zero fill the 104-byte path field that
// the narrowest Unix socket address offers.
inline constexpr std::size_t maxPathBytes = 103;
inline constexpr int backlog = 16;

// Removes whatever is at `path`, binds a new socket there under the file-creation mask 0177,
// sets the file to 0600 and listens. Throws "startup" errors: "socket() failed", "Socket
// path too long", "Could not listen on the driver socket".
int bindAndListen(const std::string& path);

} // namespace listeningSocket

} // namespace veltrune::driver
