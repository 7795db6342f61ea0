/*
 * Drives the e-mail confirmation poll through a StoreFixture whose sleep and transport are fakes
 * the test steps by hand. waiting() puts the store on the confirmEmail stage with a typed password
 * and, when asked, starts the poll. nextPass() completes the pending sleep and settles, letting
 * one attempt run. The tests then read which waits were requested, which login requests went out,
 * and the store's stage, password, user and errors. Between them they fix the intervals (5 s
 * normally, 30 s after a rate limit, a 1.2 s pause once confirmed), which outcomes keep the poll
 * going and each way it ends.
 */
#include "hosted/client/HostedAPI.h"
#include "tests/hosted/store/account/AccountTesting.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::account;

namespace {

// The address held in the stage; waiting() puts a different one in the form field, so the login
// body shows which one an attempt sends.
const QString address = QStringLiteral("ada@example.com");
const QString typedPassword = QStringLiteral("correct horse battery");
const QString loginPath = QStringLiteral("/v1/account/login");

// Dumps JSON to bytes so two bodies compare as their dumped text.
QByteArray text(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

// The account step waiting for the address to be confirmed, with the password typed at
// registration; the poll started when `poll` is set (the fixture polls by itself).
TestStore& waiting(StoreFixture& fixture, bool poll) {
    // Set before prepare() and before the poll starts; when it is false, startConfirmationPolling
    // requests no wait and starts no task.
    fixture.autoPoll = poll;
    prepare(fixture);
    TestStore& store = fixture.store();
    // Deliberately unlike the stage's address, so a test can tell which of the two the attempt
    // uses.
    store.setEmail(QStringLiteral("form.field@example.com"));
    store.setAccountStage(AccountStage::confirmEmail(address));
    store.setPassword(typedPassword);
    if (poll) {
        // Starting the poll requests the first 5-second wait at once; nothing is sent until that
        // wait completes.
        store.startConfirmationPolling();
    }
    return store;
}

// Lets the poll's current wait end and the attempt after it run.
void nextPass(StoreFixture& fixture) {
    // Fails the test if no wait was pending to complete; settle() then runs whatever the completed
    // wait released.
    QVERIFY(fixture.sleep.complete());
    fixture.settle();
}

// The possible results of one attempt, fed to attemptOutcomes; of these, only refusedPassword ends
// the poll.
enum class Outcome { notConfirmedYet, offline, unreachable, rateLimited, serverError, refusedPassword };

} // namespace

// Lets Outcome travel through QTest columns.
Q_DECLARE_METATYPE(Outcome)

// The e-mail confirmation: the poll, its attempts and how they end.
class ConfirmationPollTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAutoPollNothingPolls();
    void pollWaitsTheIntervalThenTries();
    void attemptOutcomes_data();
    void attemptOutcomes();
    void attemptOutsideTheStageSendsNothing_data();
    void attemptOutsideTheStageSendsNothing();
    void offlineKeepsPolling();
    void rateLimitedSlowsThePollUntilASuccess();
    void refusedPasswordEndsThePoll();
    void confirmedCompletesTheSignIn_data();
    void confirmedCompletesTheSignIn();
    void confirmedIntoASecondFactor();
    void interruptedPauseStillSignsIn();
    void undecodableSignInKeepsWaiting();
    void pollEnds_data();
    void pollEnds();
    void anySignInEndsThePoll();
};

void ConfirmationPollTest::withoutAutoPollNothingPolls() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, false);
    store.startConfirmationPolling();
    fixture.settle();
    // With autoPoll off, starting the poll requests no sleep, starts no task and sends nothing.
    QVERIFY(fixture.sleep.requested().empty());
    QCOMPARE(store.runningTasks(), std::size_t(0));
    QVERIFY(fixture.transport().requests().empty());
}

