/*
 * Keeps the time in one shared QDateTime, so copies and functions from function() read and move
 * the same time; stored times are converted to UTC.
 */
#include "tests/support/ManualClock.h"


#include <cmath>

namespace veltrune::test {

ManualClock::ManualClock() : ManualClock(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)) {}

ManualClock::ManualClock(QDateTime start) : m_time(std::make_shared<QDateTime>(start.toUTC())) {}

QDateTime ManualClock::now() const { return *m_time; }

void ManualClock::set(QDateTime time) { *m_time = time.toUTC(); }

// Rounds to whole milliseconds: 0.0015 seconds moves the clock 2 ms.
void ManualClock::advance(double seconds) {
    *m_time = m_time->addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

std::function<QDateTime()> ManualClock::function() const {
    return [time = m_time] { return *time; };
}

} // namespace veltrune::test
