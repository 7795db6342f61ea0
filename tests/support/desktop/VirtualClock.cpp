/*
 * Virtual time for the simulation. after() queues an event at now plus its delay, with negative
 * delays treated as zero. sleep() advances to its end, running every event due by then in time
 * order, including events that those events schedule within the window. runDue() runs the events
 * due now without moving time.
 */
#include "VirtualClock.h"

#include <utility>

namespace veltrune::driver {

void VirtualClock::sleep(double seconds) {
    ++m_sleeps;
    const double start = m_now;
    const double end = start + (seconds > 0 ? seconds : 0);
    while (!m_events.empty() && m_events.begin()->first <= end) {
        auto first = m_events.begin();
        // Overdue events do not move the time backwards.
        if (first->first > m_now) {
            m_now = first->first;
        }
        auto event = std::move(first->second);
        m_events.erase(first);
        event();
    }
    m_slept += end - start;
    m_now = end;
}

void VirtualClock::after(double delay, std::function<void()> event) {
    m_events.emplace(m_now + (delay > 0 ? delay : 0), std::move(event));
}

void VirtualClock::runDue() {
    while (!m_events.empty() && m_events.begin()->first <= m_now) {
        auto first = m_events.begin();
        auto event = std::move(first->second);
        m_events.erase(first);
        event();
    }
}

} // namespace veltrune::driver
