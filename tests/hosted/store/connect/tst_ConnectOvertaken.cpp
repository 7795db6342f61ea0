/*
 * Tests a store's connect run when the session it started with changes while it waits: a newer
 * session of the same user, another account, or a sign-out. Each test builds a StoreFixture,
 * queues agent answers per command and hosted replies in order, then holds one agent command
 * behind a Latch. Holding the command lets a sign-in or sign-out land mid-run. Opening the latch
 * lets the run go on, and settle drains what is left. The agent's recorded commands, the token
 * each "enroll" received and the enrollment state and completed steps then show which session the
 * run served.
 */
#include "hosted/client/HostedError.h"
#include "tests/hosted/store/connect/EnrollmentSamples.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::samples;

namespace {

// A second account whose id "user-2" differs from the fixture's default user, so a session for it
// counts as another account.
HostedUser otherUser() {
    return HostedUser{QStringLiteral("user-2"), QStringLiteral("grace@example.com"), QStringLiteral("Grace")};
}

// A sign-in answer of the service: a session of the user with tokens of its own.
QByteArray signInAnswer(const HostedUser& user, const QString& token) {
    // Every credential is derived from the token, so two answers for one user still differ: token
    // "first" yields refresh token "refresh-first" and session "session-first". The expiry lies
    // far beyond any test run.
    const nlohmann::json json = {
        {"accessToken", token.toStdString()},
        {"refreshToken", ("refresh-" + token).toStdString()},
        {"accessExpiresAt", "2100-01-01T00:00:00Z"},
        {"sessionId", ("session-" + token).toStdString()},
        {"user",
         {{"id", user.id.toStdString()}, {"email", user.email.toStdString()},
          {"displayName", user.displayName.toStdString()}}},
    };
    // Compact JSON text, handed to completeSignIn as the raw answer body.
    return QByteArray::fromStdString(json.dump());
}

// The standard input "enroll" received: its access token.
QString enrolledWith(const FakeAgentControl::Call& call) {
    // A call without standard input parses as an empty object, and a missing "accessToken" key
    // gives an empty string, so neither case throws.
    const nlohmann::json input = nlohmann::json::parse(call.input.value_or(QByteArray("{}")).toStdString());
    return QString::fromStdString(input.value("accessToken", std::string()));
}

// Keeps the recorded order, so front() is the first call of that command and back() the last.
std::vector<FakeAgentControl::Call> callsOf(const FakeAgentControl& agent, const QString& command) {
    std::vector<FakeAgentControl::Call> found;
    for (const FakeAgentControl::Call& call : agent.calls()) {
        if (call.command == command) {
            found.push_back(call);
        }
    }
    return found;
}

// Enrolled and loaded on machine "m-1" with the given user as owner; the fields follow the order
// agentStatus takes elsewhere: enrolled, loaded, machine id, owner id.
LocalAgentStatus enrolledFor(const HostedUser& user) {
    return agentStatus(true, true, QStringLiteral("m-1"), user.id);
}

using Running = RunningTask<>;

} // namespace

// A connect run whose session is overtaken while it waits: by a newer session of the same
// user, by another account, or by a sign-out.
class ConnectOvertakenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameUserSigningInTwiceConnectsOnce();
    void anotherAccountStartsTheRunOverForIt();
    void enrollOutlastingTheSignOutsWaitIsUndone_data();
    void enrollOutlastingTheSignOutsWaitIsUndone();
    void enrollEndingWithinTheSignOutsWaitIsUndoneByTheSignOut();
    void aNewRunWaitsForTheRunASignOutLeftBehind();
};

// Two sign-ins of the same person complete a millisecond apart while the agent's commands are
// held: the run the first one started goes on with the newer session and connects, once.
void ConnectOvertakenTest::sameUserSigningInTwiceConnectsOnce() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // From the account step a completed sign-in starts the connect run by itself; this test never
    // calls connectThisMac.
    store.setStep(SetupStep::account);
    Latch statusing;
    // The held "status" keeps the first run from getting any agent answer until both sign-ins have
    // completed.
    fixture.agent->holdUntil(QStringLiteral("status"), statusing);
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    fixture.agent->defaultStatus = enrolledStatus();
    // The replies are consumed in the order queued: the run's machine list, then a list with "m-1"
    // online, then a not_found answer.
    fixture.transport().reply(200, machineList({}));
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    fixture.transport().reply(404, "{\"code\":\"not_found\"}");

    runTask(store.completeSignIn(signInAnswer(StoreFixture::defaultUser(), QStringLiteral("first")), false));
    // The wait lets the two sign-ins complete a millisecond apart, as the test's name describes.
    QTest::qWait(1);
    runTask(store.completeSignIn(signInAnswer(StoreFixture::defaultUser(), QStringLiteral("second")), false));
    // The second sign-in neither finishes nor restarts the waiting run: the state is still
    // working.
    QCOMPARE(store.enrollment(), EnrollmentState::working());
    statusing.open();
    fixture.settle();

    // One "status" and one "enroll" only: the second sign-in did not start a second run.
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("status"), QStringLiteral("enroll")}));
    // The run's "enroll" carries the newer session's token "second", not the "first" token it
    // began under.
    QCOMPARE(enrolledWith(callsOf(*fixture.agent, QStringLiteral("enroll")).front()), QStringLiteral("second"));
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QVERIFY(store.completed().contains(SetupStep::thisMac));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QCOMPARE(store.step(), SetupStep::thisMac);
}

