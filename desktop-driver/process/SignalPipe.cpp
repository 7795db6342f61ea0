/*
 * Makes a non-blocking, close-on-exec pipe and points the given signals at a handler that writes
 * one byte to it.
 */
#include "desktop-driver/process/SignalPipe.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace veltrune::driver::signalPipe {

namespace {

int writeEnd = -1;

void onSignal(int) {
    // write may set errno; restoring it keeps the interrupted code's errno intact. A full pipe
    // makes the write fail without blocking, and its unread bytes still wake the reader.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

int install(std::initializer_list<int> signals) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signals) {
        ::sigaction(signal, &action, nullptr);
    }
    return ends[0];
}

} // namespace veltrune::driver::signalPipe
