/*
 * Tests the store's password sign-in, password reset and second-factor flows against a fake
 * transport loaded with queued replies. Each test builds a StoreFixture, sometimes calling
 * prepare() or moving the store to the second-factor stage with atSecondFactor, and queues
 * answers. It runs one store task to completion with runTask, then checks the bodies sent to the
 * login or reset path and the store's user, stage, password, errors, toast and activities. Gated
 * tests use gate() to hold a request open, so they can watch the busy state and see what a
 * mid-flight field change or a second submit does.
 */
#include "hosted/client/KeyValueStore.h"
#include "tests/hosted/store/account/AccountTesting.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::account;

namespace {

const QString loginPath = QStringLiteral("/v1/account/login");
// Resets go to their own path, so requestsTo counts them apart from logins.
const QString resetPath = QStringLiteral("/v1/account/password/request-reset");

QByteArray text(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

// Parses bytes back into JSON so an expected proof can be nested inside a larger expected body.
nlohmann::json parsed(const QByteArray& data) {
    return nlohmann::json::parse(data.toStdString());
}

// An account message with Fix::none and its remaining fields empty or false, the shape the plain
// notices in these tests take.
ErrorCopy notice(const QString& title, const QString& body) {
    return ErrorCopy{title, body, ErrorCopy::Fix::none, std::nullopt, false};
}

// The message the store is expected to show for a HostedError; each refused test compares the
// store's account error with this.
ErrorCopy copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// Fixed field values for a passkey proof; their json() supplies the expected "response" in
// secondFactorProofs.
PasskeyAssertion assertion() {
    return PasskeyAssertion{QStringLiteral("Y3JlZA"), QStringLiteral("Y2xpZW50"), QStringLiteral("YXV0aA"),
                            QStringLiteral("c2ln"), QStringLiteral("dXNlcg")};
}

// A store whose account step waits for the second factor; connecting this computer is kept
// out of the picture.
TestStore& atSecondFactor(StoreFixture& fixture) {
    prepare(fixture);
    TestStore& store = fixture.store();
    store.setEnrollment(EnrollmentState::working());
    store.setAccountMode(AccountMode::signIn);
    store.setEmail(QStringLiteral("ada@example.com"));
    store.setPassword(QStringLiteral("correct horse"));
    // The pending challenge whose id, "challenge-1", the second-factor body is later expected to
    // carry.
    store.setAccountStage(AccountStage::secondFactor(challenge()));
    return store;
}

} // namespace

// Registers StepUpProof for QTest columns.
Q_DECLARE_METATYPE(veltrune::StepUpProof)

// Signing in with a password, the password reset and the second factor.
class SignInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInSendsTheTrimmedAddressAndTheTypedPassword();
    void unreadyFormSendsNothing_data();
    void unreadyFormSendsNothing();
    void busySignInSendsNothing();
    void refusedSignIn_data();
    void refusedSignIn();
    void signInThatNeedsASecondFactor();
    void resetNeedsAnAddress_data();
    void resetNeedsAnAddress();
    void resetSendsOnlyTheAddress();
    void resetToastNamesTheAddressSent();
    void refusedReset();
    void secondFactorProofs_data();
    void secondFactorProofs();
    void secondFactorOutsideItsStageSendsNothing_data();
    void secondFactorOutsideItsStageSendsNothing();
    void refusedSecondFactorKeepsTheChallenge_data();
    void refusedSecondFactorKeepsTheChallenge();
    void anotherChallengeReplacesThePendingOne();
    void secondFactorInFlightIsNotSentTwice();
    void leavingTheSecondFactor();
};

