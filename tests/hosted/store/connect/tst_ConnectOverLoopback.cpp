/*
 * Runs the store's connect flow over a LoopbackHTTPServer and the real agent control driving a
 * ScriptedAgentHome. It then checks the agent commands issued, their standard input, the HTTP
 * requests and the resulting store state. Each test scripts the agent's answer per command and the
 * server's answer per path before building the fixture, then signs in and runs connectThisMac.
 * Where timing matters, a command is held and the test polls with the QTRY macros. The cases cover
 * replacing an enrollment the account no longer lists, a sign-out racing a held enroll, and an
 * enroll whose answer holds no enrollment.
 */
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

// Connecting over the real transport and the real agent control, with a scripted agent program.
class ConnectOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesAStaleEnrollment();
    void signOutWhileEnrollIsHeld();
    void enrollThatLeavesThisMacUnenrolledFails();
};

namespace {

// Not enrolled and not running: connecting goes straight to the token and "enroll".
const QByteArray idleStatus =
    "{\"installed\":true,\"loaded\":false,\"enrolled\":false,\"connectivity\":\"online\",\"browseAll\":false,"
    "\"scopes\":[]}\n";
// This is the status after a successful enroll: machine m-new, owned by user-1.
const QByteArray enrolledStatus =
    "{\"installed\":true,\"loaded\":true,\"enrolled\":true,\"connectivity\":\"online\",\"browseAll\":false,"
    "\"scopes\":[],\"machineId\":\"m-new\",\"ownerId\":\"user-1\"}\n";

using Running = veltrune::test::RunningTask<>;

// It takes the first argument of each call, which is the command name. QList::value gives an empty
// string for a call with no arguments.
QStringList commandsOf(const QList<ScriptedAgentHome::Call>& calls) {
    QStringList commands;
    for (const ScriptedAgentHome::Call& call : calls) {
        commands << call.arguments.value(0);
    }
    return commands;
}

} // namespace

void ConnectOverLoopbackTest::replacesAStaleEnrollment() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    // Enrolled as a machine the account no longer lists.
    home.answer(QStringLiteral("status"),
                {0,
                 "{\"installed\":true,\"loaded\":true,\"enrolled\":true,\"connectivity\":\"online\",\"browseAll\":false,"
                 "\"scopes\":[],\"machineId\":\"m-old\",\"ownerId\":\"user-1\"}\n",
                 {}});
    // Stopping leaves the agent unloaded but still enrolled as m-old, so an unenroll must follow.
    home.answer(QStringLiteral("stop"),
                {0,
                 "{\"installed\":true,\"loaded\":false,\"enrolled\":true,\"connectivity\":\"online\",\"browseAll\":false,"
                 "\"scopes\":[],\"machineId\":\"m-old\",\"ownerId\":\"user-1\"}\n",
                 {}});
    // The enroll output has a line before the JSON status, and the connect still reads the status
    // from it.
    home.answer(QStringLiteral("enroll"),
                {0,
                 "starting\n{\"installed\":true,\"loaded\":true,\"enrolled\":true,\"connectivity\":\"online\","
                 "\"browseAll\":false,\"scopes\":[],\"machineId\":\"m-new\",\"ownerId\":\"user-1\"}\n",
                 {}});
    home.answerSystemctl(QStringLiteral("show"), {0, "ActiveState=active\nLoadState=loaded\n", {}});

    LoopbackHTTPServer server;
    // The first listing shows m-old as removed, which starts the replacement. Later listings
    // answer with m-new online.
    server.answerOnce("/v1/machines", 200,
                      "[{\"id\":\"m-old\",\"name\":\"Studio\",\"platform\":\"macos\",\"revision\":\"r1\","
                      "\"availability\":\"removed\"}]",
                      {{"Content-Type", "application/json"}});
    server.answer("/v1/machines", 200,
                  "[{\"id\":\"m-new\",\"name\":\"Studio\",\"platform\":\"macos\",\"revision\":\"r1\","
                  "\"availability\":\"online\"}]",
                  {{"Content-Type", "application/json"}});
    StoreFixture fixture(server);
    fixture.realAgent = home.control();
    // This name is passed to "enroll" as its argument.
    fixture.macName = QStringLiteral("Ada's Studio");
    TestStore& store = fixture.store();
    fixture.signIn();

    runTask(store.connectThisMac());
    fixture.settle();

    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QCOMPARE(store.local()->machineId, std::optional(QStringLiteral("m-new")));
    QVERIFY(store.completed().contains(SetupStep::thisMac));

    const QList<ScriptedAgentHome::Call> calls = home.agentCalls();
    // At least four calls are required, because status reads may follow the first four.
    QVERIFY(calls.size() >= 4);
    QCOMPARE(calls.at(0).arguments, QStringList{QStringLiteral("status")});
    QCOMPARE(calls.at(1).arguments, QStringList{QStringLiteral("stop")});
    QCOMPARE(calls.at(2).arguments, QStringList{QStringLiteral("unenroll")});
    QCOMPARE(calls.at(3).arguments, (QStringList{QStringLiteral("enroll"), QStringLiteral("Ada's Studio")}));
    // Only "enroll" receives the access token on standard input; the three earlier commands get
    // none.
    QCOMPARE(calls.at(3).input, QByteArray("{\"accessToken\":\"access-token\"}"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(calls.at(i).input.isEmpty());
    }

    QVERIFY(!server.received().empty());
    // The first request is the machine listing: a bearer-authorised GET with no idempotency key
    // and no body.
    const LoopbackHTTPServer::Request& list = server.received().front();
    QCOMPARE(list.method, QByteArray("GET"));
    QCOMPARE(list.target, QByteArray("/v1/machines"));
    QCOMPARE(list.header("Authorization"), QByteArray("Bearer access-token"));
    QCOMPARE(list.header("Accept"), QByteArray("application/json"));
    QVERIFY(list.header("Idempotency-Key").isEmpty());
    QVERIFY(list.body.isEmpty());
}

