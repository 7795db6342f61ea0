/*
 * Exercises the store's passkey flows against fakes from StoreFixture: signing in with a passkey,
 * the passkey route through a second sign-in step, and adding a passkey either from the account
 * page or from the setup offer. Each test queues transport replies and ceremony outcomes in the
 * order the flow reaches them. It runs one store coroutine to the end with runTask, then checks
 * the store's user, stage, errors, toast and busy activities, and the requests that were sent.
 * Failure tests are table-driven: a _data slot names a failure by string, and the test body turns
 * that string into scripted replies or ceremony errors. HeldPasskeys keeps a ceremony waiting at a
 * latch so a second call can be made while the first is still running.
 */
#include "hosted/client/HostedError.h"
#include "hosted/records/LoginSecondFactorChallenge.h"
#include "hosted/records/PasskeyChallenges.h"
#include "hosted/store/PasskeyError.h"
#include "hosted/store/UnavailablePasskeys.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Defaults flag read through defaults->flag. The tests expect it set after a successful add in the
// offer or after a skip, and never after an add from the account page or after any failure.
const QString offeredKey = QStringLiteral("veltrune.setup.passkeyOffered");
// Passkeys writes "device-1" under this key so the deviceId the store sends is known in advance.
const QString deviceIdKey = QStringLiteral("veltrune.hosted.deviceId");

// Request paths are compared exactly, not by prefix. The completion path starts with the
// authentication path, so a prefix match could not tell the two requests apart.
const QString authenticationPath = QStringLiteral("/v1/account/passkeys/authentication");
const QString completionPath = QStringLiteral("/v1/account/passkeys/authentication/complete");
const QString registrationPath = QStringLiteral("/v1/account/passkeys/registration");
// The save is a POST to the collection path itself, carrying the registration result.
const QString savePath = QStringLiteral("/v1/account/passkeys");
const QString loginPath = QStringLiteral("/v1/account/login");
const QString securityPath = QStringLiteral("/v1/account/security");

// Reply to the sign-in start. The tests decode it again to expect its options to reach the
// assertion ceremony unchanged, and its challengeId pkc_1 to appear in the completion body.
const QByteArray authenticationChallenge = R"({
    "challengeId": "pkc_1",
    "options": {"challenge": "Y2hhbA", "rpId": "veltrune.com", "timeoutMs": 30000,
                "allowCredentials": [{"type": "public-key", "id": "a2V5", "transports": ["internal"]}],
                "userVerification": "preferred"},
    "expiresAt": "2025-01-01T00:05:00Z"
})";

// Reply to the registration start. Its options go to the registration ceremony and its challengeId
// pkr_1 goes into the save body.
const QByteArray registrationChallenge = R"({
    "challengeId": "pkr_1",
    "options": {
        "challenge": "cmVn", "rp": {"id": "veltrune.com", "name": "Veltrune"},
        "user": {"id": "dTE", "name": "ada@example.com", "displayName": "Ada"},
        "timeoutMs": 90000, "excludeCredentials": [],
        "authenticatorSelection": {"residentKey": "required", "userVerification": "required"},
        "attestation": "none"
    },
    "expiresAt": "2025-01-01T00:05:00Z"
})";

// A second-step answer that accepts a passkey and carries passkeyOptions. Returned with status 200
// from the completion, it moves the stage to secondFactor, and secondFactorWithPasskey runs its
// ceremony with those options.
const QByteArray secondFactorWithPasskeyOptions = R"({
    "code": "second_factor_required",
    "challengeId": "sf_1",
    "requirement": {"required": true, "accepted": ["passkey", "totp"], "reason": "new_device"},
    "passkeyOptions": {"challenge": "c2Y", "rpId": "veltrune.com", "timeoutMs": 60000,
                       "allowCredentials": [], "userVerification": "required"},
    "expiresAt": "2025-01-01T00:10:00Z"
})";

// Without passkeyOptions, secondFactorWithPasskey has nothing to run: no ceremony, no request and
// no error.
const QByteArray secondFactorWithoutPasskey = R"({
    "code": "second_factor_required",
    "challengeId": "sf_2",
    "requirement": {"required": true, "accepted": ["totp"], "reason": "policy"},
    "expiresAt": "2025-01-01T00:10:00Z"
})";

// Reply to the security reload that follows a successful add from the account page;
// store.security() is compared with its decoding.
const QByteArray securitySample = R"({
    "revision": "sec-1", "secondFactorEnabled": false,
    "passkeys": [{"id": "pk_1", "label": "Test Mac"}],
    "recoveryCodes": {"total": 0, "remaining": 0},
    "passwordHashUpgrade": "none", "activeSessionCount": 1
})";

