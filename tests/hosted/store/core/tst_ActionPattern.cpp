/*
 * Tests the store's action pattern, where `run` marks an activity busy, clears its area's error,
 * awaits a body and reports success as a bool, and `handle` turns a caught exception into store
 * state. Failures are sorted by kind: revision conflicts give a toast and a detached refresh,
 * offline and unreachable set the connection state, cancellation stays silent, sign-out ends the
 * session, and everything else becomes an area error. Each test builds a fresh `StoreFixture` and
 * drives tasks with `runTask` or `fixture.settle()`. A `Latch` holds a body mid-flight so busy
 * state can be checked while it waits.
 */
#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedError.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace veltrune;
using namespace veltrune::test;

namespace {

const QString signedOutMessage =
    QStringLiteral("Your session on this Mac ended. Sign in to continue. Veltrune keeps running on this Mac.");

// The `co_return` makes this a coroutine that completes at once when awaited.
QCoro::Task<void> succeed() {
    co_return;
}

// The unreachable `co_return` makes this a coroutine, so the throw is carried by the returned task
// and surfaces when the store awaits it, not when the lambda calls this function.
QCoro::Task<void> throwError(HostedError error) {
    throw error;
    co_return;
}

// The latch is taken by value, so the test relies on copies sharing one state: opening the test's
// latch must release this wait.
QCoro::Task<void> waitAt(Latch latch) {
    co_await latch.wait();
}

QCoro::Task<void> waitThenThrow(Latch latch, HostedError error) {
    co_await latch.wait();
    throw error;
}

// Builds a server problem error whose handling depends on the code string; the status alone is not
// what the store acts on.
HostedError problem(int status, const QString& code) {
    return HostedError::problem(HostedProblem::withCode(status, code));
}

// An error with only a title and no fix, used to seed and compare area errors.
ErrorCopy shown(const QString& title) {
    return ErrorCopy{title, std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};
}

} // namespace

class ActionPatternTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bodyRunsMarkedBusyAndClearsTheAreaError();
    void busyActionDoesNothingAndKeepsTheError();
    void twoPayloadsOfOneActivityRunSideBySide();
    void revisionConflictShowsToastAndRefreshes();
    void offlineAndUnreachable_data();
    void offlineAndUnreachable();
    void otherFailures_data();
    void otherFailures();
    void cancelledActionIsSilent();
    void signedOutEndsTheSessionOnce();
    void sessionEndedHere();
    void errorAccessors();
    void storeGoneWhileTheBodyWaits();
    void detachedFailureIsReportedNotThrown();
};

void ActionPatternTest::bodyRunsMarkedBusyAndClearsTheAreaError() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::folders, shown(QStringLiteral("old"))}, {StoreArea::general, shown(QStringLiteral("g"))}});
    Latch latch;
    // The body is held at the latch, so busy state and error clearing can be seen before it
    // finishes; both must happen as `run` starts, before the body resolves.
    auto running = store.run(StoreActivity::folders, StoreArea::folders, [latch] { return waitAt(latch); });
    QVERIFY(store.isBusy(StoreActivity::folders));
    // Starting an action clears only its own area's error.
    QVERIFY(!store.error(StoreArea::folders));
    // Other areas keep theirs.
    QCOMPARE(store.error(StoreArea::general), std::optional(shown(QStringLiteral("g"))));
    latch.open();
    // `runTask` drives the action to its end; `true` means the body completed without throwing.
    QCOMPARE(runTask(std::move(running)), true);
    QVERIFY(!store.isBusy(StoreActivity::folders));
    // The activity is removed once the action ends, leaving no stale busy entries.
    QVERIFY(store.activities().isEmpty());
}

void ActionPatternTest::busyActionDoesNothingAndKeepsTheError() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    Latch latch;
    // The first sign-in stays running at the latch, so the second call finds the same activity
    // busy.
    auto first = store.run(StoreActivity::signIn, StoreArea::account, [latch] { return waitAt(latch); });
    store.setErrors({{StoreArea::account, shown(QStringLiteral("shown"))}});
    bool ran = false;
    // A busy activity makes `run` return `false` at once without invoking the body, and it leaves
    // the area's error as it was.
    const bool second = runTask(store.run(StoreActivity::signIn, StoreArea::account, [&ran] {
        ran = true;
        return succeed();
    }));
    QCOMPARE(second, false);
    QCOMPARE(ran, false);
    QCOMPARE(store.error(StoreArea::account), std::optional(shown(QStringLiteral("shown"))));
    // A different activity of the same area runs, and clears the area's error as it starts.
    QCOMPARE(runTask(store.run(StoreActivity::resendEmail, StoreArea::account, [] { return succeed(); })), true);
    QVERIFY(!store.error(StoreArea::account));
    latch.open();
    QCOMPARE(runTask(std::move(first)), true);
    QVERIFY(store.activities().isEmpty());
}

