/*
 * Tests the cancellable sleep task and its token, running each task with the test helper. A sleep
 * lasts at least its duration. Negative, NaN and zero durations end within the helper's two-second
 * bound. A token cancelled beforehand throws Cancelled, and cancelling during a long sleep wakes
 * it early. Copies of a token share one state, and its callback runs once however often cancel is
 * called.
 */
#include "hosted/client/Cancelled.h"
#include "hosted/client/Sleep.h"
#include "tests/support/TaskRunner.h"

#include <QElapsedTimer>
#include <QtTest>

#include <limits>

using namespace veltrune;
using veltrune::test::runTask;

class SleepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sleepsAtLeastTheDuration() {
        QElapsedTimer timer;
        timer.start();
        runTask(veltrune::sleep(0.05));
        // 45 ms rather than 50 leaves room for a timer that fires slightly early.
        QVERIFY(timer.elapsed() >= 45);
    }

    void degenerateDurationsCountAsZero_data() {
        QTest::addColumn<double>("seconds");
        QTest::addRow("negative") << -5.0;
        QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::addRow("zero") << 0.0;
    }
    void degenerateDurationsCountAsZero() {
        QFETCH(double, seconds);
        runTask(veltrune::sleep(seconds), std::chrono::seconds(2));
    }

    void cancelledTokenThrowsAtOnce() {
        CancelToken token;
        token.cancel();
        QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(veltrune::sleep(0, token)));
    }

    void cancellingWakesTheSleeper() {
        CancelToken token;
        QTimer::singleShot(20, [token] { token.cancel(); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(veltrune::sleep(60, token)));
        QVERIFY(timer.elapsed() < 5000);
    }

    void cancellingAfterTheSleepChangesNothing() {
        CancelToken token;
        runTask(veltrune::sleep(0.01, token));
        token.cancel();
        QVERIFY(token.isCancelled());
    }

    void copiesShareOneToken() {
        CancelToken token;
        const CancelToken copy = token;
        int calls = 0;
        QObject context;
        copy.onCancel(&context, [&calls] { ++calls; });
        token.cancel();
        token.cancel();
        QCOMPARE(calls, 1);
        QVERIFY(copy.isCancelled());
    }
};

QTEST_GUILESS_MAIN(SleepTest)
#include "tst_Sleep.moc"