// A 403 body asking for step-up. With a stepUpHandler installed, the registration start is sent
// again carrying the receipt.
const QByteArray stepUpRequired =
    "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"account.passkey_add\",\"accepted\":[\"password\"],"
    "\"windowSeconds\":300,\"elevates\":false}}";

// Checks the Idempotency-Key format: lowercase hex in 8-4-4-4-12 groups, so an uppercase or
// unbraced-but-unhyphenated key fails the match.
const QRegularExpression lowerUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// A fixed ceremony result. Its fields are opaque, and tests compare against assertion().json() or
// StepUpProof::passkey(assertion()) rather than reading single fields.
PasskeyAssertion assertion() {
    return {QStringLiteral("Y3JlZA"), QStringLiteral("Y2xpZW50"), QStringLiteral("YXV0aA"), QStringLiteral("c2ln"),
            QStringLiteral("dTE")};
}

// Fixed registration ceremony result, compared only through registration().json() in the save
// body.
PasskeyRegistration registration() {
    return {QStringLiteral("bmV3"), QStringLiteral("Y2xpZW50"), QStringLiteral("YXR0")};
}

// The account the scripted session answers belong to. Matching store.user() and the API session
// against it shows the store took the user from the completion answer.
HostedUser otherUser() {
    return {QStringLiteral("user-2"), QStringLiteral("grace@example.com"), QStringLiteral("Grace")};
}

// The answer of a completed sign-in.
QByteArray sessionAnswer() {
    // Encoded so it can be queued as a raw reply body like the other samples.
    return StoreFixture::session(otherUser()).encode();
}

// Builds expected copies through the same HostedError::copy path with one fixed device phrase, so
// tests compare whole ErrorCopy values.
std::optional<ErrorCopy> copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// Status 0 marks problems raised on the device with no server answer. Every ceremony failure row
// uses it, while refusals carry the HTTP status.
std::optional<ErrorCopy> appProblemCopy(int status, const char* code) {
    return copyOf(HostedError::problem(HostedProblem::withCode(status, QString::fromLatin1(code))));
}

// Placed into an error area before a call. Whether it survives shows whether the call cleared that
// area: sign-in clears it up front, the second step does not.
const ErrorCopy earlierCopy{QStringLiteral("Shown before."), std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};

// The device fields every session-creating call carries.
JSONValue::Object deviceFields() {
    // deviceId is "device-1" because Passkeys wrote that value under deviceIdKey.
    return {{QStringLiteral("deviceId"), JSONValue(QStringLiteral("device-1"))},
            {QStringLiteral("deviceName"), JSONValue(QStringLiteral("Test Mac"))},
            {QStringLiteral("platform"), JSONValue(QStringLiteral("macos"))}};
}

// Collects the path of every sent request in send order, so a whole sequence can be checked with
// one QCOMPARE.
std::vector<QString> paths(const FakeTransport& transport) {
    std::vector<QString> result;
    for (const URLRequest& request : transport.requests()) {
        result.push_back(request.url.path());
    }
    return result;
}

// Passkeys whose ceremonies wait at a latch before they take their scripted result.
class HeldPasskeys : public FakePasskeys {
public:
    // Shared by both ceremony kinds and closed until a test calls open(), so a ceremony started
    // before that stays suspended.
    Latch gate;

    // Counts the ceremony before waiting, so a test sees it started while it is still held, then
    // takes the scripted answer or failure from FakePasskeys.
    QCoro::Task<PasskeyAssertion> assertPasskey(PasskeyAuthenticationOptions options) override {
        ++ceremonies;
        co_await gate.wait();
        co_return co_await FakePasskeys::assertPasskey(std::move(options));
    }
    QCoro::Task<PasskeyRegistration> registerPasskey(PasskeyRegistrationOptions options) override {
        ++ceremonies;
        co_await gate.wait();
        co_return co_await FakePasskeys::registerPasskey(std::move(options));
    }

    // Counts ceremonies started, not finished; a second call that is turned away leaves it at 1.
    int ceremonies = 0;
};

// Result of the step-up handler; the retried registration start must carry exactly this text in
// x-step-up-receipt.
QCoro::Task<QString> receipt() {
    co_return QStringLiteral("receipt-1");
}

// A store over fakes with a known device id.
struct Passkeys {
    // Written before any store call so the completion body's deviceId matches deviceFields().
    Passkeys() { fixture.defaults->setText(QStringLiteral("device-1"), deviceIdKey); }

    StoreFixture fixture;
};

} // namespace

