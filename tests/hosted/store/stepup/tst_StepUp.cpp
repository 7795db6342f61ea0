/*
 * Tests for the store's step-up confirmation. confirmItsYou posts a challenge request for an
 * operation, bound by a hash of the method, path and body. The service either returns a receipt at
 * once or returns a challenge, which the store publishes as a StepUpPrompt. submitStepUp and
 * stepUpWithPasskey post a proof to the complete path. The confirmation task then resolves to the
 * receipt id, or fails with Cancelled when cancelStepUp runs, the store goes away or the user is
 * signed out. Harness builds the HostedAPI over a GatedTransport, so a test can hold a request in
 * flight with a Latch. Answers are queued on its inner FakeTransport in the order requests will
 * consume them. The cases cover challenge parsing, the passkey offer, each proof kind, errors that
 * keep the prompt, a single renewal of an expired challenge, stale answers, one confirmation at a
 * time, the host stack and the purpose texts.
 */
#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/json/StepUpBinding.h"
#include "hosted/store/PasskeyError.h"
#include "tests/hosted/store/stepup/GatedTransport.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

const QString challengePath = QStringLiteral("/v1/account/step-up");
const QString completePath = QStringLiteral("/v1/account/step-up/complete");
// The prompt error shown after a challenge expired and could not be completed by the one renewal.
const QString timedOut = QStringLiteral("This confirmation timed out. Try again.");

// Builds a challenge answer by hand. The accepted kinds are quoted and comma-joined, so
// {"totp","passkey"} becomes ["totp","passkey"]. passkeyOptions adds an options object carrying
// the rpId the passkey request must use. The binding hash is echoed from the argument so the
// renewal test can recognise it in the next request.
QByteArray challengeJSON(const QString& id, QStringList accepted = {QStringLiteral("totp"), QStringLiteral("passkey")},
                         bool passkeyOptions = true, const QString& binding = QStringLiteral("bind-1")) {
    QStringList kinds;
    for (const QString& kind : accepted) {
        kinds.append(QLatin1Char('"') + kind + QLatin1Char('"'));
    }
    QString text = QStringLiteral("{\"challengeId\":\"%1\",\"operation\":\"machine.remove\",\"bindingHash\":\"%2\","
                                  "\"accepted\":[%3],\"recoveryCodeAccepted\":true,\"expiresAt\":\"2030-01-01T00:00:00Z\"")
                       .arg(id, binding, kinds.join(QLatin1Char(',')));
    if (passkeyOptions) {
        text += QStringLiteral(",\"passkeyOptions\":{\"challenge\":\"c2lnbg\",\"rpId\":\"veltrune.com\","
                               "\"timeoutMs\":60000,\"allowCredentials\":[],\"userVerification\":\"required\"}");
    }
    return (text + QLatin1Char('}')).toUtf8();
}

// A full receipt answer for a completed proof; the receiptUnreadable row shows that an id alone is
// not enough here.
QByteArray receiptJSON(const QString& id) {
    return JSONValue::object({{QStringLiteral("receiptId"), id},
                              {QStringLiteral("operation"), QStringLiteral("machine.remove")},
                              {QStringLiteral("method"), QStringLiteral("DELETE")},
                              {QStringLiteral("expiresAt"), QStringLiteral("2030-01-01T00:00:00Z")}})
        .data();
}

QByteArray problemJSON(const QString& code) {
    return JSONValue::object({{QStringLiteral("code"), code}}).data();
}

// Only the operation is set, which is all these tests vary.
StepUpRequirement requirement(const QString& operation = QStringLiteral("machine.remove")) {
    StepUpRequirement made;
    made.operation = operation;
    return made;
}

PasskeyAssertion assertion() {
    return PasskeyAssertion{QStringLiteral("cred"), QStringLiteral("cdj"), QStringLiteral("ad"), QStringLiteral("sig"),
                            std::nullopt};
}

// The body bound into the binding hash of each DELETE "/v1/machines/m-1" confirmation.
const JSONValue removalBody = JSONValue::object({{QStringLiteral("expectedRevision"), QStringLiteral("rev-1")}});

// A store signed in over a transport whose requests the test can hold.
struct Harness {
    StoreFixture fixture;
    GatedTransport* transport = nullptr;