void ActionPatternTest::twoPayloadsOfOneActivityRunSideBySide() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    Latch latch;
    // An activity carries a payload, and busy checks compare activity and payload together, so
    // "s1" and "s2" do not block each other.
    const StoreActivity one(StoreActivity::revokeSession, QStringLiteral("s1"));
    const StoreActivity two(StoreActivity::revokeSession, QStringLiteral("s2"));
    auto first = store.run(one, StoreArea::devices, [latch] { return waitAt(latch); });
    auto second = store.run(two, StoreArea::devices, [latch] { return waitAt(latch); });
    QVERIFY(store.isBusy(one) && store.isBusy(two));
    // A different activity of the same area is not busy just because revocations are running.
    QVERIFY(!store.isBusy(StoreActivity::revokeOthers));
    // The same activity with the same payload is refused while the first one still waits.
    QCOMPARE(runTask(store.run(one, StoreArea::devices, [] { return succeed(); })), false);
    latch.open();
    QCOMPARE(runTask(std::move(first)), true);
    QCOMPARE(runTask(std::move(second)), true);
    QVERIFY(store.activities().isEmpty());
}

void ActionPatternTest::revisionConflictShowsToastAndRefreshes() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // The connection is set first, so the check below shows a conflict leaves it untouched.
    store.setConnection(ConnectionState::online);
    // The code decides, whatever the status.
    const bool ok = runTask(store.run(StoreActivity::notifications, StoreArea::notifications,
                                      [] { return throwError(problem(400, QStringLiteral("revision_conflict"))); }));
    // The action reports failure even though the user sees only an informational toast and no area
    // error.
    QCOMPARE(ok, false);
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("This changed on another device. The latest version is loaded."));
    QCOMPARE(store.toast()->symbol, QStringLiteral("arrow.triangle.2.circlepath"));
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(!store.error(StoreArea::notifications));
    QCOMPARE(store.connection(), ConnectionState::online);
    QVERIFY(store.activities().isEmpty());
    // The refresh runs as a task of its own, after the action has ended.
    QVERIFY(!store.lastUpdated());
    // `settle` lets the detached refresh run; it stamps `lastUpdated` with the fixture's clock and
    // then leaves no running tasks.
    fixture.settle();
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
    QCOMPARE(store.runningTasks(), std::size_t(0));
}

void ActionPatternTest::offlineAndUnreachable_data() {
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("quietly");
    QTest::addRow("offline") << true << false;
    QTest::addRow("offline, quietly") << true << true;
    QTest::addRow("unreachable") << false << false;
    QTest::addRow("unreachable, quietly") << false << true;
}

void ActionPatternTest::offlineAndUnreachable() {
    QFETCH(bool, offline);
    QFETCH(bool, quietly);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const HostedError error = offline ? HostedError::offline() : HostedError::unreachable();
    // `handle` is called directly with the exception, as `run` would on a throwing body; `quietly`
    // chooses whether an area error is shown.
    store.handle(std::make_exception_ptr(error), StoreArea::keepAwake, quietly);
    // The connection state follows the error kind in both loud and quiet handling.
    QCOMPARE(store.connection(), offline ? ConnectionState::offline : ConnectionState::unreachable);
    if (quietly) {
        QVERIFY(store.errors().isEmpty());
    } else {
        // The shown error is the error's own copy for the subject "this Mac".
        QCOMPARE(store.error(StoreArea::keepAwake), std::optional(error.copy(QStringLiteral("this Mac"))));
    }

    // Loud replaces what is shown; quiet leaves it alone.
    store.setErrors({{StoreArea::keepAwake, shown(QStringLiteral("earlier"))}});
    store.handle(std::make_exception_ptr(error), StoreArea::keepAwake, quietly);
    QCOMPARE(store.error(StoreArea::keepAwake),
             std::optional(quietly ? shown(QStringLiteral("earlier")) : error.copy(QStringLiteral("this Mac"))));
}

void ActionPatternTest::otherFailures_data() {
    QTest::addColumn<HostedError>("error");
    QTest::addRow("server problem") << problem(500, QStringLiteral("server_error"));
    QTest::addRow("agent") << HostedError::agent(QStringLiteral("launchctl refused"));
    QTest::addRow("agent missing") << HostedError::agentMissing();
    QTest::addRow("invalid response") << HostedError::invalidResponse();
}

void ActionPatternTest::otherFailures() {
    QFETCH(HostedError, error);
    // The expected copy is computed once from the same error and subject the store uses.
    const ErrorCopy expected = error.copy(QStringLiteral("this Mac"));
    {
        // Loud: shown under the area, replacing what was there.
        StoreFixture fixture;
        TestStore& store = fixture.store();
        store.setErrors({{StoreArea::service, shown(QStringLiteral("earlier"))}});
        store.handle(std::make_exception_ptr(error), StoreArea::service, false);
        QCOMPARE(store.error(StoreArea::service), std::optional(expected));
        // Failures other than offline or unreachable leave the connection state at its initial
        // unknown.
        QCOMPARE(store.connection(), ConnectionState::unknown);
    }
    {
        // Quiet: shown only when nothing is shown yet.
        StoreFixture fixture;
        TestStore& store = fixture.store();
        // With no error shown yet, a quiet failure still shows its copy.
        store.handle(std::make_exception_ptr(error), StoreArea::general, true);
        QCOMPARE(store.error(StoreArea::general), std::optional(expected));
        store.setErrors({{StoreArea::general, shown(QStringLiteral("action's error"))}});
        // A second quiet failure does not overwrite the error an action already showed.
        store.handle(std::make_exception_ptr(error), StoreArea::general, true);
        QCOMPARE(store.error(StoreArea::general), std::optional(shown(QStringLiteral("action's error"))));
    }
}

