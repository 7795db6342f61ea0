/*
 * Qt Test suite for the store's account creation: registering, resending the confirmation mail
 * under a 60-second cooldown, going back to the form to change the address, and confirming by
 * pasted link, token or opened URL. Each test builds a fresh StoreFixture, queues FakeTransport
 * replies before running the store action with runTask, then asserts on two things. First, the
 * recorded requests: path, header shape through unauthenticatedPost, and body compared as dumped
 * JSON. Second, the resulting store state: stage, mode, toast, per-area error and activities.
 * Several tests expect no request at all when the store refuses before sending.
 */
#include "tests/hosted/store/account/AccountTesting.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::account;

namespace {

const QString address = QStringLiteral("ada@example.com");
// The leading and trailing spaces show that passwords go out untrimmed, while name and email are
// trimmed.
const QString typedPassword = QStringLiteral(" correct horse ");
// Forty characters, enough to count as a confirmation token, unlike the "short" token rejected in
// pastedTextThatIsNoConfirmationLink.
const QString token = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
const QString registerPath = QStringLiteral("/v1/account/register");
const QString resendPath = QStringLiteral("/v1/account/resend-verification");
const QString verifyPath = QStringLiteral("/v1/account/verify-email");
const QString loginPath = QStringLiteral("/v1/account/login");

// Same compact dump as the shared helper. Sorted keys let expected and sent bodies match
// regardless of key order.
QByteArray text(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

void fillForm(TestStore& store) {
    store.setName(QStringLiteral("Ada Lovelace"));
    store.setEmail(address);
    store.setPassword(typedPassword);
}

// Registers through the store, so the account step waits for the confirmation.
void registerAccount(StoreFixture& fixture) {
    fillForm(fixture.store());
    // Only the register request gets a reply. Afterwards the stage is confirmEmail and the resend
    // cooldown has started, as registrationSendsTheTrimmedFormAndWaits checks.
    fixture.transport().reply(201, "{}");
    runTask(fixture.store().createAccount());
}

// The error copy with only a title and body: no fix and no extra option. It is used for the local
// link rejection and as a stale error to be cleared.
ErrorCopy notice(const QString& title, const QString& body) {
    return ErrorCopy{title, body, ErrorCopy::Fix::none, std::nullopt, false};
}

} // namespace

// Registering, resending the confirmation, changing the address and confirming by link.
class AccountCreationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registrationSendsTheTrimmedFormAndWaits();
    void unreadyFormSendsNothing_data();
    void unreadyFormSendsNothing();
    void refusedRegistration_data();
    void refusedRegistration();
    void resendWaitsForTheCooldown();
    void resendOutsideTheConfirmationStageDoesNothing();
    void resendWhileAResetRunsDoesNothing();
    void refusedResendShowsTheError();
    void changingTheAddressStopsThePollAndForgetsThePassword();
    void pastedTextThatIsNoConfirmationLink_data();
    void pastedTextThatIsNoConfirmationLink();
    void pastedLinkConfirms();
    void confirmedLinkWithoutTheWait_data();
    void confirmedLinkWithoutTheWait();
    void confirmedLinkWhileWaitingSignsInAtOnce();
    void refusedLinkShowsTheError();
    void openedLinks_data();
    void openedLinks();
};

void AccountCreationTest::registrationSendsTheTrimmedFormAndWaits() {
    StoreFixture fixture;
    prepare(fixture);
    TestStore& store = fixture.store();
    // Set beforehand so the false at the end shows that registering resets the confirmed flag.
    store.setEmailConfirmed(true);
    // A tab and a newline around the name, and spaces around the address, must be gone from the
    // sent body.
    store.setName(QStringLiteral(" \tAda Lovelace\n"));
    store.setEmail(QStringLiteral("  ada@example.com \n"));
    store.setPassword(typedPassword);
    fixture.transport().reply(201, "{}");

    runTask(store.createAccount());

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(path(request), registerPath);
    QCOMPARE(unauthenticatedPost(request), std::nullopt);
    // No device fields; the password exactly as typed.
    QCOMPARE(text(body(request)),
             text({{"email", "ada@example.com"}, {"password", " correct horse "}, {"displayName", "Ada Lovelace"}}));

    QCOMPARE(store.accountStage(), AccountStage::confirmEmail(address));
    QCOMPARE(store.emailConfirmed(), false);
    // The clock has not moved, so the cooldown ends exactly 60 seconds from now.
    QCOMPARE(store.resendAvailableAt(), std::optional(fixture.clock.now().addSecs(60)));
    QVERIFY(store.activities().isEmpty());
    QVERIFY(!store.error(StoreArea::account));
    // The poll runs only when the store polls by itself.
    QVERIFY(fixture.sleep.requested().empty());
    // The store left no task running after createAccount returned.
    QCOMPARE(fixture.store().runningTasks(), std::size_t(0));
}