    Harness() {
        auto gated = std::make_unique<GatedTransport>();
        transport = gated.get();
        fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.veltrune.test")), std::move(gated),
                                                  fixture.vault, fixture.defaults, fixture.clock.function());
        fixture.signIn();
    }

    TestStore& store() { return fixture.store(); }
    FakeTransport& answers() { return transport->answers; }

    // A confirmation of DELETE "/v1/machines/m-1" whose challenge answer is queued first.
    QCoro::Task<QString> confirm(const QByteArray& challengeAnswer, const QString& operation = QStringLiteral("machine.remove")) {
        answers().reply(200, challengeAnswer);
        auto confirming = store().confirmItsYou(requirement(operation), QStringLiteral("DELETE"),
                                                QStringLiteral("/v1/machines/m-1"), removalBody);
        fixture.settle();
        return confirming;
    }

    // Counts requests to a path, including ones still held at a gate, since sent() records them
    // before the gate.
    std::size_t sentTo(const QString& path) const {
        return std::size_t(std::count_if(transport->sent().begin(), transport->sent().end(),
                                         [&path](const URLRequest& request) { return request.url.path() == path; }));
    }
};

// Runs a confirmation expected to fail, and gives its error.
std::optional<HostedError> failureOf(QCoro::Task<QString> task) {
    try {
        runTask(std::move(task));
    } catch (const HostedError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

class StepUpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void receiptAtOnce();
    void challengeAnswers_data();
    void challengeAnswers();
    void promptAndPasskeyOffer_data();
    void promptAndPasskeyOffer();
    void proofsEarnTheReceipt_data();
    void proofsEarnTheReceipt();
    void proofFailuresStayOnThePrompt_data();
    void proofFailuresStayOnThePrompt();
    void secondSubmitWhileSendingIsIgnored();
    void expiredChallengeIsRenewedOnce_data();
    void expiredChallengeIsRenewedOnce();
    void expiredPasskeyChallenge();
    void renewalThatGrantsAReceipt();
    void renewalThatFails();
    void signedOutDuringCompletion();
    void passkeyDialog_data();
    void passkeyDialog();
    void cancellingFailsTheRefusedRequestSilently();
    void oneConfirmationAtATime();
    void staleCompletionLeavesANewerPromptAlone_data();
    void staleCompletionLeavesANewerPromptAlone();
    void storeGoingAwayCancelsTheWaiter();
    void purposes_data();
    void purposes();
    void hostStack();
};

// A challenge answer holding only a receipt id resolves at once with no prompt. The challenge POST
// carries the operation and a 64-character binding hash of the method, path and body. It uses the
// bearer token, has no idempotency or receipt header, and has a timeout of 20.0.
void StepUpTest::receiptAtOnce() {
    Harness harness;
    auto confirming = harness.confirm("{\"receiptId\":\"r-1\"}");
    QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-1"));
    QVERIFY(!harness.store().stepUp());

    const URLRequest& request = harness.transport->sent().front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.url.path(), challengePath);
    const QString binding = StepUpBinding::hash(QStringLiteral("DELETE"), QStringLiteral("/v1/machines/m-1"), removalBody);
    QCOMPARE(binding.size(), 64);
    QCOMPARE(request.body, std::optional(JSONValue::object({{QStringLiteral("bindingHash"), binding},
                                                            {QStringLiteral("operation"), QStringLiteral("machine.remove")}})
                                             .data()));
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(!request.headers.value("Idempotency-Key"));
    QVERIFY(!request.headers.value("x-step-up-receipt"));
    QCOMPARE(request.timeoutInterval, 20.0);

    // The next confirmation is accepted again.
    auto next = harness.confirm("{\"receiptId\":\"r-2\"}");
    QCOMPARE(runTask(std::move(next)), QStringLiteral("r-2"));
}

// A row is either "prompt" or the expected error: "invalidResponse", or the problem's code. The
// first row inserts a receiptId after each opening brace of a full challenge, and the challenge
// still wins and shows a prompt.
void StepUpTest::challengeAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("outcome"); // "prompt", or the error code (the problem's, else a case name)
    QTest::addRow("both keys: a challenge")
        << 200 << QByteArray(challengeJSON(QStringLiteral("ch-1")).replace("{", "{\"receiptId\":\"r-1\",")) << "prompt";
    QTest::addRow("neither key") << 200 << QByteArray("{\"operation\":\"machine.remove\"}") << "invalidResponse";
    QTest::addRow("receipt id of the wrong type") << 200 << QByteArray("{\"receiptId\":7}") << "invalidResponse";
    QTest::addRow("not JSON") << 200 << QByteArray("<html>") << "invalidResponse";
    QTest::addRow("refused") << 429 << problemJSON(QStringLiteral("rate_limited")) << "rate_limited";
    // Step-up handling is off for the challenge request itself.
    QTest::addRow("step-up asked again")
        << 403
        << QByteArray("{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"x\",\"accepted\":[],"
                      "\"windowSeconds\":0,\"elevates\":false}}")
        << "step_up_required";
}

