#pragma once

#include "desktop-driver/gate/IdleTimeSource.h"

namespace veltrune::driver {

// The idle time without a display to read it from: the user always counts as present
// (0 seconds idle), so a gate never skips asking because it wrongly believes nobody is there.
class PresentUserIdleTime final : public IdleTimeSource {
public:
    double idleSeconds() const override { return 0.0; }
};

} // namespace veltrune::driver
