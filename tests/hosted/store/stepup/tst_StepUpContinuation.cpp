/*
 * Tests a one-shot continuation that a coroutine awaits for either a receipt string or an
 * exception. Each test starts awaitOn, which records what the await produced into a shared
 * Outcome, and runTask then drives the waiting task to its end. Together the tests pin down four
 * rules. resume settles only once and hands the result over later rather than inside the call.
 * Destroying an unsettled continuation cancels the waiter with HostedError. Awaiting a
 * continuation that has already settled finishes at once.
 */
#include "hosted/client/HostedError.h"
#include "hosted/client/StepUpContinuation.h"
#include "tests/support/TaskRunner.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Shared between the test and the coroutine so the test can inspect the result after the task has
// run; done tells "still waiting" apart from "finished with receipt or error".
struct Outcome {
    bool done = false;
    QString receipt;
    std::exception_ptr error;
};

QCoro::Task<void> awaitOn(std::shared_ptr<StepUpContinuation> continuation, std::shared_ptr<Outcome> outcome) {
    // Only the awaiter is kept while waiting, not the waiter itself.
    auto awaiter = continuation->wait();
    // The coroutine parameter is a shared_ptr, so without this reset the frame would keep the
    // continuation alive and destroyedUnsettledCancels could never destroy it while the coroutine
    // waits.
    continuation.reset();
    try {
        outcome->receipt = co_await awaiter;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set on both the receipt and the error path, so a true done with an empty error means a
    // receipt arrived.
    outcome->done = true;
}

} // namespace

class StepUpContinuationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resumesOnALaterTurnWithTheReceipt();
    void settlesOnce();
    void errorIsRethrown();
    void destroyedUnsettledCancels();
    void awaitedAfterSettling();
};

void StepUpContinuationTest::resumesOnALaterTurnWithTheReceipt() {
    auto continuation = std::make_shared<StepUpContinuation>();
    auto outcome = std::make_shared<Outcome>();
    auto waiting = awaitOn(continuation, outcome);
    QVERIFY(!outcome->done);
    // resume returns true when this call is the one that settles the continuation.
    QVERIFY(continuation->resume(QStringLiteral("r-1")));
    // Not inside resume(): the settling code finishes first.
    QVERIFY(!outcome->done);
    QVERIFY(continuation->settled());
    // Only once the task is driven here does the coroutine see the receipt.
    runTask(std::move(waiting));
    QVERIFY(outcome->done);
    QCOMPARE(outcome->receipt, QStringLiteral("r-1"));
    QVERIFY(!outcome->error);
}

void StepUpContinuationTest::settlesOnce() {
    auto continuation = std::make_shared<StepUpContinuation>();
    auto outcome = std::make_shared<Outcome>();
    auto waiting = awaitOn(continuation, outcome);
    QVERIFY(continuation->resume(QStringLiteral("first")));
    // Every later resume, with a receipt or an exception, returns false and leaves the first
    // receipt in place.
    QVERIFY(!continuation->resume(QStringLiteral("second")));
    QVERIFY(!continuation->resume(std::make_exception_ptr(HostedError::offline())));
    runTask(std::move(waiting));
    QCOMPARE(outcome->receipt, QStringLiteral("first"));
    QVERIFY(!outcome->error);
}

void StepUpContinuationTest::errorIsRethrown() {
    auto continuation = std::make_shared<StepUpContinuation>();
    auto outcome = std::make_shared<Outcome>();
    auto waiting = awaitOn(continuation, outcome);
    QVERIFY(continuation->resume(std::make_exception_ptr(std::runtime_error("boom"))));
    runTask(std::move(waiting));
    QVERIFY(outcome->error);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(outcome->error));
}

void StepUpContinuationTest::destroyedUnsettledCancels() {
    auto continuation = std::make_shared<StepUpContinuation>();
    auto outcome = std::make_shared<Outcome>();
    auto waiting = awaitOn(continuation, outcome);
    // This drops the last owner while the coroutine is still suspended.
    continuation.reset();
    // The cancellation is not delivered inside the destructor; the waiter only sees it when the
    // task runs.
    QVERIFY(!outcome->done);
    runTask(std::move(waiting));
    QVERIFY(outcome->error);
    try {
        std::rethrow_exception(outcome->error);
    } catch (const HostedError& error) {
        QVERIFY(error.is<HostedError::Cancelled>());
    }
}

void StepUpContinuationTest::awaitedAfterSettling() {
    auto continuation = std::make_shared<StepUpContinuation>();
    QVERIFY(continuation->resume(QStringLiteral("early")));
    auto outcome = std::make_shared<Outcome>();
    auto waiting = awaitOn(continuation, outcome);
    // An already settled continuation completes the await synchronously inside awaitOn, before
    // runTask is reached.
    QVERIFY(outcome->done);
    QCOMPARE(outcome->receipt, QStringLiteral("early"));
    runTask(std::move(waiting));
}

QTEST_GUILESS_MAIN(StepUpContinuationTest)
#include "tst_StepUpContinuation.moc"
