/*
 * Drives a stop-sharing run end to end over a loopback HTTP server and a scripted agent program.
 * The server refuses the first DELETE of the machine with a step-up demand and accepts later ones,
 * and it answers the step-up start and completion. The test starts stopSharing without awaiting
 * it, waits until the store shows the prompt, and submits a password proof. Only then does it run
 * the removal to completion. It then checks the four requests in order, the single unenroll call
 * to the agent and the store's final state.
 */
#include "hosted/json/StepUpBinding.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QCoroSignal>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Content-Type header attached to each JSON answer scripted below.
const LoopbackHTTPServer::Headers json{{"Content-Type", "application/json"}};

// Resumes once the store shows a step-up prompt.
QCoro::Task<void> promptShown(TestStore* store) {
    // The check comes before the first wait, so a prompt already shown returns at once; the loop
    // repeats because changed fires for other state changes too.
    while (!store->stepUp()) {
        co_await qCoro(store, &SetupStore::changed);
    }
}

} // namespace

// Stopping sharing over the real transport: the removal asks for a step-up confirmation, the
// user answers it, the client repeats the removal with the receipt, and the scripted agent
// program unenrolls.
class StopSharingOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removalIsRepeatedWithTheReceipt();
};

void StopSharingOverLoopbackTest::removalIsRepeatedWithTheReceipt() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    // The agent program answers unenroll with a status whose enrolled is false, which the last
    // check on store.local() reads back.
    home.answer(QStringLiteral("unenroll"),
                {0,
                 "{\"installed\":true,\"loaded\":false,\"enrolled\":false,\"connectivity\":\"offline\","
                 "\"browseAll\":false,\"scopes\":[]}\n",
                 {}});

    LoopbackHTTPServer server;
    // Served only to the first request on this path; the repeated DELETE falls through to the 204
    // registered next. The path is the percent-encoded form of the machine id "m 1" set below.
    server.answerOnce("/v1/machines/m%201", 403,
                      "{\"status\":403,\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.remove\","
                      "\"accepted\":[\"totp\",\"password\"],\"windowSeconds\":0,\"elevates\":false}}",
                      json);
    server.answer("/v1/machines/m%201", 204, {});
    server.answer("/v1/account/step-up", 200,
                  "{\"challengeId\":\"ch-1\",\"operation\":\"machine.remove\",\"bindingHash\":\"b\","
                  "\"accepted\":[\"totp\",\"password\"],\"recoveryCodeAccepted\":true,"
                  "\"expiresAt\":\"2030-01-01T00:00:00Z\"}",
                  json);
    server.answer("/v1/account/step-up/complete", 200,
                  "{\"receiptId\":\"rcpt-9\",\"operation\":\"machine.remove\",\"method\":\"DELETE\","
                  "\"expiresAt\":\"2030-01-01T00:00:00Z\"}",
                  json);

    StoreFixture fixture(server);
    // Points the fixture at the scripted home's control, so the unenroll reaches the program whose
    // calls are checked at the end.
    fixture.realAgent = home.control();
    TestStore& store = fixture.store();
    fixture.signIn();
    store.setMachine(MachineView{QStringLiteral("m 1"), QStringLiteral("Studio"), QStringLiteral("macos"),
                                 QStringLiteral("rev-2"), QStringLiteral("online"), std::nullopt});

    // Not awaited yet: the removal suspends on the step-up prompt, so the prompt must be answered
    // before this task can finish.
    auto stopping = store.stopSharing();
    runTask(promptShown(&store));
    QCOMPARE(store.stepUp()->purpose, QStringLiteral("To remove a computer"));
    // While the prompt is open, stop-sharing still counts as busy.
    QVERIFY(store.isBusy(StoreActivity::stopSharing));
    runTask(store.submitStepUp(StepUpProof::password(QStringLiteral("correct horse"))));
    runTask(std::move(stopping));
    fixture.settle();

    QVERIFY(!store.stepUp());
    QVERIFY(!store.machine());
    QCOMPARE(store.toast()->text, QStringLiteral("This Mac stopped sharing. You're still signed in."));
    QVERIFY(!store.error(StoreArea::service));

    const std::vector<LoopbackHTTPServer::Request>& received = server.received();
    // Exactly four requests: the refused DELETE, the step-up start, the step-up completion and the
    // repeated DELETE.
    QCOMPARE(received.size(), std::size_t(4));
    const QByteArray removalBody("{\"expectedRevision\":\"rev-2\"}");
    QCOMPARE(received.at(0).method, QByteArray("DELETE"));
    QCOMPARE(received.at(0).target, QByteArray("/v1/machines/m%201"));
    QCOMPARE(received.at(0).body, removalBody);
    // The first attempt carries no receipt.
    QVERIFY(received.at(0).header("x-step-up-receipt").isEmpty());

    // The challenge is bound to the refused request as it was sent.
    QCOMPARE(received.at(1).target, QByteArray("/v1/account/step-up"));
    // The expected hash is computed from the method, the encoded target and the parsed body of the
    // first DELETE.
    const QString binding = StepUpBinding::hash(QStringLiteral("DELETE"), QStringLiteral("/v1/machines/m%201"),
                                                JSONValue::object({{QStringLiteral("expectedRevision"),
                                                                    QStringLiteral("rev-2")}}));
    QCOMPARE(received.at(1).body, JSONValue::object({{QStringLiteral("bindingHash"), binding},
                                                     {QStringLiteral("operation"), QStringLiteral("machine.remove")}})
                                      .data());
    // The step-up start request carries no idempotency key.
    QVERIFY(received.at(1).header("Idempotency-Key").isEmpty());

    QCOMPARE(received.at(2).target, QByteArray("/v1/account/step-up/complete"));
    QCOMPARE(received.at(2).body,
             QByteArray("{\"challengeId\":\"ch-1\",\"proof\":{\"kind\":\"password\",\"password\":\"correct horse\"}}"));

    // The same removal again, with the receipt and the same idempotency key.
    QCOMPARE(received.at(3).method, QByteArray("DELETE"));
    QCOMPARE(received.at(3).target, QByteArray("/v1/machines/m%201"));
    QCOMPARE(received.at(3).body, removalBody);
    QCOMPARE(received.at(3).header("x-step-up-receipt"), QByteArray("rcpt-9"));
    // The first DELETE already had a key, so the equality below compares two real keys and not two
    // missing ones.
    QVERIFY(!received.at(0).header("Idempotency-Key").isEmpty());
    QCOMPARE(received.at(3).header("Idempotency-Key"), received.at(0).header("Idempotency-Key"));

    const QList<ScriptedAgentHome::Call> calls = home.agentCalls();
    // One agent call in all, unenroll with no further arguments, and the store's local status
    // follows its answer.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).arguments, QStringList{QStringLiteral("unenroll")});
    QCOMPARE(store.local()->enrolled, false);
}

QTEST_GUILESS_MAIN(StopSharingOverLoopbackTest)
#include "tst_StopSharingOverLoopback.moc"