void SignInTest::signInSendsTheTrimmedAddressAndTheTypedPassword() {
    StoreFixture fixture;
    prepare(fixture);
    TestStore& store = fixture.store();
    store.setEnrollment(EnrollmentState::working());
    store.setPhase(AppPhase::setup);
    store.setStep(SetupStep::account);
    store.setAccountMode(AccountMode::signIn);
    store.setEmail(QStringLiteral("  ada@example.com\n"));
    // Blanks around the password are kept as typed; only the address is trimmed before sending.
    store.setPassword(QStringLiteral("  pass word "));
    fixture.transport().reply(200, sessionAnswer());

    runTask(store.signIn());

    const auto sent = requestsTo(fixture.transport(), loginPath);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(unauthenticatedPost(sent.front()), std::nullopt);
    nlohmann::json expected = deviceFields();
    expected["email"] = "ada@example.com";
    expected["password"] = "  pass word ";
    QCOMPARE(text(body(sent.front())), text(expected));

    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    QCOMPARE(store.password(), QString());
    QCOMPARE(store.accountStage(), AccountStage::form());
    // Success clears the password, returns the stage to the form and moves setup from the account
    // step to thisMac.
    QCOMPARE(store.step(), SetupStep::thisMac);
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::unreadyFormSendsNothing_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addRow("empty password") << "ada@example.com" << "";
    QTest::addRow("implausible address") << "ada@example" << "correct horse";
    QTest::addRow("nothing typed") << "" << "";
}

void SignInTest::unreadyFormSendsNothing() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // An error already shown; an unready form must leave it exactly as it is.
    const QHash<StoreArea, ErrorCopy> shown{{StoreArea::account, notice(QStringLiteral("shown"), QStringLiteral("before"))}};
    store.setErrors(shown);
    store.setEmail(email);
    store.setPassword(password);
    runTask(store.signIn());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.errors(), shown);
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::busySignInSendsNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setEmail(QStringLiteral("ada@example.com"));
    store.setPassword(QStringLiteral("correct horse"));
    // With a sign-in already marked busy, a second one sends nothing.
    store.setActivities({StoreActivity::signIn});
    runTask(store.signIn());
    QVERIFY(fixture.transport().requests().empty());
}

void SignInTest::refusedSignIn_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<HostedError>("error");
    // Each problem row expects the HostedError that problem() builds from the same status and
    // code.
    const auto refused = [](int status, const QString& code) {
        QTest::addRow("%s", qPrintable(code)) << status << problemAnswer(status, code) << problem(status, code);
    };
    refused(401, QStringLiteral("invalid_credentials"));
    refused(403, QStringLiteral("email_verification_required"));
    refused(429, QStringLiteral("rate_limited"));
    refused(423, QStringLiteral("account_locked"));
    // A 200 that is not a session, or is not JSON at all, maps to invalidResponse.
    QTest::addRow("answer that is no session") << 200 << QByteArray("{\"code\":\"ok\"}") << HostedError::invalidResponse();
    QTest::addRow("answer that is no JSON") << 200 << QByteArray("<html></html>") << HostedError::invalidResponse();
}

void SignInTest::refusedSignIn() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(HostedError, error);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setAccountMode(AccountMode::signIn);
    // The trailing blank in the address shows that, after a refusal, the form keeps the text
    // untrimmed.
    store.setEmail(QStringLiteral("ada@example.com "));
    store.setPassword(QStringLiteral("wrong horse"));
    fixture.transport().reply(status, answer);

    runTask(store.signIn());

    QCOMPARE(store.error(StoreArea::account), std::optional(copyOf(error)));
    // The form keeps what was typed.
    QCOMPARE(store.email(), QStringLiteral("ada@example.com "));
    QCOMPARE(store.password(), QStringLiteral("wrong horse"));
    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::signInThatNeedsASecondFactor() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setEmail(QStringLiteral("ada@example.com"));
    store.setPassword(QStringLiteral("correct horse"));
    fixture.transport().reply(200, challengeAnswer());

    runTask(store.signIn());

    // A challenge answer moves to the second-factor stage and keeps the password, which the later
    // proof needs.
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge()));
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::resetNeedsAnAddress_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("busy");
    QTest::addRow("empty") << "" << false;
    // An empty address shows the prompt even while a resend is busy, rather than being silently
    // ignored.
    QTest::addRow("empty while a resend runs") << "" << true;
    QTest::addRow("no domain") << "ada@" << false;
    // Blanks alone trim to nothing and count as no address.
    QTest::addRow("blanks only") << " \n" << false;
}

void SignInTest::resetNeedsAnAddress() {
    QFETCH(QString, email);
    QFETCH(bool, busy);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setEmail(email);
    if (busy) {
        store.setActivities({StoreActivity::resendEmail});
    }
    runTask(store.requestPasswordReset());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.error(StoreArea::account), std::optional(notice(QStringLiteral("Enter your email first."),
                                                                   QStringLiteral("The reset link goes to that address."))));
    QVERIFY(!store.toast());
}