// Every row other than "prompt" fails without a prompt after exactly one request. There is no
// retry, and a 403 step_up_required on the challenge request does not start a nested confirmation.
void StepUpTest::challengeAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, outcome);
    Harness harness;
    harness.answers().reply(status, answer);
    auto confirming = harness.store().confirmItsYou(requirement(), QStringLiteral("DELETE"),
                                                    QStringLiteral("/v1/machines/m-1"), removalBody);
    harness.fixture.settle();
    if (outcome == QStringLiteral("prompt")) {
        QVERIFY(harness.store().stepUp());
        QCOMPARE(harness.store().stepUp()->challenge.challengeId, QStringLiteral("ch-1"));
        harness.store().cancelStepUp();
        QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
        return;
    }
    const std::optional<HostedError> error = failureOf(std::move(confirming));
    QVERIFY(error);
    if (outcome == QStringLiteral("invalidResponse")) {
        QVERIFY(error->is<HostedError::InvalidResponse>());
    } else {
        QCOMPARE(error->code(), std::optional(outcome));
    }
    QVERIFY(!harness.store().stepUp());
    QCOMPARE(harness.transport->sent().size(), std::size_t(1));
}

// The passkey is offered only when passkeys are available here, the challenge accepts "passkey"
// and it carries passkey options. Each of the last three rows drops one of these.
void StepUpTest::promptAndPasskeyOffer_data() {
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<bool>("options");
    QTest::addColumn<bool>("offered");
    const QStringList both{QStringLiteral("totp"), QStringLiteral("passkey")};
    QTest::addRow("offered") << true << both << true << true;
    QTest::addRow("passkeys unavailable here") << false << both << true << false;
    QTest::addRow("passkey not accepted") << true << QStringList{QStringLiteral("totp")} << true << false;
    QTest::addRow("no passkey options") << true << both << false << false;
}

// The credential_reissue operation checks that the prompt's purpose text follows the requirement's
// operation. A fresh prompt has a non-null id, no error and is not working.
void StepUpTest::promptAndPasskeyOffer() {
    QFETCH(bool, available);
    QFETCH(QStringList, accepted);
    QFETCH(bool, options);
    QFETCH(bool, offered);
    Harness harness;
    harness.fixture.passkeys->available = available;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1"), accepted, options),
                                      QStringLiteral("machine.credential_reissue"));
    const std::optional<StepUpPrompt> prompt = harness.store().stepUp();
    QVERIFY(prompt);
    QVERIFY(!prompt->id.isNull());
    QCOMPARE(prompt->operation, QStringLiteral("machine.credential_reissue"));
    QCOMPARE(prompt->purpose, QStringLiteral("To reconnect this Mac to Veltrune"));
    QCOMPARE(prompt->challenge.challengeId, QStringLiteral("ch-1"));
    QVERIFY(!prompt->error);
    QVERIFY(!prompt->working);
    QCOMPARE(prompt->passkeyOffered, offered);
    harness.store().cancelStepUp();
    QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
}

// The exact proof JSON each kind must send. Keys appear in alphabetical order ("code" before
// "kind", "kind" before "password") because the sent bytes are compared as they are.
void StepUpTest::proofsEarnTheReceipt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("proof");
    QTest::addRow("authenticator code") << "totp" << QByteArray("{\"code\":\"123456\",\"kind\":\"totp\"}");
    QTest::addRow("recovery code") << "recovery" << QByteArray("{\"code\":\"abcd-efgh\",\"kind\":\"recovery_code\"}");
    QTest::addRow("password") << "password" << QByteArray("{\"kind\":\"password\",\"password\":\"s3cret\"}");
    QTest::addRow("passkey") << "passkey" << StepUpProof::passkey(assertion()).json().data();
}

