/*
 * Drives sign-in completion and the end of the account step through a StoreFixture, and checks
 * what each outcome leaves in the store, the API session, the vault and the persisted defaults.
 * Every test starts from midSignIn, so failed paths can show that the typed password, the notice
 * and the unreadable flag survive, while adoption clears them. A challenge answer only moves the
 * stage on, and an undecodable answer or a refusing keychain throws and changes nothing. A session
 * answer is adopted and either offers a passkey or finishes the step. Finishing the step goes on
 * at once on first run, but waits for the agent's status once the wizard has finished before it
 * picks between the dashboard and the next step.
 */
#include "hosted/client/HostedAPI.h"
#include "hosted/client/KeychainError.h"
#include "tests/hosted/store/account/AccountTesting.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::account;

namespace {

// These are the defaults keys the tests seed or read back: a wizard already finished, a passkey
// offer already shown, and a session adopted at least once.
const QString finishedKey = QStringLiteral("veltrune.setup.finished");
const QString offeredKey = QStringLiteral("veltrune.setup.passkeyOffered");
const QString everSignedInKey = QStringLiteral("veltrune.hosted.everSignedIn");

// A vault whose keychain refuses every change.
class RefusingVault : public SessionVault {
public:
    // Returning nothing means no session is restored at start-up, so the only keychain access that
    // matters is the save made when a session is adopted.
    std::optional<HostedSession> load() override { return std::nullopt; }
    // It throws for any value, including an empty one, so adopting a session fails at the point of
    // writing it.
    void save(const std::optional<HostedSession>&) override { throw KeychainError::unwritable(-25308); }
};

// The account form part-way through a sign-in: a typed address and password, a notice of an
// earlier session end, and a saved session that could not be read at start-up.
TestStore& midSignIn(StoreFixture& fixture) {
    // prepare runs before fixture.store(), so whatever it sets up is in place when the store is
    // first asked for.
    prepare(fixture);
    TestStore& store = fixture.store();
    store.setPhase(AppPhase::setup);
    store.setStep(SetupStep::account);
    store.setAccountMode(AccountMode::signIn);
    store.setEmail(QStringLiteral("typed@example.com"));
    store.setPassword(QStringLiteral("correct horse"));
    // The unreadable flag, the notice and the password are seeded so that tests can check they
    // stay as they are on failure and are cleared on adoption.
    store.setSessionUnreadable(true);
    store.setSignedOutNotice(SignedOutNotice(QStringLiteral("Signed out"), QStringLiteral("Your session ended.")));
    return store;
}

// The agent is always installed and loaded. The machine and owner ids are filled only when it is
// enrolled, with the owner set to the fixture's default user. SetupStore::enrolled compares that
// owner with the signed-in user's id, so it reads true only for enrolled=true after that user
// signs in.
LocalAgentStatus agentStatus(bool enrolled) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = enrolled;
    if (enrolled) {
        status.machineId = QStringLiteral("machine-1");
        status.ownerId = StoreFixture::defaultUser().id;
    }
    return status;
}

} // namespace

// Where every sign-in ends: the second factor, or the adopted session and the end of the
// account step.
class SignInCompletionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void challengeShowsTheSecondFactorOnly();
    // QTest runs each slot once per row that its _data slot adds.
    void undecodableAnswerChangesNothing_data();
    void undecodableAnswerChangesNothing();
    void codeThatIsNoTextCountsAsNone();
    void sessionIsAdopted_data();
    void sessionIsAdopted();
    void keychainRefusalChangesNothing();
    void firstRunGoesOnWithoutWaitingForTheConnection();
    void finishedWizardReconnects_data();
    void finishedWizardReconnects();
};

void SignInCompletionTest::challengeShowsTheSecondFactorOnly() {
    StoreFixture fixture;
    fixture.autoPoll = true;
    TestStore& store = midSignIn(fixture);
    store.setAccountStage(AccountStage::confirmEmail(QStringLiteral("typed@example.com")));
    // With autoPoll set, this leaves one confirmation poll asleep. The last check counts it to
    // show that a challenge does not stop it.
    store.startConfirmationPolling();

    runTask(store.completeSignIn(challengeAnswer(), true));

    // Only the stage changes, and it carries the decoded challenge. There is still no user and no
    // API session, the password and notice stay, and no step is completed.
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge()));
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QVERIFY(store.completed().isEmpty());
    QVERIFY(store.signedOutNotice());
    // The poll is left to notice the stage itself.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));
}

