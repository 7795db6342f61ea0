#include "desktop-driver/process/DisplayLoss.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include <X11/Xlib.h>
#include <unistd.h>

namespace veltrune::driver::displayLoss {

namespace {

// Set once by arm(); never freed, since the process ends through it.
std::function<void()>* handler = nullptr;
std::atomic<bool> started{false};

[[noreturn]] void lost() {
    // Both ways can fire, on different threads: the first one ends the process.
    if (started.exchange(true)) {
        while (true) {
            ::pause();
        }
    }
    (*handler)();
    std::_Exit(0);
}

int onInputOutputError(Display*) { lost(); }

void onExit() { lost(); }

} // namespace

void arm(std::function<void()> whenLost) {
    handler = new std::function<void()>(std::move(whenLost));
    XSetIOErrorHandler(onInputOutputError);
    std::atexit(onExit);
}

} // namespace veltrune::driver::displayLoss
