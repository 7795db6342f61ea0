/*
 * Checks the manual test clock. It starts at a fixed UTC instant and moves only through advance(),
 * which takes fractional and negative seconds, or through set(), which converts other offsets to
 * UTC. Copies share one time, so a function taken from a copy still sees advances made later
 * through the original.
 */
#include "tests/support/ManualClock.h"

#include <QtTest>

using veltrune::test::ManualClock;

class ManualClockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAtTheFixedTime() {
        QCOMPARE(ManualClock().now(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(ManualClock().now().timeSpec(), Qt::UTC);
    }

    void movesOnlyWhenTold() {
        ManualClock clock;
        const auto now = clock.function();
        const QDateTime start = now();
        QCOMPARE(now(), start);
        clock.advance(61.5);
        QCOMPARE(now(), start.addMSecs(61500));
        clock.advance(-1.5);
        QCOMPARE(now(), start.addSecs(60));
        // 12:00 at an offset of +3600 seconds is 11:00 UTC, which is what now() must return.
        clock.set(QDateTime(QDate(2030, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600));
        QCOMPARE(now(), QDateTime(QDate(2030, 6, 1), QTime(11, 0), Qt::UTC));
    }

    void copiesShareOneTime() {
        ManualClock clock;
        std::function<QDateTime()> now;
        {
            ManualClock copy = clock;
            now = copy.function();
        }
        clock.advance(5);
        QCOMPARE(now(), clock.now());
    }
};

QTEST_GUILESS_MAIN(ManualClockTest)
#include "tst_ManualClock.moc"