void SignInCompletionTest::undecodableAnswerChangesNothing_data() {
    QTest::addColumn<QByteArray>("answer");
    // Every row must fail with invalidResponse: markup, an empty body, JSON that is not an object,
    // a challenge code without its other members, an unrecognised code, and tokens that carry no
    // user.
    QTest::addRow("not JSON") << QByteArray("<html>welcome</html>");
    QTest::addRow("nothing") << QByteArray();
    QTest::addRow("empty object") << QByteArray("{}");
    QTest::addRow("array") << QByteArray("[1,2]");
    QTest::addRow("challenge without its members")
        << QByteArray("{\"code\":\"second_factor_required\",\"challengeId\":\"c\"}");
    QTest::addRow("another code") << QByteArray("{\"code\":\"account_created\"}");
    QTest::addRow("session without a user")
        << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"accessExpiresAt\":\"2100-01-01T00:00:00Z\"}");
}

void SignInCompletionTest::undecodableAnswerChangesNothing() {
    QFETCH(QByteArray, answer);
    StoreFixture fixture;
    TestStore& store = midSignIn(fixture);
    try {
        // The test passes only through the catch. If completeSignIn returns, QFAIL ends the row.
        runTask(store.completeSignIn(answer, false));
        QFAIL("the answer was accepted");
    } catch (const HostedError& error) {
        QCOMPARE(error, HostedError::invalidResponse());
    }
    // midSignIn sets no stage, so finding form here shows the stage was never touched.
    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QVERIFY(store.completed().isEmpty());
    // Both the in-memory flag and its persisted copy stay false after a rejected answer.
    QVERIFY(!store.everSignedIn());
    QVERIFY(!fixture.defaults->flag(everSignedInKey));
}

void SignInCompletionTest::codeThatIsNoTextCountsAsNone() {
    StoreFixture fixture;
    TestStore& store = midSignIn(fixture);
    store.setEnrollment(EnrollmentState::working());
    nlohmann::json answer = nlohmann::json::parse(sessionAnswer().toStdString());
    // A code that is not a string, here the number 7, is treated as absent. The answer therefore
    // still decodes as a session, and the default user is adopted instead of the call throwing.
    answer["code"] = 7;
    runTask(store.completeSignIn(QByteArray::fromStdString(answer.dump()), false));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
}

void SignInCompletionTest::sessionIsAdopted_data() {
    QTest::addColumn<bool>("newAccount");
    QTest::addColumn<bool>("passkeysAvailable");
    QTest::addColumn<bool>("offeredBefore");
    QTest::addColumn<bool>("offer");
    // The offer appears only when all three hold: a new account, passkeys available and no earlier
    // offer. For example, the second row differs from the first only in offeredBefore, and so
    // expects no offer.
    QTest::addRow("new account, passkeys, never offered") << true << true << false << true;
    QTest::addRow("new account, passkeys, offered before") << true << true << true << false;
    QTest::addRow("new account, no passkeys") << true << false << false << false;
    QTest::addRow("returning account") << false << true << false << false;
}

void SignInCompletionTest::sessionIsAdopted() {
    QFETCH(bool, newAccount);
    QFETCH(bool, passkeysAvailable);
    QFETCH(bool, offeredBefore);
    QFETCH(bool, offer);
    StoreFixture fixture;
    fixture.passkeys->available = passkeysAvailable;
    // setFlag takes the value first and the key second.
    fixture.defaults->setFlag(offeredBefore, offeredKey);
    fixture.autoPoll = true;
    TestStore& store = midSignIn(fixture);
    // Keep connecting this computer out of the picture.
    store.setEnrollment(EnrollmentState::working());
    store.setAccountStage(AccountStage::confirmEmail(QStringLiteral("typed@example.com")));
    store.startConfirmationPolling();

    runTask(store.completeSignIn(sessionAnswer(), newAccount));
    // settle lets background work end, so the counts of sleepers and running tasks below can be
    // checked as zero.
    fixture.settle();

    // The adopted session is written both to the API and to the vault.
    QCOMPARE(fixture.api->session(), std::optional(sessionFor()));
    QCOMPARE(fixture.vault->session, std::optional(sessionFor()));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    // The form shows the account's own address from now on.
    QCOMPARE(store.email(), QStringLiteral("ada@example.com"));
    QCOMPARE(store.password(), QString());
    QCOMPARE(store.sessionUnreadable(), false);
    QVERIFY(!store.signedOutNotice());
    QVERIFY(store.everSignedIn());
    QVERIFY(fixture.defaults->flag(everSignedInKey));
    QVERIFY(store.completed().contains(SetupStep::welcome));
    // Adoption ends the confirmation poll, unlike the challenge case, where one sleeper remains.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
    QCOMPARE(store.runningTasks(), std::size_t(0));
    if (offer) {
        QCOMPARE(store.accountStage(), AccountStage::passkeyOffer());
        // While the offer is shown, only welcome is marked and the account step stays current.
        QVERIFY(!store.completed().contains(SetupStep::account));
        QCOMPARE(store.step(), SetupStep::account);
    } else {
        QCOMPARE(store.accountStage(), AccountStage::form());
        QCOMPARE(store.completed(), (QSet<SetupStep>{SetupStep::welcome, SetupStep::account}));
        // markCompleted persists the sorted integer values of the completed steps joined by
        // commas, and welcome plus account yields "0,1".
        QCOMPARE(fixture.defaults->text(QStringLiteral("veltrune.setup.completed")), std::optional(QStringLiteral("0,1")));
        QCOMPARE(store.step(), SetupStep::thisMac);
        QCOMPARE(store.phase(), AppPhase::setup);
    }
}

