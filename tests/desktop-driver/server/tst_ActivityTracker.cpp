/*
 * Checks ActivityTracker, which keeps the time of last activity and a count of requests in flight,
 * and answers idleExpired for a given time and limit. Every time point is built from a fixed
 * start, so no clock is read. Passive requests count as in flight without moving the last activity
 * time.
 */
#include "desktop-driver/server/ActivityTracker.h"

#include <QtTest>

using veltrune::driver::ActivityTracker;
using namespace std::chrono;

namespace {

// The start is 1000 s after the clock's epoch; all times in the tests are offsets from it.
const ActivityTracker::Clock::time_point start{seconds(1000)};
constexpr duration<double> limit{900.0};

} // namespace

class ActivityTrackerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exitsOnlyStrictlyAfterTheLimit_data() {
        QTest::addColumn<double>("elapsedSeconds");
        QTest::addColumn<bool>("expired");
        QTest::addRow("just started") << 0.0 << false;
        // Expiry needs strictly more than the limit, so exactly 900 s idle does not expire.
        QTest::addRow("exactly the limit") << 900.0 << false;
        QTest::addRow("a millisecond past") << 900.001 << true;
        QTest::addRow("next check") << 960.0 << true;
    }
    void exitsOnlyStrictlyAfterTheLimit() {
        QFETCH(double, elapsedSeconds);
        QFETCH(bool, expired);
        const ActivityTracker tracker(start);
        const auto now = start + duration_cast<ActivityTracker::Clock::duration>(duration<double>(elapsedSeconds));
        QCOMPARE(tracker.idleExpired(now, limit), expired);
    }

    void requestInFlightHoldsTheExit() {
        ActivityTracker tracker(start);
        tracker.begin(true, start);
        // While a request is in flight, even five hours idle does not expire.
        QVERIFY(!tracker.idleExpired(start + hours(5), limit));
        QCOMPARE(tracker.inFlight(), 1);
        // The passive request left the last activity at start, so ending it makes the tracker
        // expire at once.
        tracker.end(true, start + hours(5));
        QCOMPARE(tracker.inFlight(), 0);
        QVERIFY(tracker.idleExpired(start + hours(5), limit));
    }

    void passiveRequestsLeaveTheClock() {
        ActivityTracker tracker(start);
        tracker.begin(true, start + seconds(100));
        tracker.end(true, start + seconds(200));
        QCOMPARE(tracker.lastActivity(), start);
    }

    void otherRequestsMoveTheClockAtStartAndEnd() {
        ActivityTracker tracker(start);
        tracker.begin(false, start + seconds(100));
        QCOMPARE(tracker.lastActivity(), start + seconds(100));
        tracker.end(false, start + seconds(400));
        QCOMPARE(tracker.lastActivity(), start + seconds(400));
        // The last activity is at 400 s, so 1300 s is exactly the 900 s limit and 1301 s is past
        // it.
        QVERIFY(!tracker.idleExpired(start + seconds(1300), limit));
        QVERIFY(tracker.idleExpired(start + seconds(1301), limit));
    }
};

QTEST_GUILESS_MAIN(ActivityTrackerTest)
#include "tst_ActivityTracker.moc"