// Each slot builds its own Passkeys fixture, so no replies, flags or errors carry over. Each _data
// slot feeds rows to the slot of the same name through QFETCH.
class PasskeyFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unavailablePasskeysDoNothing();
    void linuxPasskeysReachOnlyTheSecondStep();
    void signInCompletesWithTheAssertion();
    void signInAnsweredWithASecondStep();
    void signInFailures_data();
    void signInFailures();
    void secondSignInWhileOneRunsDoesNothing();

    void secondStepWithoutPasskeyOptionsDoesNothing();
    void secondStepSendsThePasskeyProof();
    void secondStepCeremonyFailures_data();
    void secondStepCeremonyFailures();

    void addPasskeyNeedsPasskeysAndAUser();
    void addPasskeyFromTheAccountPage();
    void addPasskeyInTheOffer();
    void addPasskeyFailures_data();
    void addPasskeyFailures();
    void addPasskeyConfirmsTheRegistrationRequest();
    void secondAddWhileOneRunsDoesNothing();
    void skipOfferSetsTheFlagFromAnyStage();
};

// ---- Sign-in ----------------------------------------------------------------------------------

void PasskeyFlowTest::unavailablePasskeysDoNothing() {
    // With available false, both sign-in and add return before any request or ceremony. They also
    // leave the earlier account error in place and no busy activity behind.
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    fixture.passkeys->available = false;
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::account, earlierCopy}});
    runTask(store.signInWithPasskey());
    // Signing in between the calls means add's refusal comes from the unavailable passkeys, not
    // from a missing user.
    fixture.signIn();
    runTask(store.addPasskey());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(fixture.passkeys->assertionRequests().empty());
    QVERIFY(fixture.passkeys->registrationRequests().empty());
    QCOMPARE(store.error(StoreArea::account), std::optional(earlierCopy));
    QVERIFY(store.activities().isEmpty());
}

// The passkeys the app has on Linux: sign-in and adding do nothing; the second step, which does
// not ask, fails as a platform failure.
void PasskeyFlowTest::linuxPasskeysReachOnlyTheSecondStep() {
    // Builds a second store from a copy of the fixture environment with only passkeys swapped. The
    // user is set on that store directly.
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    fixture.signIn();
    Environment environment = fixture.environment();
    environment.passkeys = std::make_shared<UnavailablePasskeys>();
    TestStore store(environment);
    store.setUser(StoreFixture::defaultUser());
    // Sign-in and add both return quietly here: no request, no error, and the offer stage is kept.
    runTask(store.signInWithPasskey());
    store.setAccountStage(AccountStage::passkeyOffer());
    runTask(store.addPasskey());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.accountStage().is<AccountStage::PasskeyOffer>());

    // The second step runs the ceremony without checking availability, so UnavailablePasskeys
    // fails it. The store shows passkey_failed under account with the sign-in title, keeps the
    // stage and sends no login request.
    const AccountStage stage =
        AccountStage::secondFactor(HostedAPI::decode<LoginSecondFactorChallenge>(secondFactorWithPasskeyOptions));
    store.setAccountStage(stage);
    runTask(store.secondFactorWithPasskey());
    QCOMPARE(store.error(StoreArea::account), appProblemCopy(0, "passkey_failed"));
    QCOMPARE(store.error(StoreArea::account)->title, QStringLiteral("Couldn't sign in."));
    QCOMPARE(store.accountStage(), stage);
    QVERIFY(fixture.transport().requests().empty());
}

// Successful sign-in. The earlier account error must be gone afterwards and the busy activity
// cleared.
void PasskeyFlowTest::signInCompletesWithTheAssertion() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::account, earlierCopy}});
    fixture.passkeys->answerAssertion(assertion());
    // Queued in consumption order: the challenge answers the start, and the session answers the
    // completion.
    fixture.transport().reply(200, authenticationChallenge);
    fixture.transport().reply(200, sessionAnswer());
    runTask(store.signInWithPasskey());

    QCOMPARE(store.user(), std::optional(otherUser()));
    QVERIFY(fixture.api->session());
    QCOMPARE(fixture.api->session()->user, otherUser());
    QVERIFY(store.accountStage().is<AccountStage::Form>());
    QVERIFY(!store.error(StoreArea::account));
    QVERIFY(!store.isBusy(StoreActivity::passkeySignIn));

    const auto challenge = HostedAPI::decode<PasskeyAuthenticationChallenge>(authenticationChallenge);
    QCOMPARE(fixture.passkeys->assertionRequests(), std::vector{challenge.options});

    const auto& requests = fixture.transport().requests();
    QVERIFY(requests.size() >= 2);
    const URLRequest& start = requests.at(0);
    QCOMPARE(start.method, QStringLiteral("POST"));
    QCOMPARE(start.url.path(), authenticationPath);
    // The start is anonymous: email is sent as JSON null rather than left out, with no bearer
    // token and no idempotency key.
    QCOMPARE(start.body, std::optional(QByteArray("{\"email\":null}")));
    QCOMPARE(start.timeoutInterval, 20.0);
    QVERIFY(!start.headers.value("Authorization"));
    QVERIFY(!start.headers.value("Idempotency-Key"));

    const URLRequest& complete = requests.at(1);
    QCOMPARE(complete.method, QStringLiteral("POST"));
    QCOMPARE(complete.url.path(), completionPath);
    // Expected completion body: device fields plus the challenge's id and the assertion JSON. It
    // is compared as bytes, so the store must serialize it the same way JSONValue does.
    JSONValue::Object body = deviceFields();
    body.insert_or_assign(QStringLiteral("challengeId"), JSONValue(QStringLiteral("pkc_1")));
    body.insert_or_assign(QStringLiteral("response"), assertion().json());
    QCOMPARE(complete.body, std::optional(JSONValue(body).data()));
    QCOMPARE(complete.timeoutInterval, 20.0);
    QVERIFY(!complete.headers.value("Authorization"));
    QVERIFY(!complete.headers.value("Idempotency-Key"));
}