void SignInTest::resetSendsOnlyTheAddress() {
    StoreFixture fixture;
    prepare(fixture);
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::account, notice(QStringLiteral("old"), QStringLiteral("error"))}});
    store.setEmail(QStringLiteral("  ada@example.com\t"));
    store.setPassword(QStringLiteral("not sent"));
    // A 202 succeeds whether its body is this or an empty object.
    fixture.transport().reply(202, "{\"sent\":true}");

    runTask(store.requestPasswordReset());

    const auto sent = requestsTo(fixture.transport(), resetPath);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(unauthenticatedPost(sent.front()), std::nullopt);
    // Only the trimmed address is sent; the password stays out of the request.
    QCOMPARE(text(body(sent.front())), text({{"email", "ada@example.com"}}));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("If ada@example.com has an account, a reset link is on its way."));
    QCOMPARE(store.toast()->symbol, QStringLiteral("envelope"));
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::resetToastNamesTheAddressSent() {
    StoreFixture fixture;
    // gate() wraps the transport so a request can be held until the gate opens.
    const Gated gated = gate(fixture);
    TestStore& store = fixture.store();
    store.setEmail(QStringLiteral("ada@example.com"));
    gated.transport->reply(202, "{}");
    gated.gate->close();

    auto resetting = store.requestPasswordReset();
    fixture.settle();
    // One request is held by the gate, and the resend activity stays busy while it waits.
    QCOMPARE(gated.gate->held(), 1);
    QVERIFY(store.isBusy(StoreActivity::resendEmail));
    // The field changes while the request is under way.
    store.setEmail(QStringLiteral("grace@example.com"));
    gated.gate->open();
    runTask(std::move(resetting));

    // The address captured when the request started is both sent and named in the toast, not the
    // field's later value.
    QCOMPARE(text(body(gated.transport->requests().front())), text({{"email", "ada@example.com"}}));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("If ada@example.com has an account, a reset link is on its way."));
}

void SignInTest::refusedReset() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setEmail(QStringLiteral("ada@example.com"));
    fixture.transport().reply(429, problemAnswer(429, QStringLiteral("rate_limited")));
    runTask(store.requestPasswordReset());
    // The rate-limit problem becomes the account error, and no toast is shown.
    QCOMPARE(store.error(StoreArea::account), std::optional(copyOf(problem(429, QStringLiteral("rate_limited")))));
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::secondFactorProofs_data() {
    QTest::addColumn<StepUpProof>("proof");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("authenticator code") << StepUpProof::totp(QStringLiteral("123456"))
                                        << text({{"kind", "totp"}, {"code", "123456"}});
    QTest::addRow("recovery code, as the screen prepared it")
        << StepUpProof::recoveryCode(QStringLiteral(" abcd-EFGH "))
        << text({{"kind", "recovery_code"}, {"code", " abcd-EFGH "}});
    QTest::addRow("passkey") << StepUpProof::passkey(assertion())
                             << text({{"kind", "passkey"}, {"response", parsed(assertion().json().data())}});
}

void SignInTest::secondFactorProofs() {
    QFETCH(StepUpProof, proof);
    QFETCH(QByteArray, expected);
    StoreFixture fixture;
    TestStore& store = atSecondFactor(fixture);
    fixture.transport().reply(200, sessionAnswer());

    runTask(store.submitSecondFactor(proof));

    const auto sent = requestsTo(fixture.transport(), loginPath);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(unauthenticatedPost(sent.front()), std::nullopt);
    nlohmann::json wanted = deviceFields();
    // The body holds the device fields, the pending challenge's id and the proof, but no email or
    // password.
    wanted["challengeId"] = "challenge-1";
    wanted["proof"] = parsed(expected);
    QCOMPARE(text(body(sent.front())), text(wanted));

    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    QCOMPARE(store.accountStage(), AccountStage::form());
    QCOMPARE(store.step(), SetupStep::thisMac);
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::secondFactorOutsideItsStageSendsNothing_data() {
    QTest::addColumn<bool>("confirming");
    QTest::addRow("on the form") << false;
    QTest::addRow("confirming the address") << true;
}

void SignInTest::secondFactorOutsideItsStageSendsNothing() {
    QFETCH(bool, confirming);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (confirming) {
        store.setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.com")));
    }
    // Outside the second-factor stage, a proof sends nothing and marks nothing busy.
    runTask(store.submitSecondFactor(StepUpProof::totp(QStringLiteral("123456"))));
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::refusedSecondFactorKeepsTheChallenge_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addRow("wrong code") << 401 << "second_factor_invalid";
    QTest::addRow("recovery code used") << 409 << "recovery_code_already_used";
    QTest::addRow("too many attempts") << 429 << "second_factor_attempts_exhausted";
    QTest::addRow("challenge expired") << 410 << "second_factor_expired";
}

void SignInTest::refusedSecondFactorKeepsTheChallenge() {
    QFETCH(int, status);
    QFETCH(QString, code);
    StoreFixture fixture;
    TestStore& store = atSecondFactor(fixture);
    fixture.transport().reply(status, problemAnswer(status, code));

    runTask(store.submitSecondFactor(StepUpProof::totp(QStringLiteral("000000"))));

    // Each refusal, expiry included, keeps the challenge and the typed fields for another try.
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge()));
    QCOMPARE(store.error(StoreArea::account), std::optional(copyOf(problem(status, code))));
    QCOMPARE(store.email(), QStringLiteral("ada@example.com"));
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QVERIFY(!store.user());
    QVERIFY(store.activities().isEmpty());
}