void SignInCompletionTest::keychainRefusalChangesNothing() {
    StoreFixture fixture;
    // The API is rebuilt around RefusingVault before midSignIn calls fixture.store(). It shares
    // the fixture's defaults and clock.
    fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.veltrune.test")),
                                              std::make_unique<FakeTransport>(), std::make_shared<RefusingVault>(),
                                              fixture.defaults, fixture.clock.function());
    fixture.autoPoll = true;
    TestStore& store = midSignIn(fixture);
    store.setAccountStage(AccountStage::confirmEmail(QStringLiteral("typed@example.com")));
    store.startConfirmationPolling();

    // The keychain error reaches the caller as a KeychainError, not as a HostedError.
    QVERIFY_THROWS_EXCEPTION(KeychainError, runTask(store.completeSignIn(sessionAnswer(), true)));

    QVERIFY(!fixture.api->session());
    QVERIFY(!store.user());
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QCOMPARE(store.accountStage(), AccountStage::confirmEmail(QStringLiteral("typed@example.com")));
    QVERIFY(!store.everSignedIn());
    QVERIFY(store.completed().isEmpty());
    // The confirmation stage and its single sleeping poll are untouched by the failed save.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));
}

void SignInCompletionTest::firstRunGoesOnWithoutWaitingForTheConnection() {
    StoreFixture fixture;
    fixture.agent->defaultStatus = agentStatus(false);
    Latch connecting;
    // Every "status" call to the agent waits on this latch until open() is called.
    fixture.agent->holdUntil(QStringLiteral("status"), connecting);
    fixture.signIn();
    TestStore& store = midSignIn(fixture);
    store.setAccountStage(AccountStage::passkeyOffer());

    // This returns while the status call is still held, which shows that the first run does not
    // wait for the agent.
    runTask(store.finishAccountStep());

    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(store.completed().contains(SetupStep::account));
    QCOMPARE(store.step(), SetupStep::thisMac);
    QCOMPARE(store.phase(), AppPhase::setup);
    // Connecting goes on in the background.
    QVERIFY(store.runningTasks() > 0);
    connecting.open();
    fixture.settle();
    QCOMPARE(store.runningTasks(), std::size_t(0));
    // Once the status arrives the phase stays setup, because the agent reports no enrollment.
    QCOMPARE(store.phase(), AppPhase::setup);
}

void SignInCompletionTest::finishedWizardReconnects_data() {
    QTest::addColumn<bool>("enrolledAfter");
    QTest::addRow("connected") << true;
    QTest::addRow("not connected") << false;
}

void SignInCompletionTest::finishedWizardReconnects() {
    QFETCH(bool, enrolledAfter);
    StoreFixture fixture;
    // This marks the wizard as finished before the store is built.
    fixture.defaults->setFlag(true, finishedKey);
    fixture.agent->defaultStatus = agentStatus(enrolledAfter);
    Latch connecting;
    fixture.agent->holdUntil(QStringLiteral("status"), connecting);
    fixture.signIn();
    TestStore& store = midSignIn(fixture);

    // The task is kept rather than run, so settle can drive it up to the held status call.
    auto finishing = store.finishAccountStep();
    fixture.settle();
    // Waits for the connection before choosing where to go.
    QCOMPARE(store.phase(), AppPhase::setup);
    QCOMPARE(store.step(), SetupStep::account);
    // The account step is already marked before the wait, yet the step has not moved on.
    QVERIFY(store.completed().contains(SetupStep::account));

    // The connection keeps an enrollment only when the service still lists this machine.
    fixture.transport().reply(200, QByteArray("[{\"id\":\"machine-1\",\"name\":\"Studio\",\"platform\":\"macos\","
                                              "\"revision\":\"r1\",\"availability\":\"online\"}]"));
    connecting.open();
    // Opening the latch lets the status return, and runTask then finishes the step.
    runTask(std::move(finishing));
    fixture.settle();
    // When enrolledAfter is set, the status names machine-1 owned by the default user and the
    // listing includes machine-1. The store then counts as enrolled and opens the dashboard;
    // otherwise setup moves on to thisMac.
    QCOMPARE(store.enrolled(), enrolledAfter);
    if (enrolledAfter) {
        QCOMPARE(store.phase(), AppPhase::dashboard);
    } else {
        QCOMPARE(store.phase(), AppPhase::setup);
        QCOMPARE(store.step(), SetupStep::thisMac);
    }
}

// This runs the suite with a core application and no GUI.
QTEST_GUILESS_MAIN(SignInCompletionTest)
#include "tst_SignInCompletion.moc"