// The passkey path asks the fake passkey provider once, with the rpId from the challenge's passkey
// options. Request 0 is the challenge and request 1 is the complete POST, whose body is the
// challengeId followed by the proof.
void StepUpTest::proofsEarnTheReceipt() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, proof);
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-7")));
    harness.answers().reply(200, receiptJSON(QStringLiteral("r-7")));
    TestStore& store = harness.store();
    if (kind == QStringLiteral("totp")) {
        runTask(store.submitStepUp(StepUpProof::totp(QStringLiteral("123456"))));
    } else if (kind == QStringLiteral("recovery")) {
        runTask(store.submitStepUp(StepUpProof::recoveryCode(QStringLiteral("abcd-efgh"))));
    } else if (kind == QStringLiteral("password")) {
        runTask(store.submitStepUp(StepUpProof::password(QStringLiteral("s3cret"))));
    } else {
        harness.fixture.passkeys->answerAssertion(assertion());
        runTask(store.stepUpWithPasskey());
        QCOMPARE(harness.fixture.passkeys->assertionRequests().size(), std::size_t(1));
        QCOMPARE(harness.fixture.passkeys->assertionRequests().front().rpId, QStringLiteral("veltrune.com"));
    }
    QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-7"));
    QVERIFY(!store.stepUp());

    const URLRequest& complete = harness.transport->sent().at(1);
    QCOMPARE(complete.url.path(), completePath);
    QCOMPARE(complete.body, std::optional(QByteArray("{\"challengeId\":\"ch-7\",\"proof\":") + proof + "}"));
    QVERIFY(!complete.headers.value("Idempotency-Key"));
    QVERIFY(!complete.headers.value("x-step-up-receipt"));
    QCOMPARE(complete.timeoutInterval, 20.0);
}

