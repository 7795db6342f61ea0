/*
 * Tests that installing the agent service is single-flight. Callers that arrive while an
 * installation runs await that same one, and a finished installation, failed or not, no longer
 * absorbs new calls. The fixture's fake runtime is steered by needed, failure and a hold latch,
 * and it counts its installs. The outcome helper turns each awaited task into a string, so the
 * thrown error can be compared directly.
 */
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Awaits the installation and tells what it threw (empty when it succeeded).
QCoro::Task<QString> outcome(QCoro::Task<void> task) {
    // Only HostedError is caught; any other exception passes through to the caller.
    try {
        co_await std::move(task);
    } catch (const HostedError& error) {
        // get_if yields null when the error holds another alternative, which then reports as
        // other.
        const auto* agent = std::get_if<HostedError::Agent>(&error.value());
        co_return agent ? QStringLiteral("agent: ") + agent->message : QStringLiteral("other");
    }
    co_return QString();
}

} // namespace

// The single-flight installation of the agent service that ships with the app.
class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingToInstallClearsTheFailure();
    void twoCallersShareOneInstallation_data();
    void twoCallersShareOneInstallation();
    void failureNamesTheCause_data();
    void failureNamesTheCause();
    void setUpThisMacIgnoresTheFailure();
    void aLaterCallInstallsAgain();
};

// With no installation needed, the call still clears a stale failure and leaves the install count
// at zero.
void InstallTest::nothingToInstallClearsTheFailure() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setSetUpFailure(ErrorCopy{QStringLiteral("old"), std::nullopt, ErrorCopy::Fix::tryAgain, std::nullopt, false});
    runTask(store.installRuntimeIfNeeded());
    QVERIFY(!store.setUpFailure());
    QCOMPARE(fixture.runtime->installs(), 0);
}

void InstallTest::twoCallersShareOneInstallation_data() {
    QTest::addColumn<bool>("fails");
    QTest::addRow("succeeding") << false;
    QTest::addRow("failing") << true;
}

void InstallTest::twoCallersShareOneInstallation() {
    QFETCH(bool, fails);
    StoreFixture fixture;
    Latch latch;
    fixture.runtime->needed = true;
    // The latch holds the installation open, so the later calls arrive while it runs.
    fixture.runtime->hold = latch;
    if (fails) {
        fixture.runtime->failure = std::make_exception_ptr(HostedError::agent(QStringLiteral("no space left")));
    }
    TestStore& store = fixture.store();

    auto first = outcome(store.installRuntimeIfNeeded());
    QVERIFY(store.isBusy(StoreActivity::setUpMac));
    // The second install call and setUpThisMac both join the running installation; the count stays
    // at one.
    auto second = outcome(store.installRuntimeIfNeeded());
    auto third = outcome(store.setUpThisMac());
    QCOMPARE(fixture.runtime->installs(), 1);
    latch.open();
    const QString expected = fails ? QStringLiteral("agent: no space left") : QString();
    // Awaiting the second caller before the first shows that both get the same result whatever the
    // order.
    QCOMPARE(runTask(std::move(second)), expected);
    QCOMPARE(runTask(std::move(first)), expected);
    // setUpThisMac ends normally even when the shared installation fails.
    QCOMPARE(runTask(std::move(third)), QString());
    QCOMPARE(fixture.runtime->installs(), 1);
    QVERIFY(!store.isBusy(StoreActivity::setUpMac));
    QCOMPARE(store.setUpFailure().has_value(), fails);
}

void InstallTest::failureNamesTheCause_data() {
    QTest::addColumn<bool>("refused");
    QTest::addColumn<std::optional<QString>>("body");
    QTest::addColumn<QString>("thrown");

    // The agent's message, two lines ending in a newline, is expected to come down to its last
    // line, installer exited with 3, as both the thrown message and the failure's body.
    QTest::addRow("the installer's own words") << false << std::optional(QStringLiteral("installer exited with 3"))
                                               << QStringLiteral("agent: installer exited with 3");
    // A text without a body: the caller hears its title.
    QTest::addRow("a text without a body") << true << std::optional<QString>()
                                           << QStringLiteral("agent: This Mac can't be kept awake from Veltrune.");
}

void InstallTest::failureNamesTheCause() {
    QFETCH(bool, refused);
    QFETCH(std::optional<QString>, body);
    QFETCH(QString, thrown);
    StoreFixture fixture;
    fixture.runtime->needed = true;
    fixture.runtime->failure =
        refused ? std::make_exception_ptr(
                      HostedError::problem(HostedProblem::withCode(400, QStringLiteral("keep_awake_unsupported"))))
                : std::make_exception_ptr(HostedError::agent(QStringLiteral("starting\ninstaller exited with 3\n")));
    TestStore& store = fixture.store();
    QCOMPARE(runTask(outcome(store.installRuntimeIfNeeded())), thrown);
    // Whatever the cause, the recorded failure has the same title, the tryAgain fix and code
    // setup_failed; only the body varies.
    const ErrorCopy expected{QStringLiteral("Veltrune couldn't finish setting up this Mac."), body,
                             ErrorCopy::Fix::tryAgain, QStringLiteral("setup_failed"), false};
    QCOMPARE(store.setUpFailure(), std::optional(expected));
    // A failure also ends the busy activity.
    QVERIFY(store.activities().isEmpty());
}

void InstallTest::setUpThisMacIgnoresTheFailure() {
    StoreFixture fixture;
    fixture.runtime->needed = true;
    fixture.runtime->failure = std::make_exception_ptr(HostedError::agent(QStringLiteral("nope")));
    TestStore& store = fixture.store();
    runTask(store.setUpThisMac());
    // The error is swallowed, but the failure is still recorded.
    QVERIFY(store.setUpFailure());
}

void InstallTest::aLaterCallInstallsAgain() {
    StoreFixture fixture;
    fixture.runtime->needed = true;
    fixture.runtime->failure = std::make_exception_ptr(HostedError::agent(QStringLiteral("nope")));
    TestStore& store = fixture.store();
    QVERIFY(!runTask(outcome(store.installRuntimeIfNeeded())).isEmpty());
    // The failed installation is over: the retry is an installation of its own, and its success
    // clears the failure.
    fixture.runtime->failure = nullptr;
    runTask(store.installRuntimeIfNeeded());
    QCOMPARE(fixture.runtime->installs(), 2);
    QVERIFY(!store.setUpFailure());
    // After the successful retry, a further call installs nothing and the count stays at two.
    runTask(store.installRuntimeIfNeeded());
    QCOMPARE(fixture.runtime->installs(), 2);
}

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_Install.moc"