// A 200 completion that asks for a second step is not a session. The stage becomes secondFactor
// with the decoded challenge, while user and session stay empty and no activity is left busy.
void PasskeyFlowTest::signInAnsweredWithASecondStep() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    TestStore& store = fixture.store();
    fixture.passkeys->answerAssertion(assertion());
    fixture.transport().reply(200, authenticationChallenge);
    fixture.transport().reply(200, secondFactorWithPasskeyOptions);
    runTask(store.signInWithPasskey());
    const auto expected = HostedAPI::decode<LoginSecondFactorChallenge>(secondFactorWithPasskeyOptions);
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(expected));
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QVERIFY(store.activities().isEmpty());
}

void PasskeyFlowTest::signInFailures_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<std::optional<ErrorCopy>>("expected");
    // 1 means the flow stopped at or before the ceremony; 2 means the completion was sent.
    QTest::addColumn<int>("requests");   // sent before the failure stopped the sign-in

    const std::optional<ErrorCopy> nothing;
    // Dismissing the sheet yields no error at all, and the earlierCopy set by the test is gone
    // too, which shows sign-in clears the account area before starting.
    QTest::addRow("sheet dismissed") << "cancelled" << nothing << 1;
    QTest::addRow("no passkey on this Mac") << "noCredential" << appProblemCopy(0, "passkey_no_credential") << 1;
    QTest::addRow("platform failure") << "failed" << appProblemCopy(0, "passkey_failed") << 1;
    // A non-passkey exception from the ceremony becomes an agent error carrying the exception's
    // message.
    QTest::addRow("other ceremony error") << "other" << copyOf(HostedError::agent(QStringLiteral("sheet broke"))) << 1;
    // A 400 and a 401 from the completion both become a 401 passkey_sign_in_failed copy, whatever
    // code the server sent. A 403 keeps the server's own code.
    QTest::addRow("completion refused with 400") << "400" << appProblemCopy(401, "passkey_sign_in_failed") << 2;
    QTest::addRow("completion refused with 401") << "401" << appProblemCopy(401, "passkey_sign_in_failed") << 2;
    QTest::addRow("completion refused with 403")
        << "403" << appProblemCopy(403, "account_locked") << 2;
    QTest::addRow("completion offline") << "completion offline" << copyOf(HostedError::offline()) << 2;
    // accessToken as a number cannot decode as a session, so the answer is reported as invalid.
    QTest::addRow("completion answer unreadable") << "completion garbage" << copyOf(HostedError::invalidResponse()) << 2;
    QTest::addRow("start offline") << "start offline" << copyOf(HostedError::offline()) << 1;
    // A challenge without options fails to decode before any ceremony, so only the start request
    // is counted.
    QTest::addRow("start answer unreadable") << "start garbage" << copyOf(HostedError::invalidResponse()) << 1;
}

