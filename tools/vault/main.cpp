// VeltruneVault: keeps the local agent service's secrets in the user's keychain. One JSON
// request on standard input; "read" answers with the secret's bytes on standard output; the
// outcome is the exit status, and a failure adds one fixed line on standard error. No
// arguments, no configuration, no retries, nothing logged.

#include "platform/keychain/SecretServiceKeychain.h"
#include "tools/vault/Vault.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads standard input to its end, keeping no more than `keep` bytes (enough to see that a
// request is too large). False when it cannot be read.
bool readStandardInput(std::size_t keep, std::string& input) {
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        const auto room = keep - input.size();
        input.append(buffer, std::min(static_cast<std::size_t>(count), room));
    }
}

// A standard descriptor that the caller left closed is taken by /dev/null, opened read-only:
// otherwise the next descriptor opened (one of the Secret Service connection's) would get its
// number, and the secret or the failure line would be written into it. Writing to it fails,
// so a secret that cannot be delivered still makes the run fail. False when one stays free.
bool holdStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        // Opening takes the lowest free number: this one, since the ones below it are open by now.
        if (::fcntl(descriptor, F_GETFD) < 0 && errno == EBADF &&
            ::open("/dev/null", O_RDONLY | O_CLOEXEC) != descriptor) {
            return false;
        }
    }
    return true;
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace

int main() {
    // A reader that goes away makes the write fail instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::string input;
        if (holdStandardDescriptors() && readStandardInput(veltrune::vault::maxInputBytes + 1, input)) {
            veltrune::SecretServiceKeychain keychain;
            const std::string output = veltrune::vault::Vault(keychain).handle(input);
            if (writeAll(STDOUT_FILENO, output)) {
                return 0;
            }
        }
    } catch (...) {
        // Every failure ends the same way.
    }
    writeAll(STDERR_FILENO, veltrune::vault::failureLine);
    return 1;
}
