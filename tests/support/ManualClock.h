#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace veltrune::test {

// A clock that moves only when a test moves it. Copies share one time, and the function
// from function() keeps reading it after the clock object is gone. Times are UTC with
// millisecond precision.
class ManualClock {
public:
    // Starts at 2025-01-01T00:00:00Z unless given another time.
    ManualClock();
    explicit ManualClock(QDateTime start);

    QDateTime now() const;
    void set(QDateTime time);
    // Moves the clock by `seconds` (negative goes back), to the millisecond.
    void advance(double seconds);

    // A function reading this clock, for the `now` of the code under test.
    std::function<QDateTime()> function() const;

private:
    std::shared_ptr<QDateTime> m_time;
};

} // namespace veltrune::test
