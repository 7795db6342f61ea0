// veltrune-thermals: prints the chip temperature and the thermal pressure level as one JSON
// line. Takes no input, writes nothing to standard error and always exits 0.
#include "tools/thermals/ThermalsProbe.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

int main()
{
    // A reader that has gone away must not end the run with a signal: the exit status is 0.
    std::signal(SIGPIPE, SIG_IGN);
    char line[128];
    const std::size_t length = veltrune::thermals::probeThermals("/sys", line, sizeof line);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t count = ::write(STDOUT_FILENO, line + written, length - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    return 0;
}
