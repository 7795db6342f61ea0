/*
 * A single test runs store start-up over the real HTTP transport against LoopbackHTTPServer
 * instances, with the agent driven as a real process from ScriptedAgentHome. It checks both the
 * resulting store state and the exact traffic. The scripted agent answers "status" with a
 * "starting" line before its JSON, so the status reader must find the JSON past that line. The
 * agent's own health endpoint is a second loopback server whose port is handed to the agent
 * control. The service answers the four paths start-up reads for an enrolled, finished Mac.
 */
#include "hosted/local/ProcessAgentControl.h"
#include "tests/hosted/store/startup/StartUpAnswers.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

// Start-up over the real transport against a loopback server, with the scripted agent program
// in a temporary home: what goes over the wire and to the agent.
class StartUpOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpOverTheWire();
};

void StartUpOverLoopbackTest::startUpOverTheWire() {
    // Machine identifiers come from the service; one that is not a plain segment stays one.
    const QString id = QStringLiteral("mac 7/Q");
    const QByteArray machinePath("/v1/machines/mac%207%2FQ");
    const LoopbackHTTPServer::Headers json{{"Content-Type", "application/json"}};

    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    const QByteArray status = JSONValue::object({{QStringLiteral("installed"), true},
                                                 {QStringLiteral("loaded"), true},
                                                 {QStringLiteral("enrolled"), true},
                                                 {QStringLiteral("connectivity"), QStringLiteral("online")},
                                                 {QStringLiteral("browseAll"), false},
                                                 {QStringLiteral("scopes"), JSONValue::Array{}},
                                                 {QStringLiteral("machineId"), id},
                                                 {QStringLiteral("ownerId"), QStringLiteral("user-1")}})
                                  .data();
    // The scripted answer to "status": the output is a "starting" line followed by the status
    // JSON, each ending in a newline.
    home.answer(QStringLiteral("status"), {0, QByteArray("starting\n") + status + "\n", {}});

    // The agent's own health endpoint.
    LoopbackHTTPServer agentHealth;
    agentHealth.answer("/api/health/", 200,
                       JSONValue::object({{QStringLiteral("ok"), true},
                                          {QStringLiteral("service"), QStringLiteral("veltrune-agent")},
                                          {QStringLiteral("version"), QStringLiteral("3.2.0")}})
                           .data(),
                       json);

    LoopbackHTTPServer server;
    server.answer("/health", 200, healthAnswer(true, false), json);
    // The one machine has the same id as the agent's machineId, so the store matches it as this
    // Mac and reads its telemetry and providers under the encoded path.
    server.answer("/v1/machines", 200,
                  listAnswer({machineRecord(id, QStringLiteral("Studio"), QStringLiteral("online"),
                                            QStringLiteral("2024-12-31T23:59:00Z"))}),
                  json);
    server.answer(machinePath + "/telemetry", 200, opsAnswer(id, QStringLiteral("online"), {QStringLiteral("pi-1")}),
                  json);
    server.answer(machinePath + "/providers", 200,
                  listAnswer({providerRecord(QStringLiteral("pi-1"), id, QStringLiteral("ready"))}), json);

    StoreFixture fixture(server);
    // The agent control is built against the agent-health server's port, so the health request
    // goes to that server rather than the service.
    fixture.realAgent = home.control(agentHealth.url(QString()).port());
    fixture.vault->session = StoreFixture::session();
    fixture.defaults->setFlag(true, QStringLiteral("veltrune.setup.finished"));
    TestStore& store = fixture.store();

    runTask(store.start());

    QCOMPARE(store.phase(), AppPhase::dashboard);
    QCOMPARE(store.step(), SetupStep::done);
    QVERIFY(store.enrollment().is<EnrollmentState::Connected>());
    QCOMPARE(store.connection(), ConnectionState::online);
    QCOMPARE(store.signUpAvailable(), std::optional(false));
    QVERIFY(store.local());
    QCOMPARE(store.local()->machineId, std::optional(id));
    QVERIFY(store.agentHealth());
    QCOMPARE(store.agentHealth()->version, std::optional(QStringLiteral("3.2.0")));
    QCOMPARE(store.helperJob(), LocalJobState::notInstalled);
    QVERIFY(store.machine());
    QCOMPARE(store.macName(), QStringLiteral("Studio"));
    QVERIFY(store.ops());
    QCOMPARE(store.readyProviderCount(), 1);
    QVERIFY(store.auth(store.providers().front()));
    // Every read succeeded: dashboard, connected, online, one ready provider with auth, and no
    // recorded errors.
    QVERIFY(store.errors().isEmpty());

    // The agent: one "status", nothing on its command line beyond that and nothing on stdin.
    QCOMPARE(home.agentCalls().size(), 1);
    QCOMPARE(home.agentCalls().at(0).arguments, QStringList{QStringLiteral("status")});
    QVERIFY(home.agentCalls().at(0).input.isEmpty());

    // The service: the health check without a token, then this Mac's records with one.
    const std::vector<LoopbackHTTPServer::Request>& received = server.received();
    // Exactly four requests, in this order, with nothing after them.
    QCOMPARE(received.size(), std::size_t(4));
    const QList<QByteArray> targets{"/health", "/v1/machines", machinePath + "/telemetry", machinePath + "/providers"};
    for (std::size_t i = 0; i < received.size(); ++i) {
        const LoopbackHTTPServer::Request& request = received[i];
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, targets.at(qsizetype(i)));
        QVERIFY(request.body.isEmpty());
        QVERIFY(request.header("Idempotency-Key").isEmpty());
        QVERIFY(request.header("x-step-up-receipt").isEmpty());
        // Only the health check goes without a token; the three machine reads carry the restored
        // session's bearer token.
        QCOMPARE(request.header("Authorization"), i == 0 ? QByteArray() : QByteArray("Bearer access-token"));
    }
    fixture.settle();
}

QTEST_GUILESS_MAIN(StartUpOverLoopbackTest)
#include "tst_StartUpOverLoopback.moc"