// Another account's session arrives while the run waits: nothing of the run is that account's,
// so the run starts over for it and replaces what the earlier pass left.
void ConnectOvertakenTest::anotherAccountStartsTheRunOverForIt() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    Latch enrolling;
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    // "enroll" is held so the account change lands while it runs. Once released, it takes the
    // first queued "enroll" answer.
    fixture.agent->holdUntil(QStringLiteral("enroll"), enrolling);
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    // The second pass finds the first account's enrollment.
    fixture.agent->answer(QStringLiteral("status"), enrolledStatus());
    // "stop" leaves the first user's enrollment on "m-1" in place, so the second pass also needs
    // "unenroll" before enrolling for the other account.
    fixture.agent->answer(QStringLiteral("stop"), agentStatus(true, false, QStringLiteral("m-1"),
                                                              StoreFixture::defaultUser().id));
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("enroll"), enrolledFor(otherUser()));
    fixture.transport().reply(200, machineList({}));
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    fixture.transport().reply(200, machineList({}));

    // RunningTask keeps the run going in the background, so its end can be awaited with done()
    // while the test acts meanwhile.
    Running connecting(store.connectThisMac());
    fixture.settle();
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("status"), QStringLiteral("enroll")}));
    // The first session ends and another account signs in while "enroll" runs.
    fixture.api->forget();
    runTask(store.completeSignIn(signInAnswer(otherUser(), QStringLiteral("grace")), false));
    // The run is still working: it neither completed nor failed because its session was replaced.
    QCOMPARE(store.enrollment(), EnrollmentState::working());
    enrolling.open();
    QTRY_VERIFY(connecting.done());
    fixture.settle();

    // The second pass starts from "status", finds the first account's enrollment, then takes it
    // down with "stop" and "unenroll" before enrolling anew.
    QCOMPARE(fixture.agent->commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("status"),
                          QStringLiteral("stop"), QStringLiteral("unenroll"), QStringLiteral("enroll")}));
    // The last "enroll" used the other account's token "grace".
    QCOMPARE(enrolledWith(callsOf(*fixture.agent, QStringLiteral("enroll")).back()), QStringLiteral("grace"));
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    // The published local status is the one the last "enroll" printed, owned by "user-2".
    QCOMPARE(store.local(), std::optional(enrolledFor(otherUser())));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
}

// The same outcome is expected whether the held "enroll" answers or fails.
void ConnectOvertakenTest::enrollOutlastingTheSignOutsWaitIsUndone_data() {
    QTest::addColumn<bool>("enrollFails");
    QTest::addRow("enroll answers") << false;
    QTest::addRow("enroll fails") << true;
}

// The sign-out gives up waiting for a long "enroll" and unenrolls; the "enroll" ends after
// that, and its run undoes it at once: the computer ends unenrolled, and nothing of the run is
// recorded.
void ConnectOvertakenTest::enrollOutlastingTheSignOutsWaitIsUndone() {
    QFETCH(bool, enrollFails);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    Latch enrolling;
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    fixture.agent->holdUntil(QStringLiteral("enroll"), enrolling);
    if (enrollFails) {
        fixture.agent->fail(QStringLiteral("enroll"), HostedError::agent(QStringLiteral("timed out")));
    } else {
        fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    }
    // Two "unenroll" answers: one for the sign-out and one for the run undoing its own "enroll".
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));
    fixture.transport().reply(200, machineList({}));
    // After the run's machine list, an empty 204 answers the next hosted request.
    fixture.transport().reply(204);

    Running connecting(store.connectThisMac());
    fixture.settle();
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("status"), QStringLiteral("enroll")}));
    // Signing out while "enroll" is held.
    Running signingOut(store.signOut());
    fixture.settle();
    // The sign-out waits for the run...
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("status"), QStringLiteral("enroll")}));
    QVERIFY(!signingOut.done());
    // ... until its wait runs out; then it unenrolls while "enroll" still runs.
    QVERIFY(fixture.sleep.complete());
    QTRY_VERIFY(signingOut.done());
    QCOMPARE(fixture.agent->commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("unenroll")}));
    // The sign-out has finished and cleared the user before "enroll" ended.
    QVERIFY(!store.user());

    enrolling.open();
    QTRY_VERIFY(connecting.done());
    fixture.settle();

    // The second "unenroll" is the run's own undo, issued in both rows, including when "enroll"
    // failed.
    QCOMPARE(fixture.agent->commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("unenroll"),
                          QStringLiteral("unenroll")}));
    QCOMPARE(store.enrollment(), EnrollmentState::idle());
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QVERIFY(!store.completed().contains(SetupStep::thisMac));
    // The thisMac step is absent from the persisted completed set too, not only from the store's
    // copy.
    QVERIFY(!SetupStore::decodeCompleted(fixture.defaults->text(QStringLiteral("veltrune.setup.completed")))
                 .contains(SetupStep::thisMac));
    // The store keeps a local status, and it shows the computer unenrolled.
    QVERIFY(store.local());
    QVERIFY(!store.local()->enrolled);
    // The late end of the run leaves no account error behind.
    QVERIFY(!store.error(StoreArea::account));
}