// The script is built in the three phases the flow consumes: start reply, ceremony outcome,
// completion reply.
void PasskeyFlowTest::signInFailures() {
    QFETCH(QString, failure);
    QFETCH(std::optional<ErrorCopy>, expected);
    QFETCH(int, requests);

    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::account, earlierCopy}});
    FakeTransport& transport = fixture.transport();

    if (failure == QStringLiteral("start offline")) {
        transport.fail(HostedError::offline());
    } else if (failure == QStringLiteral("start garbage")) {
        transport.reply(200, QByteArray("{\"challengeId\":\"pkc_1\"}"));
    } else {
        transport.reply(200, authenticationChallenge);
    }
    if (failure == QStringLiteral("cancelled")) {
        fixture.passkeys->failAssertion(PasskeyError::cancelled());
    } else if (failure == QStringLiteral("noCredential")) {
        fixture.passkeys->failAssertion(PasskeyError::noCredential());
    } else if (failure == QStringLiteral("failed")) {
        fixture.passkeys->failAssertion(PasskeyError::failed());
    } else if (failure == QStringLiteral("other")) {
        fixture.passkeys->failAssertion(std::runtime_error("sheet broke"));
    } else {
        fixture.passkeys->answerAssertion(assertion());
    }
    // Ceremony failures and start failures queue no completion reply, because the flow stops
    // before it.
    if (failure == QStringLiteral("400") || failure == QStringLiteral("401")) {
        transport.reply(failure.toInt(), QByteArray("{\"code\":\"passkey_rejected\",\"detail\":\"unknown credential\"}"));
    } else if (failure == QStringLiteral("403")) {
        transport.reply(403, QByteArray("{\"code\":\"account_locked\"}"));
    } else if (failure == QStringLiteral("completion offline")) {
        transport.fail(HostedError::offline());
    } else if (failure == QStringLiteral("completion garbage")) {
        transport.reply(200, QByteArray("{\"accessToken\":5}"));
    }

    runTask(store.signInWithPasskey());
    QCOMPARE(store.error(StoreArea::account), expected);
    QVERIFY(!store.isBusy(StoreActivity::passkeySignIn));
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(int(transport.requests().size()), requests);
    if (failure == QStringLiteral("400") || failure == QStringLiteral("401")) {
        QCOMPARE(store.error(StoreArea::account)->title, QStringLiteral("Couldn't sign in."));
    }
}

// A second sign-in while one is held must neither start a ceremony nor send a request, and must
// not clear the busy state of the first.
void PasskeyFlowTest::secondSignInWhileOneRunsDoesNothing() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    auto held = std::make_shared<HeldPasskeys>();
    fixture.passkeys = held;
    TestStore& store = fixture.store();
    held->answerAssertion(assertion());
    fixture.transport().reply(200, authenticationChallenge);
    fixture.transport().reply(200, sessionAnswer());
    // Creating the task runs it as far as the held ceremony. The start request is already sent and
    // the activity is marked busy, as the next checks show.
    auto first = store.signInWithPasskey();
    QVERIFY(store.isBusy(StoreActivity::passkeySignIn));
    QCOMPARE(held->ceremonies, 1);

    // Returns at once because passkeySignIn is busy: the ceremony count and the request count stay
    // at 1.
    runTask(store.signInWithPasskey());
    QCOMPARE(held->ceremonies, 1);
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(store.isBusy(StoreActivity::passkeySignIn));

    // Once the gate opens, the first sign-in continues with the session reply queued earlier and
    // clears its busy state.
    held->gate.open();
    runTask(std::move(first));
    QCOMPARE(store.user(), std::optional(otherUser()));
    QVERIFY(!store.isBusy(StoreActivity::passkeySignIn));
}

// ---- The second step ----------------------------------------------------------------------

void PasskeyFlowTest::secondStepWithoutPasskeyOptionsDoesNothing() {
    // The first call runs in the default stage, which is not a second step. The second runs with a
    // challenge lacking passkeyOptions. Both leave no trace.
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    TestStore& store = fixture.store();
    runTask(store.secondFactorWithPasskey());
    store.setAccountStage(AccountStage::secondFactor(HostedAPI::decode<LoginSecondFactorChallenge>(secondFactorWithoutPasskey)));
    runTask(store.secondFactorWithPasskey());
    QVERIFY(fixture.passkeys->assertionRequests().empty());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.errors().isEmpty());
}

// The second step needs only the challenge's passkeyOptions, so it succeeds even with available
// set to false.
void PasskeyFlowTest::secondStepSendsThePasskeyProof() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    // Not consulted for the second step.
    fixture.passkeys->available = false;
    TestStore& store = fixture.store();
    const auto challenge = HostedAPI::decode<LoginSecondFactorChallenge>(secondFactorWithPasskeyOptions);
    store.setAccountStage(AccountStage::secondFactor(challenge));
    fixture.passkeys->answerAssertion(assertion());
    fixture.transport().reply(200, sessionAnswer());
    runTask(store.secondFactorWithPasskey());

    QCOMPARE(fixture.passkeys->assertionRequests(), std::vector{*challenge.passkeyOptions});
    const auto& requests = fixture.transport().requests();
    QVERIFY(!requests.empty());
    QCOMPARE(requests.front().url.path(), loginPath);
    // The login body is parsed and compared structurally rather than as bytes. It holds the
    // challenge id sf_1 and a proof equal to StepUpProof::passkey of the assertion.
    const auto sent = decoding::parse(requests.front().body.value_or(QByteArray()));
    QCOMPARE(QString::fromStdString(sent.at("challengeId").get<std::string>()), QStringLiteral("sf_1"));
    const auto expectedProof = decoding::parse(StepUpProof::passkey(assertion()).json().data());
    QVERIFY(sent.at("proof") == expectedProof);
    QCOMPARE(QString::fromStdString(sent.at("proof").at("kind").get<std::string>()), QStringLiteral("passkey"));
    QCOMPARE(store.user(), std::optional(otherUser()));
    QVERIFY(store.accountStage().is<AccountStage::Form>());
}

