/*
 * Runs one provider re-check end to end over a local HTTP server and checks the raw requests it
 * receives: methods, escaped targets, bodies and headers. The server answers by path, so the order
 * of calls is checked from its received list and not from a reply queue. One re-check succeeds and
 * one fails. The test then expects no error, the reloaded list and ops view, and a sign-in toast
 * from the expired-to-authenticated change.
 */
#include "tests/hosted/store/providers/ProviderAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::providers;

namespace {

// The content type for answers with a JSON body. The 503 answer is sent without it and with an
// empty body.
const LoopbackHTTPServer::Headers jsonType = {{"Content-Type", "application/json"}};

} // namespace

// Loading and re-checking providers over the real transport: paths, headers and bodies.
class ProvidersOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recheckAndReload();
};

void ProvidersOverLoopbackTest::recheckAndReload() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();
    // A machine id with a space must reach the server as mac%201.
    store.setMachine(machine(QStringLiteral("mac 1")));
    // The second id holds '?', which has to be escaped as %3F; left bare, it would start a query
    // string instead of being part of the path.
    const std::vector<ProviderInstallation> listed = {
        installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("ready")),
        installation(QStringLiteral("p?2"), QStringLiteral("Gemini"), QStringLiteral("auth_required")),
    };
    store.setProviders(listed);
    // The earlier view has the second installation expired, so the authenticated view from the
    // reload counts as a completed sign-in.
    store.setOps(ops({auth(QStringLiteral("p?2"), QStringLiteral("expired"), std::nullopt, true, QStringLiteral("Gemini"))}));
    // The first re-check is accepted with 202, and the second gets a 503.
    server.answer("/v1/provider-installations/p1/refresh", 202, "{}", jsonType);
    server.answer("/v1/provider-installations/p%3F2/refresh", 503, "");
    server.answer("/v1/machines/mac%201/providers", 200, answer(listed), jsonType);
    const MachineOpsView view =
        ops({auth(QStringLiteral("p?2"), QStringLiteral("authenticated"), std::nullopt, true, QStringLiteral("Gemini"))});
    server.answer("/v1/machines/mac%201/telemetry", 200, answer(view), jsonType);

    runTask(store.recheckProviders());

    const std::vector<LoopbackHTTPServer::Request>& received = server.received();
    QCOMPARE(received.size(), std::size_t(4));
    QCOMPARE(received.at(0).method, QByteArray("POST"));
    QCOMPARE(received.at(0).target, QByteArray("/v1/provider-installations/p1/refresh"));
    QCOMPARE(received.at(0).body, QByteArray("{}"));
    QCOMPARE(received.at(0).header("Authorization"), QByteArray("Bearer access-token"));
    // An absent header reads back as an empty byte array, so this checks that no idempotency key
    // was sent.
    QCOMPARE(received.at(0).header("Idempotency-Key"), QByteArray());
    QCOMPARE(received.at(1).target, QByteArray("/v1/provider-installations/p%3F2/refresh"));
    QCOMPARE(received.at(2).method, QByteArray("GET"));
    QCOMPARE(received.at(2).target, QByteArray("/v1/machines/mac%201/providers"));
    QCOMPARE(received.at(2).body, QByteArray());
    QCOMPARE(received.at(3).target, QByteArray("/v1/machines/mac%201/telemetry"));

    // One re-check went through: nothing is reported; the reload brought the signed-in view.
    QVERIFY(store.errors().isEmpty());
    QCOMPARE(store.providers(), listed);
    QCOMPARE(store.ops(), std::optional(view));
    // The toast uses the new view's label and the machine record's name.
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Gemini is signed in on Studio"));
}

QTEST_GUILESS_MAIN(ProvidersOverLoopbackTest)
#include "tst_ProvidersOverLoopback.moc"