// The message each failed proof leaves on the prompt. The password and code wordings differ for
// the same second_factor_invalid code. All three exhaustion or limit codes share one message.
// Other failures show the title of the HostedError's copy for "this Mac".
void StepUpTest::proofFailuresStayOnThePrompt_data() {
    QTest::addColumn<QString>("proofKind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    const auto problem = [](const char* code) { return problemJSON(QString::fromLatin1(code)); };
    QTest::addRow("wrong password") << "password" << 400 << problem("second_factor_invalid")
                                    << "That password didn't work.";
    QTest::addRow("wrong code") << "totp" << 400 << problem("second_factor_invalid")
                                << "That code didn't work. Codes change every 30 seconds.";
    QTest::addRow("wrong recovery code") << "recovery" << 400 << problem("second_factor_invalid")
                                         << "That code didn't work. Codes change every 30 seconds.";
    QTest::addRow("used recovery code") << "recovery" << 400 << problem("recovery_code_already_used")
                                        << "That recovery code was already used.";
    for (const char* code : {"step_up_attempts_exhausted", "second_factor_attempts_exhausted", "rate_limited"}) {
        QTest::addRow("%s", code) << "totp" << 429 << problem(code) << "Too many tries. Wait a minute and try again.";
    }
    QTest::addRow("kind not turned on") << "totp" << 400 << problem("second_factor_not_accepted")
                                        << "That way to confirm isn't turned on for your account.";
    QTest::addRow("other problem") << "totp" << 400 << problem("step_up_invalid_proof")
                                   << HostedError::problem(HostedProblem::withCode(400, QStringLiteral("step_up_invalid_proof")))
                                          .copy(QStringLiteral("this Mac"))
                                          .title;
    // A receipt holding only an id is unreadable as a completion answer, even though the same
    // shape is accepted at once from the challenge request.
    QTest::addRow("unreadable receipt") << "totp" << 200 << QByteArray("{\"receiptId\":\"r\"}")
                                        << HostedError::invalidResponse().copy(QStringLiteral("this Mac")).title;
    QTest::addRow("offline") << "totp" << 0 << QByteArray() << HostedError::offline().copy(QStringLiteral("this Mac")).title;
}

// Status 0 makes the transport fail offline instead of answering. After any failure, the same
// prompt (same id) shows the message and is no longer working. The challenge is not requested
// again, and a later proof still completes the waiting confirmation.
void StepUpTest::proofFailuresStayOnThePrompt() {
    QFETCH(QString, proofKind);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    if (status == 0) {
        harness.answers().fail(HostedError::offline());
    } else {
        harness.answers().reply(status, answer);
    }
    const StepUpProof proof = proofKind == QStringLiteral("password") ? StepUpProof::password(QStringLiteral("pw"))
                              : proofKind == QStringLiteral("recovery")
                                  ? StepUpProof::recoveryCode(QStringLiteral("rc"))
                                  : StepUpProof::totp(QStringLiteral("000000"));
    const QUuid id = harness.store().stepUp()->id;
    runTask(harness.store().submitStepUp(proof));
    harness.fixture.settle();

    const std::optional<StepUpPrompt> prompt = harness.store().stepUp();
    QVERIFY(prompt);
    QCOMPARE(prompt->id, id);
    QCOMPARE(prompt->error, std::optional(message));
    QVERIFY(!prompt->working);
    QCOMPARE(harness.sentTo(challengePath), std::size_t(1));
    // The waiter still waits: another proof may follow.
    harness.answers().reply(200, receiptJSON(QStringLiteral("r-2")));
    runTask(harness.store().submitStepUp(StepUpProof::totp(QStringLiteral("111111"))));
    QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-2"));
}

// The complete request is held, so the first proof stays in flight with the prompt marked working.
// A second proof submitted meanwhile returns without sending anything.
void StepUpTest::secondSubmitWhileSendingIsIgnored() {
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    Latch answering;
    harness.transport->holdNext(completePath, answering);
    harness.answers().reply(200, receiptJSON(QStringLiteral("r-1")));
    auto first = harness.store().submitStepUp(StepUpProof::totp(QStringLiteral("123456")));
    QVERIFY(harness.store().stepUp()->working);
    QVERIFY(!harness.store().stepUp()->error);
    runTask(harness.store().submitStepUp(StepUpProof::totp(QStringLiteral("654321"))));
    QCOMPARE(harness.sentTo(completePath), std::size_t(1));
    answering.open();
    runTask(std::move(first));
    QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-1"));
}

// An expired challenge is renewed once. The proof is resent on the new challenge, and a second
// expiry ends in the timedOut message with no third try.
void StepUpTest::expiredChallengeIsRenewedOnce_data() {
    QTest::addColumn<bool>("secondExpires");
    QTest::addRow("resent and accepted") << false;
    QTest::addRow("expired again") << true;
}

// Four requests in all: challenge, complete, renewed challenge, resent complete.
void StepUpTest::expiredChallengeIsRenewedOnce() {
    QFETCH(bool, secondExpires);
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1"), {QStringLiteral("recovery_code")}, false,
                                                    QStringLiteral("bound-hash")));
    harness.answers().reply(400, problemJSON(QStringLiteral("step_up_challenge_invalid")));
    harness.answers().reply(200, challengeJSON(QStringLiteral("ch-2")));
    if (secondExpires) {
        harness.answers().reply(400, problemJSON(QStringLiteral("step_up_challenge_invalid")));
    } else {
        harness.answers().reply(200, receiptJSON(QStringLiteral("r-2")));
    }
    runTask(harness.store().submitStepUp(StepUpProof::recoveryCode(QStringLiteral("rc-1"))));
    harness.fixture.settle();

    const std::vector<URLRequest>& sent = harness.transport->sent();
    QCOMPARE(sent.size(), std::size_t(4));
    // The renewal reuses the refused request's binding; nothing is hashed again.
    QCOMPARE(sent.at(2).url.path(), challengePath);
    QCOMPARE(sent.at(2).body, std::optional(QByteArray("{\"bindingHash\":\"bound-hash\",\"operation\":\"machine.remove\"}")));
    QCOMPARE(sent.at(3).body,
             std::optional(QByteArray("{\"challengeId\":\"ch-2\",\"proof\":{\"code\":\"rc-1\",\"kind\":\"recovery_code\"}}")));
    if (secondExpires) {
        QVERIFY(harness.store().stepUp());
        QCOMPARE(harness.store().stepUp()->challenge.challengeId, QStringLiteral("ch-2"));
        QCOMPARE(harness.store().stepUp()->error, std::optional(timedOut));
        QVERIFY(!harness.store().stepUp()->working);
        harness.store().cancelStepUp();
        QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
    } else {
        QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-2"));
        QVERIFY(!harness.store().stepUp());
    }
}

// A passkey assertion signed the old challenge, so after an expiry the challenge is renewed but
// the proof is not resent (three requests). The prompt moves to ch-2 with the timedOut message,
// and a second passkey attempt signs and completes ch-2.
void StepUpTest::expiredPasskeyChallenge() {
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    harness.fixture.passkeys->answerAssertion(assertion());
    harness.answers().reply(400, problemJSON(QStringLiteral("step_up_challenge_invalid")));
    harness.answers().reply(200, challengeJSON(QStringLiteral("ch-2")));
    runTask(harness.store().stepUpWithPasskey());

    // The passkey signed the old challenge: no resend; the user signs the new one.
    QCOMPARE(harness.transport->sent().size(), std::size_t(3));
    const std::optional<StepUpPrompt> prompt = harness.store().stepUp();
    QVERIFY(prompt);
    QCOMPARE(prompt->challenge.challengeId, QStringLiteral("ch-2"));
    QCOMPARE(prompt->error, std::optional(timedOut));
    QVERIFY(!prompt->working);

    harness.fixture.passkeys->answerAssertion(assertion());
    harness.answers().reply(200, receiptJSON(QStringLiteral("r-3")));
    runTask(harness.store().stepUpWithPasskey());
    QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-3"));
    QVERIFY(harness.transport->sent().back().body->startsWith("{\"challengeId\":\"ch-2\""));
}