void AccountCreationTest::unreadyFormSendsNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("paused");
    // Three spaces trim to an empty name.
    QTest::addRow("name of spaces") << "   " << "0123456789" << false;
    // Nine characters, one fewer than the other rows, so length alone blocks it.
    QTest::addRow("short password") << "Ada" << "012345678" << false;
    QTest::addRow("sign-up paused") << "Ada" << "0123456789" << true;
}

void AccountCreationTest::unreadyFormSendsNothing() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, paused);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setName(name);
    store.setEmail(address);
    store.setPassword(password);
    if (paused) {
        store.setSignUpAvailable(false);
    }
    // Every row must be stopped before sending, with no error shown and the stage left on the
    // form.
    runTask(store.createAccount());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

void AccountCreationTest::refusedRegistration_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("pausesSignUp");
    // Only the delivery failure pauses sign-up; the other codes leave it available.
    QTest::addRow("mail cannot be sent") << "email_delivery_unavailable" << true;
    QTest::addRow("address taken") << "email_taken" << false;
    QTest::addRow("weak password") << "password_too_weak" << false;
}

void AccountCreationTest::refusedRegistration() {
    QFETCH(QString, code);
    QFETCH(bool, pausesSignUp);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fillForm(store);
    // Sign-up is made available first, so any pause seen afterwards comes from the refusal.
    store.setSignUpAvailable(true);
    // Every row uses status 503, so only the problem code differs between rows.
    fixture.transport().reply(503, problemAnswer(503, code));

    runTask(store.createAccount());

    QCOMPARE(store.accountStage(), AccountStage::form());
    QCOMPARE(store.error(StoreArea::account), std::optional(problem(503, code).copy(QStringLiteral("this Mac"))));
    QCOMPARE(store.signUpPaused(), pausesSignUp);
    // With the form filled, readiness is exactly the inverse of the pause.
    QCOMPARE(store.createAccountReady(), !pausesSignUp);
    QVERIFY(store.activities().isEmpty());
    // A refused registration does not start the resend cooldown.
    QVERIFY(!store.resendAvailableAt());
}

void AccountCreationTest::resendWaitsForTheCooldown() {
    StoreFixture fixture;
    registerAccount(fixture);
    TestStore& store = fixture.store();
    // The field may change meanwhile; the resend goes to the address that was registered.
    store.setEmail(QStringLiteral("someone.else@example.com"));

    // Registration set the cooldown to end 60 seconds later. This call at 0 s and the next at
    // 59.999 s must both send nothing.
    runTask(store.resendConfirmation());
    fixture.clock.advance(59.999);
    runTask(store.resendConfirmation());
    QCOMPARE(requestsTo(fixture.transport(), resendPath).size(), std::size_t(0));
    QVERIFY(!store.toast());

    // This brings the clock to exactly 60 s, so the end of the cooldown already allows a resend.
    fixture.clock.advance(0.001);
    // Queued only now, so a request from either earlier call would have shown up in the path count
    // above.
    fixture.transport().reply(202, "{}");
    runTask(store.resendConfirmation());

    const auto sent = requestsTo(fixture.transport(), resendPath);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(unauthenticatedPost(sent.front()), std::nullopt);
    QCOMPARE(text(body(sent.front())), text({{"email", "ada@example.com"}}));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Sent again"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("envelope"));
    QCOMPARE(store.toast()->role, VTRole::success);
    // The cooldown restarts from the time of this resend, not from registration.
    QCOMPARE(store.resendAvailableAt(), std::optional(fixture.clock.now().addSecs(60)));

    // And the next one waits another minute.
    store.clearToast();
    runTask(store.resendConfirmation());
    QCOMPARE(requestsTo(fixture.transport(), resendPath).size(), std::size_t(1));
    QVERIFY(!store.toast());
}