void ConfirmationPollTest::pollWaitsTheIntervalThenTries() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    // The first wait is requested immediately, and no request goes out before it ends.
    QCOMPARE(fixture.sleep.requested(), std::vector<double>{5.0});
    QVERIFY(fixture.transport().requests().empty());

    // Queues the 403 "not yet" answer for the attempt that runs once the first wait completes.
    fixture.transport().reply(403, problemAnswer(403, QStringLiteral("email_verification_required")));
    nextPass(fixture);

    const auto sent = requestsTo(fixture.transport(), loginPath);
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(unauthenticatedPost(sent.front()), std::nullopt);
    // The address of the stage, not the form's field; the password as typed.
    nlohmann::json expected = deviceFields();
    expected["email"] = address.toStdString();
    expected["password"] = typedPassword.toStdString();
    QCOMPARE(text(body(sent.front())), text(expected));

    // After "not yet" the next 5-second wait is already requested and pending, and the stage,
    // password and errors are untouched.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 5.0}));
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));
    QCOMPARE(store.accountStage(), AccountStage::confirmEmail(address));
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
    QCOMPARE(store.emailConfirmed(), false);
    QCOMPARE(store.password(), typedPassword);
}

void ConfirmationPollTest::attemptOutcomes_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("stop");
    QTest::addRow("not confirmed yet") << Outcome::notConfirmedYet << false;
    QTest::addRow("offline") << Outcome::offline << false;
    QTest::addRow("unreachable") << Outcome::unreachable << false;
    QTest::addRow("rate limited") << Outcome::rateLimited << false;
    QTest::addRow("server error") << Outcome::serverError << false;
    QTest::addRow("password refused") << Outcome::refusedPassword << true;
}

void ConfirmationPollTest::attemptOutcomes() {
    QFETCH(Outcome, outcome);
    QFETCH(bool, stop);
    // Only a failed connection changes what the store knows of it.
    const ConnectionState connection = outcome == Outcome::offline       ? ConnectionState::offline
                                       : outcome == Outcome::unreachable ? ConnectionState::unreachable
                                                                         : ConnectionState::online;
    StoreFixture fixture;
    TestStore& store = waiting(fixture, false);
    // Starting online lets the test see whether the attempt changed the connection state.
    store.setConnection(ConnectionState::online);
    switch (outcome) {
    case Outcome::notConfirmedYet:
        fixture.transport().reply(403, problemAnswer(403, QStringLiteral("email_verification_required")));
        break;
    case Outcome::offline:
        fixture.transport().fail(HostedError::offline());
        break;
    case Outcome::unreachable:
        fixture.transport().fail(HostedError::unreachable());
        break;
    case Outcome::rateLimited:
        fixture.transport().reply(429, problemAnswer(429, QStringLiteral("rate_limited")));
        break;
    case Outcome::serverError:
        // A 500 with an HTML body rather than a problem answer is still treated as a failure to
        // retry.
        fixture.transport().reply(500, "<html>oops</html>");
        break;
    case Outcome::refusedPassword:
        fixture.transport().reply(401, problemAnswer(401, QStringLiteral("invalid_credentials")));
        break;
    }

    // checkEmailConfirmation yields whether the poll should stop; here that is true only for the
    // refused password.
    QCOMPARE(runTask(store.checkEmailConfirmation()), stop);

    QCOMPARE(store.connection(), connection);
    QVERIFY(!store.user());
    QCOMPARE(store.emailConfirmed(), false);
    if (outcome == Outcome::refusedPassword) {
        // Confirmed, but this password does not open the account: sign in instead.
        QCOMPARE(store.accountMode(), AccountMode::signIn);
        QCOMPARE(store.accountStage(), AccountStage::form());
        QCOMPARE(store.error(StoreArea::account),
                 std::optional(ErrorCopy{QStringLiteral("Your email is confirmed."), QStringLiteral("Sign in to continue."),
                                         ErrorCopy::Fix::none, std::nullopt, false}));
        // The typed password is cleared once the user is sent to sign in.
        QCOMPARE(store.password(), QString());
    } else {
        // Nothing is shown; the poll simply tries again.
        QCOMPARE(store.accountStage(), AccountStage::confirmEmail(address));
        QVERIFY(store.errors().isEmpty());
        QCOMPARE(store.password(), typedPassword);
    }
    // After every outcome, no activity is left marked busy.
    QVERIFY(store.activities().isEmpty());
}

void ConfirmationPollTest::attemptOutsideTheStageSendsNothing_data() {
    QTest::addColumn<bool>("onForm");
    QTest::addRow("on the form") << true;
    // Clearing the password while on the stage also makes an attempt send nothing.
    QTest::addRow("waiting without a password") << false;
}