void PasskeyFlowTest::secondStepCeremonyFailures_data() {
    QTest::addColumn<int>("kind");   // a PasskeyError::Kind, or -1 for another error
    QTest::addColumn<std::optional<ErrorCopy>>("expected");

    // An error shown before stays when the sheet is dismissed: nothing is cleared up front.
    QTest::addRow("sheet dismissed") << int(PasskeyError::Kind::cancelled) << std::optional(earlierCopy);
    QTest::addRow("no passkey on this Mac") << int(PasskeyError::Kind::noCredential)
                                            << appProblemCopy(0, "passkey_no_credential");
    QTest::addRow("platform failure") << int(PasskeyError::Kind::failed) << appProblemCopy(0, "passkey_failed");
    // A plain exception from the second-step ceremony is reported the same way as in sign-in, as
    // an agent error with its message.
    QTest::addRow("other error") << -1 << copyOf(HostedError::agent(QStringLiteral("sheet broke")));
}

// Every ceremony failure in the second step keeps the stage as it was and sends no login request.
void PasskeyFlowTest::secondStepCeremonyFailures() {
    QFETCH(int, kind);
    QFETCH(std::optional<ErrorCopy>, expected);

    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    TestStore& store = fixture.store();
    const AccountStage stage =
        AccountStage::secondFactor(HostedAPI::decode<LoginSecondFactorChallenge>(secondFactorWithPasskeyOptions));
    store.setAccountStage(stage);
    store.setErrors({{StoreArea::account, earlierCopy}});
    if (kind < 0) {
        fixture.passkeys->failAssertion(std::runtime_error("sheet broke"));
    } else {
        // Rebuilds the PasskeyError from the kind stored as an int in the data row.
        fixture.passkeys->failAssertion(PasskeyError(PasskeyError::Kind(kind)));
    }
    runTask(store.secondFactorWithPasskey());
    QCOMPARE(store.error(StoreArea::account), expected);
    QCOMPARE(store.accountStage(), stage);
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.activities().isEmpty());
}

// ---- Adding a passkey -----------------------------------------------------------------------

void PasskeyFlowTest::addPasskeyNeedsPasskeysAndAUser() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    TestStore& store = fixture.store();
    store.setAccountStage(AccountStage::passkeyOffer());
    runTask(store.addPasskey());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(fixture.passkeys->registrationRequests().empty());
    QVERIFY(store.activities().isEmpty());
    QVERIFY(!fixture.defaults->flag(offeredKey));
    QVERIFY(store.accountStage().is<AccountStage::PasskeyOffer>());
}