void AccountCreationTest::resendOutsideTheConfirmationStageDoesNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fillForm(store);
    // Called once from the form stage and once from the second-factor stage; neither may send or
    // toast.
    runTask(store.resendConfirmation());
    store.setAccountStage(AccountStage::secondFactor(challenge()));
    runTask(store.resendConfirmation());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.toast());
}

void AccountCreationTest::resendWhileAResetRunsDoesNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setAccountStage(AccountStage::confirmEmail(address));
    // An activity already running blocks a new resend, and the activity set stays as it was.
    store.setActivities({StoreActivity::resendEmail});
    runTask(store.resendConfirmation());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.activities(), QSet<StoreActivity>{StoreActivity::resendEmail});
}

void AccountCreationTest::refusedResendShowsTheError() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setAccountStage(AccountStage::confirmEmail(address));
    // A 429 shows the problem as the account error, and the cooldown is not started.
    fixture.transport().reply(429, problemAnswer(429, QStringLiteral("rate_limited")));
    runTask(store.resendConfirmation());
    QCOMPARE(store.error(StoreArea::account),
             std::optional(problem(429, QStringLiteral("rate_limited")).copy(QStringLiteral("this Mac"))));
    QVERIFY(!store.toast());
    QVERIFY(!store.resendAvailableAt());
    QVERIFY(store.activities().isEmpty());
}

void AccountCreationTest::changingTheAddressStopsThePollAndForgetsThePassword() {
    StoreFixture fixture;
    // With autoPoll, registering starts the poll, which then waits on the fake sleep (one waiter).
    fixture.autoPoll = true;
    registerAccount(fixture);
    TestStore& store = fixture.store();
    // Set so the check below shows that changing the address clears it again.
    store.setEmailConfirmed(true);
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));

    store.changeEmail();
    // Lets the cancelled poll wind down, so the waiter count and running tasks both drop to zero.
    fixture.settle();

    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    QCOMPARE(store.runningTasks(), std::size_t(0));
    QCOMPARE(store.accountMode(), AccountMode::create);
    QCOMPARE(store.accountStage(), AccountStage::form());
    QCOMPARE(store.emailConfirmed(), false);
    QCOMPARE(store.password(), QString());
    QCOMPARE(store.name(), QStringLiteral("Ada Lovelace"));
    QCOMPARE(store.email(), address);
    // Only the register request went out; the poll never reached the transport.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
}

void AccountCreationTest::pastedTextThatIsNoConfirmationLink_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addRow("nothing") << "";
    QTest::addRow("words") << "the link from the mail";
    QTest::addRow("another site") << "https://example.com/";
    QTest::addRow("a pairing link") << "veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=claim";
    // A token that is present but too short is rejected like a missing one.
    QTest::addRow("token too short") << "https://app.veltrune.com/verify-email?token=short";
    QTest::addRow("no token") << "https://app.veltrune.com/verify-email";
}

void AccountCreationTest::pastedTextThatIsNoConfirmationLink() {
    QFETCH(QString, pasted);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Stage preset so the test can see that a rejected paste keeps the store waiting for
    // confirmation.
    store.setAccountStage(AccountStage::confirmEmail(address));
    runTask(store.confirmEmailLink(pasted));
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.error(StoreArea::account),
             std::optional(notice(QStringLiteral("That isn't a Veltrune confirmation link."),
                                  QStringLiteral("Copy the whole link from the email and paste it here."))));
    QCOMPARE(store.accountStage(), AccountStage::confirmEmail(address));
    QVERIFY(store.activities().isEmpty());
}