void ConfirmationPollTest::attemptOutsideTheStageSendsNothing() {
    QFETCH(bool, onForm);
    StoreFixture fixture;
    TestStore& store = waiting(fixture, false);
    if (onForm) {
        store.setAccountStage(AccountStage::form());
    } else {
        store.setPassword(QString());
    }
    // Off the stage or without a password, the attempt returns true (stop) without a request and
    // without an error.
    QCOMPARE(runTask(store.checkEmailConfirmation()), true);
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.errors().isEmpty());
}

void ConfirmationPollTest::offlineKeepsPolling() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    fixture.transport().fail(HostedError::offline());
    nextPass(fixture);
    QCOMPARE(store.connection(), ConnectionState::offline);
    QVERIFY(store.errors().isEmpty());
    // Going offline is recorded, but the next wait stays at five seconds.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 5.0}));
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));
}

void ConfirmationPollTest::rateLimitedSlowsThePollUntilASuccess() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    fixture.transport().reply(429, problemAnswer(429, QStringLiteral("rate_limited")));
    nextPass(fixture);
    // A 429 makes the next wait 30 seconds instead of 5.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 30.0}));

    // The slower pace stays until an attempt succeeds.
    fixture.transport().reply(403, problemAnswer(403, QStringLiteral("email_verification_required")));
    nextPass(fixture);
    // A "not yet" answer is not a success, so the 30-second pace holds.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 30.0, 30.0}));

    fixture.transport().reply(200, sessionAnswer());
    nextPass(fixture);
    // A 200 session answer marks the address confirmed and requests a 1.2-second pause before
    // signing in.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 30.0, 30.0, 1.2}));
    // Completing that pause finishes the sign-in, after which no wait is pending.
    nextPass(fixture);
    QVERIFY(store.user());
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));

    // Waiting again (another registration) starts at five seconds.
    store.setAccountStage(AccountStage::confirmEmail(address));
    store.setPassword(typedPassword);
    store.startConfirmationPolling();
    // The success reset the 30-second pace, so a new poll starts again at 5.
    QCOMPARE(fixture.sleep.requested().back(), 5.0);
}

void ConfirmationPollTest::refusedPasswordEndsThePoll() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    fixture.transport().reply(401, problemAnswer(401, QStringLiteral("invalid_credentials")));
    nextPass(fixture);
    // A refused password leaves no wait and no running task: the poll is over.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    QCOMPARE(store.runningTasks(), std::size_t(0));
    QCOMPARE(store.accountMode(), AccountMode::signIn);
    QVERIFY(store.error(StoreArea::account));
}

void ConfirmationPollTest::confirmedCompletesTheSignIn_data() {
    QTest::addColumn<bool>("passkeysAvailable");
    QTest::addColumn<bool>("offeredBefore");
    QTest::addColumn<bool>("offer");
    QTest::addRow("passkeys, never offered") << true << false << true;
    QTest::addRow("passkeys, offered before") << true << true << false;
    QTest::addRow("no passkeys here") << false << false << false;
}

void ConfirmationPollTest::confirmedCompletesTheSignIn() {
    QFETCH(bool, passkeysAvailable);
    QFETCH(bool, offeredBefore);
    QFETCH(bool, offer);
    StoreFixture fixture;
    fixture.passkeys->available = passkeysAvailable;
    // The stored flag under this key records whether the passkey offer was shown before.
    fixture.defaults->setFlag(offeredBefore, QStringLiteral("veltrune.setup.passkeyOffered"));
    TestStore& store = waiting(fixture, true);
    // Keep connecting this computer out of the picture.
    store.setEnrollment(EnrollmentState::working());
    store.setPhase(AppPhase::setup);
    store.setStep(SetupStep::account);
    fixture.transport().reply(200, sessionAnswer());

    nextPass(fixture);
    // Confirmed: the screen shows it for a moment before moving on.
    QVERIFY(store.emailConfirmed());
    QVERIFY(!store.user());
    // Between the two passes the user is still unset, because the 1.2-second pause runs first.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 1.2}));

    nextPass(fixture);
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    // After the pause, the API client holds the session from the answer.
    QCOMPARE(fixture.api->session(), std::optional(sessionFor()));
    QCOMPARE(store.password(), QString());
    QVERIFY(store.completed().contains(SetupStep::welcome));
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    QCOMPARE(store.runningTasks(), std::size_t(0));
    // One login request in total: the pause does not send it again.
    QCOMPARE(requestsTo(fixture.transport(), loginPath).size(), std::size_t(1));
    // The offer appears only with passkeys available and no earlier offer; otherwise the account
    // step is marked complete and setup moves on.
    if (offer) {
        QCOMPARE(store.accountStage(), AccountStage::passkeyOffer());
        QCOMPARE(store.step(), SetupStep::account);
    } else {
        QCOMPARE(store.accountStage(), AccountStage::form());
        QVERIFY(store.completed().contains(SetupStep::account));
        QCOMPARE(store.step(), SetupStep::thisMac);
    }
}

