/*
 * Runs a sign-out through a loopback HTTP server and a scripted agent program in a temporary home.
 * It then checks the store's final state, the two requests the server received and the single
 * agent call. Both data rows expect the same outcome, so a 404 on the machine removal and a 401 on
 * logout still end in a sign-out with the same toast.
 */
#include "hosted/client/HostedAPI.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The status line the agent prints after "unenroll".
const QByteArray unenrolledStatus =
    R"({"installed":true,"loaded":true,"enrolled":false,"connectivity":"online","browseAll":false,"scopes":[]})";

// Matches a lowercase 8-4-4-4-12 hex UUID, so the removal's Idempotency-Key is checked for its
// shape without fixing its value.
const QRegularExpression lowerUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

const LoopbackHTTPServer::Headers jsonHeaders{{"Content-Type", "application/json"}};

} // namespace

// Sign-out over the real transport and the agent's real front end (a scripted program in a
// temporary home): what goes over the wire and to the agent, in order.
class SignOutOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signOut_data();
    void signOut();
};

void SignOutOverLoopbackTest::signOut_data() {
    QTest::addColumn<int>("removalStatus");
    QTest::addColumn<int>("logoutStatus");
    QTest::addRow("both accepted") << 204 << 204;
    // A record already gone and a session already revoked: the test expects these refusals to end
    // like acceptance.
    QTest::addRow("record gone, session unknown") << 404 << 401;
}

void SignOutOverLoopbackTest::signOut() {
    QFETCH(int, removalStatus);
    QFETCH(int, logoutStatus);

    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    home.answer(QStringLiteral("unenroll"), {0, unenrolledStatus + "\n", {}});
    LoopbackHTTPServer server;
    // The machine id "mac 7/Q2c" encoded as one path segment: the space becomes %20 and the slash
    // %2F, so it stays one segment instead of adding a path level.
    const QByteArray removalPath = "/v1/machines/mac%207%2FQ2c";
    server.answer(removalPath, removalStatus,
                  removalStatus == 404 ? QByteArray("{\"status\":404,\"code\":\"machine_not_found\"}") : QByteArray(),
                  jsonHeaders);
    server.answer("/v1/account/logout", logoutStatus,
                  logoutStatus == 401 ? QByteArray("{\"status\":401,\"code\":\"session_revoked\"}") : QByteArray(),
                  jsonHeaders);

    StoreFixture fixture(server);
    // Routes the store's agent calls through the scripted program, so unenroll goes through the
    // agent's real front end.
    fixture.realAgent = home.control();
    fixture.signIn();
    TestStore& store = fixture.store();
    // The revision r41 set here is what the DELETE body must carry as expectedRevision.
    MachineView machine = HostedAPI::decode<MachineView>(
        R"({"id":"mac 7/Q2c","name":"Studio Mac","platform":"macos","revision":"r41","availability":"online"})");
    store.setMachine(machine);
    // Starting from the dashboard makes the move back to the setup phase's account step visible.
    store.setPhase(AppPhase::dashboard);

    runTask(store.signOut());

    QVERIFY2(!store.error(StoreArea::account), qPrintable(store.error(StoreArea::account)->title));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Signed out. This Mac is no longer shared."));
    QVERIFY(!store.user());
    QVERIFY(!fixture.vault->session);
    QVERIFY(!fixture.api->session());
    // The local status becomes exactly what the agent printed after unenroll.
    QCOMPARE(store.local(), std::optional(HostedAPI::decode<LocalAgentStatus>(unenrolledStatus)));
    QCOMPARE(store.phase(), AppPhase::setup);
    QCOMPARE(store.step(), SetupStep::account);

    const auto& received = server.received();
    // Exactly two requests: the machine removal first, the logout second.
    QCOMPARE(received.size(), std::size_t(2));
    const auto& removal = received.at(0);
    QCOMPARE(removal.method, QByteArray("DELETE"));
    QCOMPARE(removal.target, removalPath);
    QCOMPARE(removal.header("Authorization"), QByteArray("Bearer access-token"));
    QCOMPARE(removal.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(lowerUuid.match(QString::fromLatin1(removal.header("Idempotency-Key"))).hasMatch());
    QCOMPARE(removal.body, QByteArray("{\"expectedRevision\":\"r41\"}"));
    const auto& logout = received.at(1);
    QCOMPARE(logout.method, QByteArray("POST"));
    QCOMPARE(logout.target, QByteArray("/v1/account/logout"));
    QCOMPARE(logout.header("Authorization"), QByteArray("Bearer access-token"));
    // Only the removal carries an idempotency key; the logout goes without one, with an empty JSON
    // object as its body.
    QVERIFY(logout.header("Idempotency-Key").isEmpty());
    QCOMPARE(logout.body, QByteArray("{}"));

    const auto calls = home.agentCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).arguments, QStringList{QStringLiteral("unenroll")});
    // The agent was asked once, with unenroll as its only argument and nothing on its input.
    QVERIFY(calls.at(0).input.isEmpty());
}

QTEST_GUILESS_MAIN(SignOutOverLoopbackTest)
#include "tst_SignOutOverLoopback.moc"
