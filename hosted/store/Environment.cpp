#include "hosted/store/Environment.h"

#include "hosted/client/Sleep.h"

#include <limits>

namespace veltrune {

std::uint64_t Environment::sleepNanoseconds(double seconds) {
    const double nanoseconds = seconds * 1'000'000'000.0;
    // NaN, zero and negative products.
    if (!(nanoseconds > 0)) {
        return 0;
    }
    // 2^64 is exactly representable; anything at or above it does not fit.
    if (nanoseconds >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(nanoseconds);
}

QCoro::Task<void> Environment::defaultSleep(double seconds, CancelToken token) {
    const std::uint64_t nanoseconds = sleepNanoseconds(seconds);
    co_await veltrune::sleep(static_cast<double>(nanoseconds) / 1'000'000'000.0, std::move(token));
}

QCoro::Task<bool> Environment::noRelocation() {
    co_return false;
}

} // namespace veltrune
