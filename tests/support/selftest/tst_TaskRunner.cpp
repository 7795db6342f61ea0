/*
 * Checks runTask, which drives a QCoro task to its end from synchronous test code. It returns the
 * value both of tasks that suspend and of tasks that finish at once. It rethrows an exception
 * thrown after a suspension, and it throws TaskTimeout when the task is still waiting once the
 * given limit passes.
 */
#include "hosted/client/Sleep.h"
#include "tests/support/TaskRunner.h"

#include <QtTest>

#include <stdexcept>

using veltrune::test::runTask;
using veltrune::test::TaskTimeout;

namespace {

QCoro::Task<int> answerLater() {
    co_await veltrune::sleep(0.01);
    co_return 42;
}

QCoro::Task<int> answerAtOnce() { co_return 7; }

QCoro::Task<int> failLater() {
    co_await veltrune::sleep(0.01);
    throw std::logic_error("boom");
}

QCoro::Task<void> neverFinish() { co_await veltrune::sleep(3600); }

} // namespace

class TaskRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void returnsTheValue() {
        QCOMPARE(runTask(answerLater()), 42);
        QCOMPARE(runTask(answerAtOnce()), 7);
    }

    void rethrowsTheException() { QVERIFY_THROWS_EXCEPTION(std::logic_error, runTask(failLater())); }

    void failsAfterTheTimeout() {
        QVERIFY_THROWS_EXCEPTION(TaskTimeout, runTask(neverFinish(), std::chrono::milliseconds(50)));
    }
};

QTEST_GUILESS_MAIN(TaskRunnerTest)
#include "tst_TaskRunner.moc"