void ActionPatternTest::cancelledActionIsSilent() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::update, shown(QStringLiteral("earlier"))}});
    // Cancellation fails the action but shows nothing; the earlier error is still cleared, because
    // starting the action cleared it.
    const bool ok = runTask(store.run(StoreActivity::installUpdate, StoreArea::update,
                                      [] { return throwError(HostedError::cancelled()); }));
    QCOMPARE(ok, false);
    QVERIFY(store.errors().isEmpty());
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
    // Our own cancellation counts the same.
    store.handle(std::make_exception_ptr(Cancelled()), StoreArea::update, false);
    QVERIFY(store.errors().isEmpty());
}

void ActionPatternTest::signedOutEndsTheSessionOnce() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Every piece of signed-in state is filled first, so the checks below can show which pieces
    // sign-out clears.
    store.setUser(StoreFixture::defaultUser());
    store.setDevices(DeviceSessionList{});
    store.setSecurity(AccountSecuritySummary{});
    PairingState pairing;
    pairing.visible = true;
    pairing.link = QStringLiteral("link");
    store.setPairing(pairing);
    store.setPhase(AppPhase::dashboard);
    store.setStep(SetupStep::done);

    const bool ok = runTask(store.run(StoreActivity::revokeOthers, StoreArea::devices,
                                      [] { return throwError(HostedError::signedOut()); }));
    QCOMPARE(ok, false);
    // Sign-out drops the user, devices, security summary and pairing, and shows a notice in place
    // of an area error.
    QVERIFY(!store.user() && !store.devices() && !store.security());
    QCOMPARE(store.pairing().visible, false);
    QVERIFY(!store.pairing().link);
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.signedOutNotice());
    QCOMPARE(store.signedOutNotice()->title, QStringLiteral("Signed out from another device"));
    QCOMPARE(store.signedOutNotice()->message, signedOutMessage);
    // The phase and step stay.
    QCOMPARE(store.phase(), AppPhase::dashboard);
    QCOMPARE(store.step(), SetupStep::done);

    // Already signed out of the store: no second notice.
    const SignedOutNotice notice = *store.signedOutNotice();
    // With the user already cleared, a later sign-out leaves the existing notice unchanged rather
    // than raising a new one.
    store.handle(std::make_exception_ptr(HostedError::signedOut()), StoreArea::general, true);
    QCOMPARE(store.signedOutNotice(), std::optional(notice));
}

void ActionPatternTest::sessionEndedHere() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // With no user set, ending the session gives no notice.
    store.sessionEnded(false);
    QVERIFY(!store.signedOutNotice());
    store.setUser(StoreFixture::defaultUser());
    store.sessionEnded(false);
    // This path gives a different title from a sign-out reported by the server, but the same
    // message.
    QCOMPARE(store.signedOutNotice()->title, QStringLiteral("Signed out"));
    QCOMPARE(store.signedOutNotice()->message, signedOutMessage);
}

void ActionPatternTest::errorAccessors() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QVERIFY(!store.error(StoreArea::pairing));
    // An exception that is not a hosted error still becomes an area error when handled loudly.
    store.handle(std::make_exception_ptr(std::runtime_error("disk full")), StoreArea::pairing, false);
    QVERIFY(store.error(StoreArea::pairing));
    store.clearError(StoreArea::pairing);
    QVERIFY(!store.error(StoreArea::pairing));
}

void ActionPatternTest::storeGoneWhileTheBodyWaits() {
    StoreFixture fixture;
    Latch latch;
    // The body throws only after the latch opens, which happens after the store is discarded.
    auto running = fixture.store().run(StoreActivity::repair, StoreArea::service,
                                       [latch] { return waitThenThrow(latch, problem(500, QStringLiteral("x"))); });
    fixture.discardStore();
    latch.open();
    // The action ends without touching the store that went away.
    QCOMPARE(runTask(std::move(running)), false);
}

void ActionPatternTest::detachedFailureIsReportedNotThrown() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    Latch latch;
    // `detach` runs the task unawaited under the given name and counts it in `runningTasks` until
    // it ends.
    store.detach(waitThenThrow(latch, problem(500, QStringLiteral("server_error"))), "A test task");
    QCOMPARE(store.runningTasks(), std::size_t(1));
    // The failure is expected as a warning starting with the task name and "failed";
    // `ignoreMessage` keeps the test from flagging it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^A test task failed")));
    latch.open();
    fixture.settle();
    QCOMPARE(store.runningTasks(), std::size_t(0));
    // A detached failure is only logged and sets no area error.
    QVERIFY(store.errors().isEmpty());
}

// Runs the tests with a non-GUI application object, which still provides the event loop the
// coroutines use.
QTEST_GUILESS_MAIN(ActionPatternTest)
#include "tst_ActionPattern.moc"
