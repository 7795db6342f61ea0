/*
 * Two stateless helpers over POSIX calls. spawn builds null-terminated argv and envp arrays of
 * pointers into the given strings and starts the program with posix_spawn, returning -1 on failure
 * without waiting for the child. roundTrip connects a Unix stream socket, sends the line once and
 * reads until end of stream, returning an empty or partial reply when any step fails.
 */
#pragma once

// What the Chromium benchmarks share: starting a program with extra environment, and one
// request line to the driver's socket with its whole reply (until the driver closes).
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

extern char** environ;

namespace veltrune::bench {

inline pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    // The extra variables come first, ahead of the inherited ones, including any inherited
    // variable with the same name.
    std::vector<std::string> environment(extraEnvironment);
    for (char** each = environ; *each != nullptr; ++each) {
        environment.emplace_back(*each);
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // The pointers refer into `arguments` and `environment`, which live until posix_spawn
        // returns; the const_cast only meets its char* array type.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] must be a path: posix_spawn, unlike posix_spawnp, does not search PATH.
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

inline std::string roundTrip(const std::string& socketPath, const std::string& line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A longer path is cut short; the last byte stays zero from the value-initialised address.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string reply;
    if (socket < 0) {
        return reply;
    }
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a partial send
    // counts as failure and skips reading.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        char chunk[65536];
        while (true) {
            const ssize_t count = ::recv(socket, chunk, sizeof chunk, 0);
            // An interrupted read retries; an error or 0 bytes (the peer closed) ends the reply,
            // keeping what already arrived.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            reply.append(chunk, static_cast<std::size_t>(count));
        }
    }
    ::close(socket);
    return reply;
}

} // namespace veltrune::bench