void ConfirmationPollTest::confirmedIntoASecondFactor() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    fixture.transport().reply(200, challengeAnswer());
    nextPass(fixture);
    // The second pass ends the confirmed pause; only then is the challenge applied.
    nextPass(fixture);
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge()));
    QVERIFY(!store.user());
    // The confirmation screen is left: the password kept for it goes.
    QCOMPARE(store.password(), QString());
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    QCOMPARE(store.runningTasks(), std::size_t(0));
}

void ConfirmationPollTest::interruptedPauseStillSignsIn() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    fixture.transport().reply(200, sessionAnswer());
    nextPass(fixture);
    // The 1.2-second pause is cancelled rather than completed, and the sign-in still finishes.
    QVERIFY(fixture.sleep.cancel());
    fixture.settle();
    QVERIFY(store.user());
    QCOMPARE(store.accountStage(), AccountStage::passkeyOffer());
}

void ConfirmationPollTest::undecodableSignInKeepsWaiting() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    // A 200 whose body is neither a session nor a challenge.
    fixture.transport().reply(200, "{\"code\":\"welcome\"}");
    nextPass(fixture);
    nextPass(fixture);
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(store.accountStage(), AccountStage::confirmEmail(address));
    QCOMPARE(store.password(), typedPassword);
    QVERIFY(store.errors().isEmpty());
    // The poll goes on.
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{5.0, 1.2, 5.0}));
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));
}

void ConfirmationPollTest::pollEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::addRow("the stage is left") << "stage";
    QTest::addRow("the password is emptied") << "password";
    QTest::addRow("the address is changed") << "changeEmail";
    QTest::addRow("its wait fails") << "sleepFails";
    QTest::addRow("the store goes away") << "storeGone";
}

void ConfirmationPollTest::pollEnds() {
    QFETCH(QString, how);
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    // Exactly one wait is pending before each ending is tried.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));

    if (how == QStringLiteral("stage")) {
        store.setAccountStage(AccountStage::form());
        nextPass(fixture);
    } else if (how == QStringLiteral("password")) {
        store.setPassword(QString());
        nextPass(fixture);
    } else if (how == QStringLiteral("changeEmail")) {
        // changeEmail ends the poll without the wait having to complete.
        store.changeEmail();
        fixture.settle();
    } else if (how == QStringLiteral("sleepFails")) {
        // A cancelled wait is the failure case: the poll stops instead of retrying.
        QVERIFY(fixture.sleep.cancel());
        fixture.settle();
    } else {
        // Once the store is discarded its task count can no longer be read, hence the guard below.
        fixture.discardStore();
        fixture.settle();
    }

    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    // Whichever way the poll ended, only the first wait was ever requested and no login went out.
    QCOMPARE(fixture.sleep.requested().size(), std::size_t(1));
    QVERIFY(fixture.transport().requests().empty());
    if (how != QStringLiteral("storeGone")) {
        QCOMPARE(fixture.store().runningTasks(), std::size_t(0));
    }
}

void ConfirmationPollTest::anySignInEndsThePoll() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture, true);
    store.setEnrollment(EnrollmentState::working());
    // A restart replaces the poll: one wait, not two.
    store.startConfirmationPolling();
    fixture.settle();
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));

    // Calling completeSignIn directly with a session also ends the poll and its task.
    runTask(store.completeSignIn(sessionAnswer(), false));
    fixture.settle();
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    QCOMPARE(store.runningTasks(), std::size_t(0));
}

QTEST_GUILESS_MAIN(ConfirmationPollTest)
#include "tst_ConfirmationPoll.moc"
