#pragma once

#include "desktop-driver/ax/WaitClock.h"

namespace veltrune::driver {

// The machine's monotonic clock; sleep blocks the thread.
class SystemWaitClock final : public WaitClock {
public:
    double now() override;
    void sleep(double seconds) override;
};

} // namespace veltrune::driver
