#pragma once

#include "desktop-driver/ax/WaitClock.h"

#include <functional>
#include <map>

namespace veltrune::driver {

// Virtual time for the accessibility waits: sleeping only advances the clock, running the
// events that fall due on the way in time order, so a six-second wait costs nothing.
class VirtualClock final : public WaitClock {
public:
    double now() override { return m_now; }
    void sleep(double seconds) override;

    // Runs `event` once the clock reaches now + `delay` (an event due now runs at the next sleep).
    void after(double delay, std::function<void()> event);
    // Runs every event that is due, without advancing.
    void runDue();

    int sleeps() const { return m_sleeps; }
    double slept() const { return m_slept; }

private:
    double m_now = 1000.0;
    double m_slept = 0;
    int m_sleeps = 0;
    std::multimap<double, std::function<void()>> m_events;
};

} // namespace veltrune::driver