// Add from the account page: start, save with status 201, then a reload of the security summary,
// consumed in that order.
void PasskeyFlowTest::addPasskeyFromTheAccountPage() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // Errors in both areas beforehand: success clears security, the area this page reports into,
    // and leaves account untouched.
    store.setErrors({{StoreArea::security, earlierCopy}, {StoreArea::account, earlierCopy}});
    fixture.passkeys->answerRegistration(registration());
    fixture.transport().reply(200, registrationChallenge);
    fixture.transport().reply(201, QByteArray("{\"id\":\"pk_9\"}"));
    fixture.transport().reply(200, securitySample);
    runTask(store.addPasskey());

    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Passkey added"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("person.badge.key"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QVERIFY(!store.error(StoreArea::security));
    QCOMPARE(store.error(StoreArea::account), std::optional(earlierCopy));
    // The summary is reloaded; the offer's flag is left alone.
    QCOMPARE(store.security(), std::optional(HostedAPI::decode<AccountSecuritySummary>(securitySample)));
    QVERIFY(!fixture.defaults->flag(offeredKey));
    QVERIFY(store.activities().isEmpty());

    const auto challenge = HostedAPI::decode<PasskeyRegistrationChallenge>(registrationChallenge);
    QCOMPARE(fixture.passkeys->registrationRequests(), std::vector{challenge.options});

    const auto& requests = fixture.transport().requests();
    QCOMPARE(paths(fixture.transport()), (std::vector{registrationPath, savePath, securityPath}));
    const URLRequest& start = requests.at(0);
    QCOMPARE(start.method, QStringLiteral("POST"));
    // The label is "Test Mac", the same value sent as deviceName in sign-in.
    QCOMPARE(start.body, std::optional(QByteArray("{\"label\":\"Test Mac\"}")));
    QCOMPARE(start.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    // Only the registration start carries an idempotency key; the save below carries none.
    const auto key = start.headers.value("Idempotency-Key");
    QVERIFY(key);
    QVERIFY(lowerUuid.match(QString::fromLatin1(*key)).hasMatch());
    QCOMPARE(start.timeoutInterval, 20.0);

    const URLRequest& save = requests.at(1);
    QCOMPARE(save.method, QStringLiteral("POST"));
    // Expected save body: the challenge id from the registration answer, the same label as the
    // start, and the ceremony result.
    const JSONValue saved = JSONValue::object({{QStringLiteral("challengeId"), QStringLiteral("pkr_1")},
                                               {QStringLiteral("label"), QStringLiteral("Test Mac")},
                                               {QStringLiteral("response"), registration().json()}});
    QCOMPARE(save.body, std::optional(saved.data()));
    QCOMPARE(save.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(!save.headers.value("Idempotency-Key"));
    QCOMPARE(save.timeoutInterval, 20.0);
}

// Add in the offer: a 204 save is enough. Success sets the offered flag, moves the stage to Form
// and shows the toast, but skips the security reload, so security() stays empty.
void PasskeyFlowTest::addPasskeyInTheOffer() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setAccountStage(AccountStage::passkeyOffer());
    fixture.passkeys->answerRegistration(registration());
    fixture.transport().reply(200, registrationChallenge);
    fixture.transport().reply(204);
    runTask(store.addPasskey());

    QVERIFY(fixture.defaults->flag(offeredKey));
    QVERIFY(store.accountStage().is<AccountStage::Form>());
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Passkey added"));
    const std::vector<QString> sent = paths(fixture.transport());
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent.at(0), registrationPath);
    QCOMPARE(sent.at(1), savePath);
    QVERIFY(std::find(sent.begin(), sent.end(), securityPath) == sent.end());
    QVERIFY(!store.security());
}

// Each failure runs in both places. The error lands in account for the offer and in security for
// the account page.
void PasskeyFlowTest::addPasskeyFailures_data() {
    QTest::addColumn<bool>("inOffer");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<std::optional<ErrorCopy>>("expected");

    for (const bool inOffer : {true, false}) {
        const char* where = inOffer ? "offer" : "account page";
        QTest::addRow("%s: registration refused", where)
            << inOffer << "refused" << appProblemCopy(429, "rate_limited");
        QTest::addRow("%s: registration answer unreadable", where)
            << inOffer << "garbage" << copyOf(HostedError::invalidResponse());
        // A dismissed sheet yields no error in either place.
        QTest::addRow("%s: sheet dismissed", where) << inOffer << "cancelled" << std::optional<ErrorCopy>();
        // Unlike sign-in, both noCredential and failed map to the same passkey_registration_failed
        // copy.
        QTest::addRow("%s: no credential", where)
            << inOffer << "noCredential" << appProblemCopy(0, "passkey_registration_failed");
        QTest::addRow("%s: platform failure", where)
            << inOffer << "failed" << appProblemCopy(0, "passkey_registration_failed");
        QTest::addRow("%s: saving refused", where)
            << inOffer << "save refused" << appProblemCopy(500, "server_error");
        QTest::addRow("%s: saving offline", where) << inOffer << "save offline" << copyOf(HostedError::offline());
    }
}

void PasskeyFlowTest::addPasskeyFailures() {
    QFETCH(bool, inOffer);
    QFETCH(QString, failure);
    QFETCH(std::optional<ErrorCopy>, expected);

    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    if (inOffer) {
        store.setAccountStage(AccountStage::passkeyOffer());
    }
    FakeTransport& transport = fixture.transport();
    if (failure == QStringLiteral("refused")) {
        transport.reply(429, QByteArray("{\"code\":\"rate_limited\"}"));
    } else if (failure == QStringLiteral("garbage")) {
        // Empty options cannot decode as registration options, so the start answer counts as
        // invalid.
        transport.reply(200, QByteArray("{\"challengeId\":\"pkr_1\",\"options\":{}}"));
    } else {
        transport.reply(200, registrationChallenge);
    }
    if (failure == QStringLiteral("cancelled")) {
        fixture.passkeys->failRegistration(PasskeyError::cancelled());
    } else if (failure == QStringLiteral("noCredential")) {
        fixture.passkeys->failRegistration(PasskeyError::noCredential());
    } else if (failure == QStringLiteral("failed")) {
        fixture.passkeys->failRegistration(PasskeyError::failed());
    } else {
        fixture.passkeys->answerRegistration(registration());
    }
    if (failure == QStringLiteral("save refused")) {
        transport.reply(500, QByteArray("{\"code\":\"server_error\"}"));
    } else if (failure == QStringLiteral("save offline")) {
        transport.fail(HostedError::offline());
    }

    runTask(store.addPasskey());
    // The other area must stay empty, so a failure reports into one area only.
    const StoreArea area = inOffer ? StoreArea::account : StoreArea::security;
    const StoreArea other = inOffer ? StoreArea::security : StoreArea::account;
    QCOMPARE(store.error(area), expected);
    QVERIFY(!store.error(other));
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
    // Nothing follows a failure: the offer stays, the flag stays unset, nothing is reloaded.
    QVERIFY(!fixture.defaults->flag(offeredKey));
    QCOMPARE(store.accountStage().is<AccountStage::PasskeyOffer>(), inOffer);
    const std::vector<QString> sent = paths(fixture.transport());
    QVERIFY(std::find(sent.begin(), sent.end(), securityPath) == sent.end());
}

