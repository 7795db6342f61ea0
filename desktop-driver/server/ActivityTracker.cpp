/*
 * Counts the requests in flight and records when the last request that is not passive began or
 * ended. Both sit under one mutex, so the connection threads calling begin() and end() and the
 * idle check always see a matching pair.
 */
#include "desktop-driver/server/ActivityTracker.h"

namespace veltrune::driver {

ActivityTracker::ActivityTracker(Clock::time_point created) : m_lastActivity(created) {}

void ActivityTracker::begin(bool passive, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    ++m_inFlight;
    if (!passive) {
        m_lastActivity = now;
    }
}

void ActivityTracker::end(bool passive, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    // Each end() must pair with one earlier begin(). An unmatched end() leaves the count non-zero,
    // and idleExpired() then never reports true.
    --m_inFlight;
    if (!passive) {
        m_lastActivity = now;
    }
}

bool ActivityTracker::idleExpired(Clock::time_point now, std::chrono::duration<double> limit) const {
    std::chrono::duration<double> elapsed;
    {
        std::lock_guard lock(m_mutex);
        if (m_inFlight != 0) {
            return false;
        }
        elapsed = now - m_lastActivity;
    }
    // With a limit of zero, idleExpired() still needs some time to have passed, because the
    // comparison is strict.
    return elapsed > limit;
}

std::int64_t ActivityTracker::inFlight() const {
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

ActivityTracker::Clock::time_point ActivityTracker::lastActivity() const {
    std::lock_guard lock(m_mutex);
    return m_lastActivity;
}

} // namespace veltrune::driver