// Within the wait the sign-out itself unenrolls after "enroll" ended: one "unenroll", last.
void ConnectOvertakenTest::enrollEndingWithinTheSignOutsWaitIsUndoneByTheSignOut() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    Latch enrolling;
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    fixture.agent->holdUntil(QStringLiteral("enroll"), enrolling);
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));
    fixture.transport().reply(200, machineList({}));
    fixture.transport().reply(204);

    Running connecting(store.connectThisMac());
    fixture.settle();
    // This time no sleep is completed, so the sign-out is still within its wait when "enroll" is
    // released.
    Running signingOut(store.signOut());
    fixture.settle();
    enrolling.open();
    QTRY_VERIFY(signingOut.done() && connecting.done());
    fixture.settle();

    // One "unenroll", issued after "enroll": the run leaves the undo to the sign-out rather than
    // issuing its own.
    QCOMPARE(fixture.agent->commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("unenroll")}));
    QCOMPARE(store.enrollment(), EnrollmentState::idle());
    QVERIFY(!store.local()->enrolled);
    QVERIFY(!store.completed().contains(SetupStep::thisMac));
}

// Signed in again while the run a sign-out left behind still waits for its "enroll": the new
// run begins its commands only after the old run has undone its enrollment.
void ConnectOvertakenTest::aNewRunWaitsForTheRunASignOutLeftBehind() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    Latch enrolling;
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    fixture.agent->holdUntil(QStringLiteral("enroll"), enrolling);
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    // The first "unenroll" serves the sign-out and the second the old run's undo; the next
    // "status" and "enroll" answers serve the new run.
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    // Replies in order: the old run's machine list, the sign-out's 204, then the new run's list, a
    // list with "m-1" online, and not_found.
    fixture.transport().reply(200, machineList({}));
    fixture.transport().reply(204);
    fixture.transport().reply(200, machineList({}));
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    fixture.transport().reply(404, "{\"code\":\"not_found\"}");

    Running connecting(store.connectThisMac());
    fixture.settle();
    Running signingOut(store.signOut());
    fixture.settle();
    // The sign-out gives up waiting, so the old run is left behind, still held in "enroll".
    QVERIFY(fixture.sleep.complete());
    QTRY_VERIFY(signingOut.done());

    // Signing in again starts a new run while the old one still waits for its "enroll".
    runTask(store.completeSignIn(signInAnswer(StoreFixture::defaultUser(), QStringLiteral("again")), false));
    fixture.settle();
    // The new run shows working but has issued no command yet: the list still ends at the
    // sign-out's "unenroll".
    QCOMPARE(store.enrollment(), EnrollmentState::working());
    QCOMPARE(fixture.agent->commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("unenroll")}));

    // Releasing "enroll" lets the old run end, undo its enrollment, and free the new run to begin.
    enrolling.open();
    QTRY_VERIFY(connecting.done());
    QTRY_COMPARE(store.enrollment(), EnrollmentState::connected());
    fixture.settle();
    // The new run's "status" comes only after the old run's second "unenroll".
    QCOMPARE(fixture.agent->commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("unenroll"),
                          QStringLiteral("unenroll"), QStringLiteral("status"), QStringLiteral("enroll")}));
    QCOMPARE(enrolledWith(callsOf(*fixture.agent, QStringLiteral("enroll")).back()), QStringLiteral("again"));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QVERIFY(store.completed().contains(SetupStep::thisMac));
}

// Generates a main that runs the slots under a non-GUI QCoreApplication.
QTEST_GUILESS_MAIN(ConnectOvertakenTest)
#include "tst_ConnectOvertaken.moc"