// A renewal that answers with a receipt finishes the confirmation directly; the proof is not
// resent.
void StepUpTest::renewalThatGrantsAReceipt() {
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    harness.answers().reply(400, problemJSON(QStringLiteral("step_up_challenge_invalid")));
    harness.answers().reply(200, "{\"receiptId\":\"r-now\"}");
    runTask(harness.store().submitStepUp(StepUpProof::totp(QStringLiteral("123456"))));
    QCOMPARE(runTask(std::move(confirming)), QStringLiteral("r-now"));
    QVERIFY(!harness.store().stepUp());
    QCOMPARE(harness.sentTo(completePath), std::size_t(1));
}

// When the renewal request itself fails, the prompt keeps the old challenge and shows the timedOut
// message, and the confirmation waits until it is cancelled.
void StepUpTest::renewalThatFails() {
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    harness.answers().reply(400, problemJSON(QStringLiteral("step_up_challenge_invalid")));
    harness.answers().fail(HostedError::unreachable());
    runTask(harness.store().submitStepUp(StepUpProof::totp(QStringLiteral("123456"))));
    QCOMPARE(harness.store().stepUp()->error, std::optional(timedOut));
    QCOMPARE(harness.store().stepUp()->challenge.challengeId, QStringLiteral("ch-1"));
    harness.store().cancelStepUp();
    QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
}

// A signed-out failure during completion removes the prompt and cancels the waiting confirmation.
// It also signs the store out with the notice for another device.
void StepUpTest::signedOutDuringCompletion() {
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    harness.answers().fail(HostedError::signedOut());
    runTask(harness.store().submitStepUp(StepUpProof::totp(QStringLiteral("123456"))));
    QVERIFY(!harness.store().stepUp());
    QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
    QVERIFY(!harness.store().user());
    QCOMPARE(harness.store().signedOutNotice()->title, QStringLiteral("Signed out from another device"));
}

void StepUpTest::passkeyDialog_data() {
    QTest::addColumn<bool>("dismissed");
    QTest::addRow("dismissed") << true;
    QTest::addRow("failed") << false;
}

// No request is sent either way. A dismissed passkey dialog leaves the prompt exactly as it was,
// while any other passkey failure shows an error.
void StepUpTest::passkeyDialog() {
    QFETCH(bool, dismissed);
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    const StepUpPrompt before = *harness.store().stepUp();
    if (dismissed) {
        harness.fixture.passkeys->failAssertion(PasskeyError::cancelled());
    } else {
        harness.fixture.passkeys->failAssertion(PasskeyError::noCredential());
    }
    runTask(harness.store().stepUpWithPasskey());
    QCOMPARE(harness.transport->sent().size(), std::size_t(1));
    if (dismissed) {
        QCOMPARE(harness.store().stepUp(), std::optional(before));
    } else {
        QCOMPARE(harness.store().stepUp()->error,
                 std::optional(QStringLiteral("Your passkey didn't work. Try again, or use another way.")));
    }
    harness.store().cancelStepUp();
    QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
}

namespace {

// Sends DELETE "/v1/machines/m-1" with removalBody and "key-1" through the client's general send,
// so a 403 step-up answer reaches the store's step-up handler.
QCoro::Task<void> removeMachineThroughTheClient(std::shared_ptr<HostedAPI> api) {
    co_await api->send(QStringLiteral("DELETE"), QStringLiteral("/v1/machines/m-1"), std::vector<URLQueryItem>(), removalBody, true,
                       QStringLiteral("key-1"), std::nullopt, true, 20);
}

} // namespace