// A 403 step-up answer to the registration start invokes the handler, then resends the start. Four
// replies are consumed: 403, challenge, 204 save, security reload.
void PasskeyFlowTest::addPasskeyConfirmsTheRegistrationRequest() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    fixture.api->stepUpHandler = [](StepUpRequirement, QString, QString, std::optional<JSONValue>) { return receipt(); };
    fixture.passkeys->answerRegistration(registration());
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(200, registrationChallenge);
    fixture.transport().reply(204);
    fixture.transport().reply(200, securitySample);
    runTask(store.addPasskey());
    const auto& requests = fixture.transport().requests();
    QCOMPARE(paths(fixture.transport()), (std::vector{registrationPath, registrationPath, savePath, securityPath}));
    QCOMPARE(requests.at(1).headers.value("x-step-up-receipt"), std::optional(QByteArray("receipt-1")));
    // The resent start reuses the first attempt's Idempotency-Key instead of making a new one.
    QCOMPARE(requests.at(1).headers.value("Idempotency-Key"), requests.at(0).headers.value("Idempotency-Key"));
    QVERIFY(store.toast());
}

void PasskeyFlowTest::secondAddWhileOneRunsDoesNothing() {
    Passkeys setup;
    StoreFixture& fixture = setup.fixture;
    auto held = std::make_shared<HeldPasskeys>();
    fixture.passkeys = held;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setAccountStage(AccountStage::passkeyOffer());
    held->answerRegistration(registration());
    fixture.transport().reply(200, registrationChallenge);
    fixture.transport().reply(204);
    // Creating the task runs it until the held registration ceremony. The start request is sent
    // and passkeyAdd is busy.
    auto first = store.addPasskey();
    QVERIFY(store.isBusy(StoreActivity::passkeyAdd));

    // From the account page meanwhile: nothing at all, not even the follow-up of a success.
    store.setAccountStage(AccountStage::form());
    // Turned away because passkeyAdd is busy: no second ceremony, no request, and the flag is not
    // set.
    runTask(store.addPasskey());
    QCOMPARE(held->ceremonies, 1);
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(!fixture.defaults->flag(offeredKey));
    QVERIFY(store.isBusy(StoreActivity::passkeyAdd));

    // The first one goes on as started: in the offer.
    store.setAccountStage(AccountStage::passkeyOffer());
    held->gate.open();
    runTask(std::move(first));
    // The first add finishes on the offer path: the flag is set, the stage moves to Form and no
    // security reload is sent.
    QVERIFY(fixture.defaults->flag(offeredKey));
    QVERIFY(store.accountStage().is<AccountStage::Form>());
    QVERIFY(!store.isBusy(StoreActivity::passkeyAdd));
    const std::vector<QString> sent = paths(fixture.transport());
    QVERIFY(std::find(sent.begin(), sent.end(), securityPath) == sent.end());
}

// Skipping sets the offered flag and returns to Form whether or not the offer was showing, without
// any registration. Each loop pass uses a fresh fixture.
void PasskeyFlowTest::skipOfferSetsTheFlagFromAnyStage() {
    for (const bool inOffer : {true, false}) {
        Passkeys setup;
        StoreFixture& fixture = setup.fixture;
        fixture.signIn();
        TestStore& store = fixture.store();
        if (inOffer) {
            store.setAccountStage(AccountStage::passkeyOffer());
        }
        runTask(store.skipPasskeyOffer());
        QVERIFY(fixture.defaults->flag(offeredKey));
        QVERIFY(store.accountStage().is<AccountStage::Form>());
        QVERIFY(fixture.passkeys->registrationRequests().empty());
    }
}

// Runs the slots without a GUI application object, in the order they are declared.
QTEST_GUILESS_MAIN(PasskeyFlowTest)
#include "tst_PasskeyFlow.moc"
