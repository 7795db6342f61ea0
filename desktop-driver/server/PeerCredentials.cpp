/*
 * Reads the connected peer's credentials with SO_PEERCRED and compares the user id.
 */
#include "desktop-driver/server/PeerCredentials.h"

#include <sys/socket.h>

namespace veltrune::driver::peerCredentials {

std::optional<uid_t> userId(int connection) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A short or odd-sized answer is treated as unknown, not as a user id.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool belongsTo(int connection, uid_t user) {
    const auto peer = userId(connection);
    return peer.has_value() && *peer == user;
}

} // namespace veltrune::driver::peerCredentials