void AccountCreationTest::pastedLinkConfirms() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // A stale account error that a successful confirmation must clear.
    store.setErrors({{StoreArea::account, notice(QStringLiteral("old"), QStringLiteral("error"))}});
    fixture.transport().reply(200, "{}");
    // Whitespace around the pasted link is tolerated. Only the token is sent, and with the stage
    // left on the form the mode turns to sign-in.
    runTask(store.confirmEmailLink(QStringLiteral("  https://app.veltrune.com/verify-email?token=") + token + "\n"));

    const auto sent = requestsTo(fixture.transport(), verifyPath);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(unauthenticatedPost(sent.front()), std::nullopt);
    QCOMPARE(text(body(sent.front())), text({{"token", token.toStdString()}}));
    QVERIFY(!store.error(StoreArea::account));
    QCOMPARE(store.accountMode(), AccountMode::signIn);
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Email confirmed. Sign in to continue."));
}

void AccountCreationTest::confirmedLinkWithoutTheWait_data() {
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("toSignInForm");
    // Unless a user is signed in, confirming leads to the sign-in form with the longer toast. A
    // signed-in user keeps mode create and gets the short toast.
    QTest::addRow("on the form, nobody signed in") << false << false << "Email confirmed. Sign in to continue." << true;
    QTest::addRow("waiting without a password") << true << false << "Email confirmed. Sign in to continue." << true;
    QTest::addRow("signed in") << false << true << "Email confirmed." << false;
}

void AccountCreationTest::confirmedLinkWithoutTheWait() {
    QFETCH(bool, waiting);
    QFETCH(bool, signedIn);
    QFETCH(QString, toast);
    QFETCH(bool, toSignInForm);
    StoreFixture fixture;
    if (signedIn) {
        fixture.signIn();
    }
    TestStore& store = fixture.store();
    // Mode starts as create, so a switch to sign-in is visible.
    store.setAccountMode(AccountMode::create);
    if (waiting) {
        store.setAccountStage(AccountStage::confirmEmail(address));
    }
    fixture.transport().reply(200, "{}");

    runTask(store.confirmEmailToken(token));

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, toast);
    QCOMPARE(store.toast()->symbol, QStringLiteral("checkmark.circle"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QCOMPARE(store.accountMode(), toSignInForm ? AccountMode::signIn : AccountMode::create);
    // In every row the stage ends on the form, including the row that was waiting for
    // confirmation.
    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(store.activities().isEmpty());
}

void AccountCreationTest::confirmedLinkWhileWaitingSignsInAtOnce() {
    StoreFixture fixture;
    prepare(fixture);
    TestStore& store = fixture.store();
    // Keep connecting this computer out of the picture.
    store.setEnrollment(EnrollmentState::working());
    store.setAccountStage(AccountStage::confirmEmail(address));
    // A different address in the field: the sign-in must use the registered address held by the
    // stage.
    store.setEmail(QStringLiteral("typo@example.com"));
    store.setPassword(typedPassword);
    // Replies are consumed in order, first by the verify request and then by the sign-in that
    // follows it.
    fixture.transport().reply(200, "{}");
    fixture.transport().reply(200, sessionAnswer());

    auto confirming = store.confirmEmailToken(token);
    // Runs until the store pauses on the 1.2-second sleep while verifyLink is still busy.
    // complete() then releases it, and runTask finishes the confirmation.
    fixture.settle();
    // The confirmation sign-in succeeded and shows the confirmed state for a moment.
    QVERIFY(store.emailConfirmed());
    QCOMPARE(fixture.sleep.requested(), std::vector<double>{1.2});
    QVERIFY(store.isBusy(StoreActivity::verifyLink));
    QVERIFY(fixture.sleep.complete());
    runTask(std::move(confirming));

    const auto logins = requestsTo(fixture.transport(), loginPath);
    QCOMPARE(logins.size(), std::size_t(1));
    // The login body is the device fields plus the registered address and the password as typed.
    // This needs prepare() to have stored deviceIdentity.
    nlohmann::json expected = deviceFields();
    expected["email"] = "ada@example.com";
    expected["password"] = typedPassword.toStdString();
    QCOMPARE(text(body(logins.front())), text(expected));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    // After signing in, the store moves on to offering a passkey instead of showing a toast.
    QCOMPARE(store.accountStage(), AccountStage::passkeyOffer());
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void AccountCreationTest::refusedLinkShowsTheError() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.transport().reply(400, problemAnswer(400, QStringLiteral("invalid_token")));
    runTask(store.confirmEmailToken(token));
    QCOMPARE(store.error(StoreArea::account),
             std::optional(problem(400, QStringLiteral("invalid_token")).copy(QStringLiteral("this Mac"))));
    QVERIFY(!store.toast());
    // A refused token leaves the mode on create.
    QCOMPARE(store.accountMode(), AccountMode::create);
    QVERIFY(store.activities().isEmpty());
}

void AccountCreationTest::openedLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("dashboard");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("verifies");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("backToSignIn");

    const QString web = QStringLiteral("https://app.veltrune.com/verify-email?token=") + token;
    const QString own = QStringLiteral("veltrune://verify-email?token=") + token;
    const QString pairing = QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=claim");
    const QString pairingToast = QStringLiteral("Pairing links open Veltrune on your phone.");
    // Pairing links only raise an info toast and send nothing. Unknown links, whether web or of
    // the app scheme, are ignored silently. Confirmation links verify, and only on the dashboard
    // while signed out do they send the user back to the sign-in step.
    QTest::addRow("pairing link") << pairing << false << false << false << pairingToast << false;
    QTest::addRow("pairing link on the dashboard") << pairing << true << true << false << pairingToast << false;
    QTest::addRow("unknown link") << "https://example.com/page" << false << false << false << "" << false;
    QTest::addRow("unknown link of our scheme") << "veltrune://settings" << true << false << false << "" << false;
    QTest::addRow("confirmation in the wizard")
        << web << false << false << true << "Email confirmed. Sign in to continue." << false;
    QTest::addRow("confirmation of our scheme in the wizard")
        << own << false << false << true << "Email confirmed. Sign in to continue." << false;
    QTest::addRow("confirmation on the dashboard, signed out")
        << web << true << false << true << "Email confirmed. Sign in to continue." << true;
    QTest::addRow("confirmation on the dashboard, signed in") << web << true << true << true << "Email confirmed."
                                                              << false;
}

