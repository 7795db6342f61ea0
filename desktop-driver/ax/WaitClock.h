#pragma once

namespace veltrune::driver {

// The time the accessibility waits read and the sleep between their tests. The program
// uses the machine's monotonic clock; tests use a virtual clock whose sleep only advances it.
class WaitClock {
public:
    virtual ~WaitClock() = default;

    // Seconds since an arbitrary fixed point.
    virtual double now() = 0;
    // Blocks the calling thread for this many seconds.
    virtual void sleep(double seconds) = 0;
};

} // namespace veltrune::driver
