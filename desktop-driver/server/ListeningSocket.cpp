/*
 * Creates the driver's listening socket at a filesystem path, throwing a startup DriverError on
 * each failure. The socket is never reachable with wider permissions than owner read and write,
 * and a descriptor that fails any step is closed before the throw.
 */
#include "desktop-driver/server/ListeningSocket.h"

#include "desktop-driver/protocol/DriverError.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrune::driver::listeningSocket {

int bindAndListen(const std::string& path) {
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        throw DriverError::socketFailed();
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled, so a path of at most maxPathBytes bytes still leaves a
    // terminating zero inside sun_path.
    if (path.size() > maxPathBytes) {
        ::close(listener);
        throw DriverError::socketPathTooLong();
    }
    std::memcpy(address.sun_path, path.data(), path.size());

    // With mask 0177 the socket file is created owner-only, so no other user can connect before
    // chmod runs; the previous mask comes back whether or not binding succeeded.
    const mode_t previousMask = ::umask(0177);
    const bool listening = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                           ::chmod(path.c_str(), 0600) == 0 && ::listen(listener, backlog) == 0;
    ::umask(previousMask);
    if (!listening) {
        ::close(listener);
        throw DriverError::couldNotListen();
    }
    return listener;
}

} // namespace veltrune::driver::listeningSocket