void AccountCreationTest::openedLinks() {
    QFETCH(QString, link);
    QFETCH(bool, dashboard);
    QFETCH(bool, signedIn);
    QFETCH(bool, verifies);
    QFETCH(QString, toast);
    QFETCH(bool, backToSignIn);

    StoreFixture fixture;
    if (signedIn) {
        fixture.signIn();
    }
    TestStore& store = fixture.store();
    store.setPhase(dashboard ? AppPhase::dashboard : AppPhase::setup);
    store.setStep(dashboard ? SetupStep::done : SetupStep::welcome);
    if (verifies) {
        // One reply for the one verify request in confirmation rows. Other rows queue nothing,
        // because they must send nothing.
        fixture.transport().reply(200, "{}");
    }

    runTask(store.handleIncoming(QUrl(link)));

    QCOMPARE(requestsTo(fixture.transport(), verifyPath).size(), std::size_t(verifies ? 1 : 0));
    // The total equals the verify count, so no other request went out in any row.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(verifies ? 1 : 0));
    if (toast.isEmpty()) {
        QVERIFY(!store.toast());
    } else {
        QVERIFY(store.toast());
        QCOMPARE(store.toast()->text, toast);
        // Symbol and role are checked only for the pairing toast; confirmation toasts are covered
        // in confirmedLinkWithoutTheWait.
        if (!verifies) {
            QCOMPARE(store.toast()->symbol, QStringLiteral("iphone"));
            QCOMPARE(store.toast()->role, VTRole::info);
        }
    }
    if (backToSignIn) {
        QCOMPARE(store.phase(), AppPhase::setup);
        QCOMPARE(store.step(), SetupStep::account);
        QCOMPARE(store.accountMode(), AccountMode::signIn);
    } else {
        QCOMPARE(store.phase(), dashboard ? AppPhase::dashboard : AppPhase::setup);
        QCOMPARE(store.step(), dashboard ? SetupStep::done : SetupStep::welcome);
    }
    // No row, not even an unknown link, records an error.
    QVERIFY(store.errors().isEmpty());
}

QTEST_GUILESS_MAIN(AccountCreationTest)
#include "tst_AccountCreation.moc"
