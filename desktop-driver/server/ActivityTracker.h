#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace veltrune::driver {

// The server's in-flight count and last-activity time, both under one lock. A request
// counts from begin() to end(); only requests that are not passive move the clock.
class ActivityTracker {
public:
    using Clock = std::chrono::steady_clock;

    explicit ActivityTracker(Clock::time_point created);

    void begin(bool passive, Clock::time_point now);
    void end(bool passive, Clock::time_point now);

    // Nothing in flight and strictly more than `limit` since the last activity.
    bool idleExpired(Clock::time_point now, std::chrono::duration<double> limit) const;

    std::int64_t inFlight() const;
    Clock::time_point lastActivity() const;

private:
    mutable std::mutex m_mutex;
    std::int64_t m_inFlight = 0;
    Clock::time_point m_lastActivity;
};

} // namespace veltrune::driver