void StepUpTest::cancellingFailsTheRefusedRequestSilently() {
    Harness harness;
    TestStore& store = harness.store();
    harness.answers().reply(403, "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.remove\","
                                 "\"accepted\":[\"totp\"],\"windowSeconds\":0,\"elevates\":false}}");
    harness.answers().reply(200, challengeJSON(QStringLiteral("ch-1")));
    auto api = harness.fixture.api;
    auto acting = store.run(StoreActivity::stopSharing, StoreArea::service,
                            [api] { return removeMachineThroughTheClient(api); });
    harness.fixture.settle();
    QVERIFY(store.stepUp());
    QCOMPARE(store.stepUp()->purpose, QStringLiteral("To remove a computer"));
    store.cancelStepUp();
    QCOMPARE(runTask(std::move(acting)), false);
    QVERIFY(!store.stepUp());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(!store.toast());
    QCOMPARE(harness.transport->sent().size(), std::size_t(2));
}

// Only one confirmation runs at a time. A second call fails with Cancelled at once, without
// sending, both while the first challenge request is held and while its prompt is shown. The shown
// prompt stays unchanged.
void StepUpTest::oneConfirmationAtATime() {
    Harness harness;
    TestStore& store = harness.store();
    // While the challenge is being asked for: no prompt yet, but the confirmation is under way.
    Latch challenging;
    harness.transport->holdNext(challengePath, challenging);
    auto first = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    QVERIFY(!store.stepUp());
    const std::optional<HostedError> early = failureOf(store.confirmItsYou(requirement(), QStringLiteral("DELETE"),
                                                                           QStringLiteral("/v1/machines/m-2"), removalBody));
    QVERIFY(early && early->is<HostedError::Cancelled>());
    challenging.open();
    harness.fixture.settle();
    QVERIFY(store.stepUp());
    const StepUpPrompt shown = *store.stepUp();

    // While the prompt is up.
    const std::optional<HostedError> later = failureOf(store.confirmItsYou(requirement(), QStringLiteral("DELETE"),
                                                                           QStringLiteral("/v1/machines/m-2"), removalBody));
    QVERIFY(later && later->is<HostedError::Cancelled>());
    QCOMPARE(store.stepUp(), std::optional(shown));
    QCOMPARE(harness.transport->sent().size(), std::size_t(1));

    harness.answers().reply(200, receiptJSON(QStringLiteral("r-1")));
    runTask(store.submitStepUp(StepUpProof::totp(QStringLiteral("123456"))));
    QCOMPARE(runTask(std::move(first)), QStringLiteral("r-1"));
}

// Each answer the old proof might get, from a receipt to a renewal trigger or a wrong code.
void StepUpTest::staleCompletionLeavesANewerPromptAlone_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addRow("receipt") << 200 << receiptJSON(QStringLiteral("r-old"));
    QTest::addRow("expired challenge") << 400 << problemJSON(QStringLiteral("step_up_challenge_invalid"));
    QTest::addRow("wrong code") << 400 << problemJSON(QStringLiteral("second_factor_invalid"));
}

// The old proof's complete request is held while its confirmation is cancelled and a new one is
// shown. Whatever answer the old request then gets, it must leave the newer prompt as it is and
// start no renewal. Three requests are sent: the old challenge, the old complete and the new
// challenge.
void StepUpTest::staleCompletionLeavesANewerPromptAlone() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    Harness harness;
    TestStore& store = harness.store();
    auto first = harness.confirm(challengeJSON(QStringLiteral("ch-old")));
    Latch answering;
    harness.transport->holdNext(completePath, answering);
    auto submitting = store.submitStepUp(StepUpProof::totp(QStringLiteral("123456")));
    store.cancelStepUp();
    QVERIFY(failureOf(std::move(first))->is<HostedError::Cancelled>());

    // A new confirmation is on screen when the old proof's answer arrives.
    auto second = harness.confirm(challengeJSON(QStringLiteral("ch-new")));
    QVERIFY(store.stepUp());
    const StepUpPrompt newer = *store.stepUp();
    harness.answers().reply(status, answer);
    answering.open();
    runTask(std::move(submitting));
    harness.fixture.settle();

    QCOMPARE(store.stepUp(), std::optional(newer));
    QCOMPARE(harness.transport->sent().size(), std::size_t(3)); // no renewal for the old prompt

    harness.answers().reply(200, receiptJSON(QStringLiteral("r-new")));
    runTask(store.submitStepUp(StepUpProof::totp(QStringLiteral("222222"))));
    QCOMPARE(runTask(std::move(second)), QStringLiteral("r-new"));
    // The new confirmation completes on its own challenge, ch-new.
    QCOMPARE(harness.transport->sent().back().body,
             std::optional(QByteArray("{\"challengeId\":\"ch-new\",\"proof\":{\"code\":\"222222\",\"kind\":\"totp\"}}")));
}

