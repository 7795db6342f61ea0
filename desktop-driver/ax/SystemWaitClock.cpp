/*
 * Seconds from steady_clock as a double, so waits ignore wall-clock changes; a zero or negative
 * sleep returns at once.
 */
#include "desktop-driver/ax/SystemWaitClock.h"

#include <chrono>
#include <thread>

namespace veltrune::driver {

double SystemWaitClock::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemWaitClock::sleep(double seconds) {
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

} // namespace veltrune::driver
