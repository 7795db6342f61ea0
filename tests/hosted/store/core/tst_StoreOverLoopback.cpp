/*
 * Drives a store against a real HTTP loopback server and a scripted agent program, to check that
 * failures from either side reach the store's failure handling. The hosted test signs in and
 * scripts one 409 revision conflict followed by standing 503 answers. It then runs the same rename
 * action twice and checks that the conflict becomes a toast while the 503 becomes error copy under
 * the enrollment area. Before counting what the server received, it waits for the refresh that the
 * conflict starts. The agent test scripts a failing "status" command and checks that it becomes an
 * error under the service area after exactly one agent call.
 */
#include "hosted/client/HostedAPI.h"
#include "hosted/client/Sleep.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Sends one GET for the machine list through the hosted client and discards the answer, so
// store.run only learns whether the request succeeded or threw.
QCoro::Task<void> readMachines(std::shared_ptr<HostedAPI> api) {
    co_await api->send(QStringLiteral("GET"), QStringLiteral("/v1/machines"), {}, std::nullopt, true, std::nullopt,
                       std::nullopt, true, 20);
}

// Lets the event loop turn until the refresh that a conflict starts has stamped its end.
QCoro::Task<void> refreshEnded(const SetupStore* store) {
    // lastUpdated stays empty until the refresh finishes, and sleep(0) yields so the event loop
    // can move that refresh forward; without the loop the request count below could be read too
    // early.
    while (!store->lastUpdated()) {
        co_await veltrune::sleep(0);
    }
}

// Runs the agent's "status" command and ignores its output; only a thrown failure matters to
// store.run.
QCoro::Task<void> agentStatus(std::shared_ptr<AgentControlling> agent) {
    co_await agent->run(QStringLiteral("status"));
}

} // namespace

// The harness over the real transport and a scripted agent program: what flows' wire tests
// build on.
class StoreOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostedFailuresReachTheFailureHandling();
    void agentFailuresReachTheFailureHandling();
};

void StoreOverLoopbackTest::hostedFailuresReachTheFailureHandling() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();
    // answerOnce serves the 409 to the first machine-list request only, and every later request
    // gets the 503: the first run conflicts, while the second run and the refresh's machine list
    // both fail.
    server.answerOnce("/v1/machines", 409,
                      "{\"status\":409,\"code\":\"revision_conflict\"}",
                      {{"Content-Type", "application/json"}});
    server.answer("/v1/machines", 503, "<html>down</html>");

    auto api = fixture.api;
    // run returns false when the action it wraps fails.
    QCOMPARE(runTask(store.run(StoreActivity::rename, StoreArea::enrollment, [api] { return readMachines(api); })),
             false);
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("This changed on another device. The latest version is loaded."));
    // A conflict is reported only as a toast, so the enrollment area keeps no error.
    QVERIFY(!store.error(StoreArea::enrollment));

    QCOMPARE(runTask(store.run(StoreActivity::rename, StoreArea::enrollment, [api] { return readMachines(api); })),
             false);
    // The 503 body is HTML with no JSON code, and the copy expected for it is the one built for
    // status 503 with code server_error.
    const ErrorCopy expected =
        HostedError::problem(HostedProblem::withCode(503, QStringLiteral("server_error"))).copy(QStringLiteral("this Mac"));
    QCOMPARE(store.error(StoreArea::enrollment), std::optional(expected));

    // The two actions' requests, and the refresh after the conflict: its health check, then
    // the machine list, which fails quietly under the general area.
    runTask(refreshEnded(&store));
    // Four requests: the two actions' machine lists, plus the refresh's health check and its
    // machine list.
    QCOMPARE(server.received().size(), std::size_t(4));
    QCOMPARE(server.received().at(0).header("Authorization"), QByteArray("Bearer access-token"));
    QCOMPARE(server.received().at(0).method, QByteArray("GET"));
    int machineLists = 0;
    for (const LoopbackHTTPServer::Request& request : server.received()) {
        QCOMPARE(request.method, QByteArray("GET"));
        if (request.target == "/health") {
            // The health check is the only request sent without the bearer token.
            QVERIFY(request.header("Authorization").isEmpty());
        } else {
            QCOMPARE(request.target, QByteArray("/v1/machines"));
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
            ++machineLists;
        }
    }
    // Two action runs plus the refresh account for the three machine lists.
    QCOMPARE(machineLists, 3);
}

void StoreOverLoopbackTest::agentFailuresReachTheFailureHandling() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    // Exit status 1, nothing on standard output, and a message on standard error.
    home.answer(QStringLiteral("status"), {1, QByteArray(), QByteArray("agent exploded\n")});
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    // Swaps the fixture's fake agent for the scripted program, so the store runs a real process.
    fixture.realAgent = home.control();
    TestStore& store = fixture.store();
    auto agent = store.env().agent;
    QCOMPARE(runTask(store.run(StoreActivity::restartService, StoreArea::service,
                               [agent] { return agentStatus(agent); })),
             false);
    QVERIFY(store.error(StoreArea::service));
    QCOMPARE(home.agentCalls().size(), 1);
    QCOMPARE(home.agentCalls().at(0).arguments, QStringList{QStringLiteral("status")});
}

QTEST_GUILESS_MAIN(StoreOverLoopbackTest)
#include "tst_StoreOverLoopback.moc"