// Discarding the store cancels its waiting confirmation. The handler it left on the API answers
// with Cancelled for any new request.
void StepUpTest::storeGoingAwayCancelsTheWaiter() {
    Harness harness;
    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    QVERIFY(harness.store().stepUp());
    harness.fixture.discardStore();
    QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
    // The handler the store left behind answers for a store that is gone.
    QVERIFY(harness.fixture.api->stepUpHandler);
    QVERIFY(failureOf(harness.fixture.api->stepUpHandler(requirement(), QStringLiteral("DELETE"),
                                                         QStringLiteral("/v1/machines/m-1"), removalBody))
                ->is<HostedError::Cancelled>());
}

// Known operations map to their texts, and two enrollment operations share one text. Matching is
// case-sensitive, so "machine.Remove", like an empty or unknown operation, falls back to "To
// continue".
void StepUpTest::purposes_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("purpose");
    const std::pair<const char*, const char*> rows[] = {
        {"passkey.add", "To add a passkey"},
        {"passkey.remove", "To remove a passkey"},
        {"totp.enroll", "To turn on the authenticator app"},
        {"totp.disable", "To turn off the authenticator app"},
        {"recovery_codes.regenerate", "To make new recovery codes"},
        {"password.change", "To change your password"},
        {"email.change", "To change your email"},
        {"account.delete", "To delete your account"},
        {"step_up_policy.change", "To change which actions ask"},
        {"session.revoke", "To sign out a device"},
        {"session.revoke_all", "To sign out all other devices"},
        {"device.pair", "To pair a new device"},
        {"machine.credential_rotate", "To reset a computer's connection"},
        {"machine.credential_reissue", "To reconnect this Mac to Veltrune"},
        {"machine.remove", "To remove a computer"},
        {"machine.enrollment_ticket", "To create a setup command"},
        {"enrollment_token.create", "To create a setup command"},
        {"notification_routing.change", "To change where notifications go"},
        {"command_policy.change", "To change command rules"},
        {"dangerous_command.approve", "To approve a risky command"},
        {"terminal.open", "To open a terminal"},
        {"git.push_protected", "To push to a protected branch"},
        {"port_forward.open", "To open a preview link"},
        {"audit.export", "To export the audit log"},
        {"machine.Remove", "To continue"},
        {"", "To continue"},
        {"billing.change", "To continue"},
    };
    for (const auto& [operation, purpose] : rows) {
        // A row needs a non-empty name, so the empty operation is listed as "(empty)".
        QTest::addRow("%s", *operation ? operation : "(empty)") << QString::fromUtf8(operation) << QString::fromUtf8(purpose);
    }
}

void StepUpTest::purposes() {
    QFETCH(QString, operation);
    QFETCH(QString, purpose);
    QCOMPARE(SetupStore::stepUpPurpose(operation), purpose);
}

// Registered hosts form a stack. While a prompt is published, only the most recently registered
// host presents it. Unregistering the top hands it down, and registering a host again moves it to
// the top rather than adding it twice: a, b, then b and a again give [b, a].
void StepUpTest::hostStack() {
    Harness harness;
    TestStore& store = harness.store();
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    store.registerStepUpHost(a);
    store.registerStepUpHost(b);
    // Nothing is presented while no prompt is published.
    QVERIFY(!store.presentsStepUp(a) && !store.presentsStepUp(b));

    auto confirming = harness.confirm(challengeJSON(QStringLiteral("ch-1")));
    QVERIFY(store.presentsStepUp(b));
    QVERIFY(!store.presentsStepUp(a));
    store.unregisterStepUpHost(b);
    QVERIFY(store.presentsStepUp(a));
    store.registerStepUpHost(b);
    store.registerStepUpHost(a);
    QCOMPARE(store.stepUpHosts(), (QList<QUuid>{b, a}));
    QVERIFY(store.presentsStepUp(a));
    store.unregisterStepUpHost(a);
    store.unregisterStepUpHost(b);
    QVERIFY(store.stepUpHosts().isEmpty());
    QVERIFY(!store.presentsStepUp(a) && !store.presentsStepUp(b));

    store.cancelStepUp();
    QVERIFY(failureOf(std::move(confirming))->is<HostedError::Cancelled>());
}

QTEST_GUILESS_MAIN(StepUpTest)
#include "tst_StepUp.moc"