void SignInTest::anotherChallengeReplacesThePendingOne() {
    StoreFixture fixture;
    TestStore& store = atSecondFactor(fixture);
    fixture.transport().reply(200, challengeAnswer(QStringLiteral("challenge-2")));
    runTask(store.submitSecondFactor(StepUpProof::recoveryCode(QStringLiteral("abcd-efgh"))));
    // A fresh challenge in the answer replaces the pending one.
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge(QStringLiteral("challenge-2"))));
    QVERIFY(!store.user());

    // The next proof answers the new challenge.
    fixture.transport().reply(200, sessionAnswer());
    runTask(store.submitSecondFactor(StepUpProof::totp(QStringLiteral("654321"))));
    const auto sent = requestsTo(fixture.transport(), loginPath);
    QCOMPARE(sent.size(), std::size_t(2));
    // Indexing the body and dumping that value yields the JSON-quoted id.
    QCOMPARE(text(body(sent.back())["challengeId"]), QByteArray("\"challenge-2\""));
    QVERIFY(store.user());
}

void SignInTest::secondFactorInFlightIsNotSentTwice() {
    StoreFixture fixture;
    const Gated gated = gate(fixture);
    TestStore& store = atSecondFactor(fixture);
    gated.transport->reply(401, problemAnswer(401, QStringLiteral("second_factor_invalid")));
    gated.gate->close();

    auto first = store.submitSecondFactor(StepUpProof::totp(QStringLiteral("111111")));
    fixture.settle();
    QVERIFY(store.isBusy(StoreActivity::secondFactor));
    // While the first proof is held, the second submit returns without sending, and the gate still
    // holds a single request.
    runTask(store.submitSecondFactor(StepUpProof::totp(QStringLiteral("222222"))));
    QCOMPARE(gated.gate->held(), 1);

    gated.gate->open();
    runTask(std::move(first));
    QCOMPARE(gated.transport->requests().size(), std::size_t(1));
    QVERIFY(store.activities().isEmpty());
    // Only the first proof's 401 reaches the store as the account error.
    QVERIFY(store.error(StoreArea::account));
}

void SignInTest::leavingTheSecondFactor() {
    StoreFixture fixture;
    TestStore& store = atSecondFactor(fixture);
    const ErrorCopy other = notice(QStringLiteral("other"), QStringLiteral("area"));
    store.setErrors({{StoreArea::account, copyOf(problem(401, QStringLiteral("second_factor_invalid")))},
                     {StoreArea::general, other}});

    // Leaving clears only the account error; the general error and the typed fields stay, and
    // nothing is sent.
    store.cancelSecondFactor();

    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(!store.error(StoreArea::account));
    QCOMPARE(store.error(StoreArea::general), std::optional(other));
    QCOMPARE(store.email(), QStringLiteral("ada@example.com"));
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QCOMPARE(store.accountMode(), AccountMode::signIn);
    QVERIFY(fixture.transport().requests().empty());
}

QTEST_GUILESS_MAIN(SignInTest)
#include "tst_SignIn.moc"
