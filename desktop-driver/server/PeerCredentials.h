#pragma once

#include <optional>

#include <sys/types.h>

namespace veltrune::driver {

// Who is at the other end of a connected Unix-domain socket, as the kernel recorded it
// when the peer connected.
namespace peerCredentials {

// The peer's effective user id; absent when the system cannot tell.
std::optional<uid_t> userId(int connection);

// True only when the peer's user id is known and equals `user`.
bool belongsTo(int connection, uid_t user);

} // namespace peerCredentials

} // namespace veltrune::driver