// The user signs out while the agent is still enrolling: the sign-out waits for "enroll" to
// end and unenrolls after it, so the agent ends unenrolled, and the connect publishes and
// persists nothing.
void ConnectOverLoopbackTest::signOutWhileEnrollIsHeld() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    home.answer(QStringLiteral("status"), {0, idleStatus, {}});
    home.answer(QStringLiteral("enroll"), {0, enrolledStatus, {}});
    home.answer(QStringLiteral("unenroll"), {0, idleStatus, {}});
    // "enroll" does not finish until it is released, which keeps the connect suspended mid-enroll.
    home.hold(QStringLiteral("enroll"));

    LoopbackHTTPServer server;
    server.answer("/v1/machines", 200, "[]", {{"Content-Type", "application/json"}});
    server.answer("/v1/account/logout", 204, {});
    StoreFixture fixture(server);
    fixture.realAgent = home.control();
    TestStore& store = fixture.store();
    fixture.signIn();

    Running connecting(store.connectThisMac());
    // This waits until both commands have reached the agent before signing out.
    QTRY_COMPARE(commandsOf(home.agentCalls()), (QStringList{QStringLiteral("status"), QStringLiteral("enroll")}));
    Running signingOut(store.signOut());
    // The logout request reaching the server shows that the sign-out is under way.
    QTRY_COMPARE(server.received().back().target, QByteArray("/v1/account/logout"));
    // Time enough for a sign-out that does not wait to unenroll while "enroll" is held.
    QTest::qWait(300);
    QCOMPARE(commandsOf(home.agentCalls()), (QStringList{QStringLiteral("status"), QStringLiteral("enroll")}));
    // The sign-out is still waiting on the held enroll.
    QVERIFY(!signingOut.done());

    home.release(QStringLiteral("enroll"));
    // Both tasks must end within ten seconds once enroll is released.
    QTRY_VERIFY_WITH_TIMEOUT(signingOut.done() && connecting.done(), 10000);
    fixture.settle();

    // "unenroll" comes only after "enroll", so the agent ends unenrolled.
    QCOMPARE(commandsOf(home.agentCalls()),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("unenroll")}));
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(store.enrollment(), EnrollmentState::idle());
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QVERIFY(!store.completed().contains(SetupStep::thisMac));
    // The persisted list of completed steps also lacks thisMac.
    QVERIFY(!SetupStore::decodeCompleted(fixture.defaults->text(QStringLiteral("veltrune.setup.completed")))
                 .contains(SetupStep::thisMac));
    QVERIFY(store.local());
    QVERIFY(!store.local()->enrolled);
    // The sign-out leaves no account error behind.
    QVERIFY(!store.error(StoreArea::account));
}

// The agent answers "enroll" with a status that holds no enrollment: that is a failure, shown
// with the agent's copy, and the local state is read again.
void ConnectOverLoopbackTest::enrollThatLeavesThisMacUnenrolledFails() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    home.answer(QStringLiteral("status"), {0, idleStatus, {}});
    // Answering "enroll" with the idle status reports no enrollment even though the exit code is
    // 0.
    home.answer(QStringLiteral("enroll"), {0, idleStatus, {}});
    LoopbackHTTPServer server;
    server.answer("/v1/machines", 200, "[]", {{"Content-Type", "application/json"}});
    StoreFixture fixture(server);
    fixture.realAgent = home.control();
    TestStore& store = fixture.store();
    fixture.signIn();

    runTask(store.connectThisMac());
    fixture.settle();

    QVERIFY(store.enrollment().is<EnrollmentState::Failed>());
    const ErrorCopy copy = store.enrollment().as<EnrollmentState::Failed>()->copy;
    // The failure uses the agent-control copy, with a non-empty body.
    QCOMPARE(copy.title, QStringLiteral("The Veltrune service didn't respond."));
    QCOMPARE(copy.code, std::optional(QStringLiteral("agent_control_failed")));
    QVERIFY(copy.body && !copy.body->isEmpty());
    QVERIFY(!store.completed().contains(SetupStep::thisMac));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    // The local state was read again after the failed enrollment.
    QCOMPARE(commandsOf(home.agentCalls()),
             (QStringList{QStringLiteral("status"), QStringLiteral("enroll"), QStringLiteral("status")}));
    QVERIFY(store.local());
    QVERIFY(!store.local()->enrolled);
}

QTEST_GUILESS_MAIN(ConnectOverLoopbackTest)
#include "tst_ConnectOverLoopback.moc"
