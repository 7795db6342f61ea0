/*
 * Tests the store's sign-out using a fake transport scripted reply by reply and a fake agent. A
 * full sign-out removes the machine record (DELETE), ends the session (POST logout), asks the
 * agent to unenroll, and then resets the store to the setup wizard. arrangeSignedIn fills every
 * piece of account-bound state. verifySignedOutWizard lists what the reset clears and what it
 * keeps. Data-driven cases split failures into those sign-out tolerates and those that stop it
 * with nothing after the failed step. Further cases cover path encoding of the machine id, step-up
 * on the removal only, a keychain that refuses deletion, concurrent sign-outs and a signed-out
 * error from another flow in flight.
 */
#include "hosted/client/HostedError.h"
#include "hosted/client/KeychainSessionVault.h"
#include "tests/support/Latch.h"
#include "tests/support/MemoryKeychain.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Defaults keys the store uses: sign-out clears completed and finished, while everSignedIn and
// passkeyOffered survive, as verifySignedOutWizard checks.
const QString completedKey = QStringLiteral("veltrune.setup.completed");
const QString finishedKey = QStringLiteral("veltrune.setup.finished");
const QString everSignedInKey = QStringLiteral("veltrune.hosted.everSignedIn");
const QString offeredKey = QStringLiteral("veltrune.setup.passkeyOffered");

const QString logoutPath = QStringLiteral("/v1/account/logout");
const QString refreshPath = QStringLiteral("/v1/account/refresh");

// Every idempotency key must match this: lowercase hex in 8-4-4-4-12 hyphenated groups.
const QRegularExpression lowerUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// Decodes a fixed record with revision r41 and replaces only the id, so a test can try odd ids
// while the removal body stays {"expectedRevision":"r41"}.
MachineView machine(const QString& id = QStringLiteral("mac_7Q2c")) {
    MachineView view = HostedAPI::decode<MachineView>(
        R"({"id":"mac_7Q2c","name":"Studio Mac","platform":"macos","revision":"r41","availability":"online"})");
    view.id = id;
    return view;
}

// The enrolled status carries machine and owner ids. The unenrolled one is what the agent answers
// to unenroll and what store.local() is compared with afterwards.
LocalAgentStatus agentStatus(bool enrolled) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = enrolled;
    status.connectivity = QStringLiteral("online");
    if (enrolled) {
        status.machineId = QStringLiteral("mac_7Q2c");
        status.ownerId = QStringLiteral("user-1");
    }
    return status;
}

// The error text the store is expected to show for an error, with "this Mac" as its subject.
std::optional<ErrorCopy> copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// A 403 body asking for password step-up on machine.remove; onlyTheRemovalMayBeConfirmed serves it
// to both the removal and the logout.
const QByteArray stepUpRequired =
    "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.remove\",\"accepted\":[\"password\"],"
    "\"windowSeconds\":300,\"elevates\":false}}";

// The receipt each confirmation yields; the retried removal must carry it in x-step-up-receipt.
QCoro::Task<QString> receipt() {
    co_return QStringLiteral("receipt-1");
}

// Put on the account and devices areas before sign-out: the devices copy must survive the reset,
// while a successful sign-out leaves no account error.
const ErrorCopy earlierCopy{QStringLiteral("Shown before."), std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};

// A signed-in store on the dashboard with everything an account brings along.
void arrangeSignedIn(StoreFixture& fixture) {
    // Setup progress and flags, some of which the reset must clear and some keep.
    fixture.defaults->setText(QStringLiteral("0,1,2,3"), completedKey);
    fixture.defaults->setFlag(true, finishedKey);
    fixture.defaults->setFlag(true, everSignedInKey);
    fixture.defaults->setFlag(true, offeredKey);
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setPhase(AppPhase::dashboard);
    store.setStep(SetupStep::done);
    store.setAccountMode(AccountMode::create);
    store.setEmail(QStringLiteral("ada@example.com"));
    store.setName(QStringLiteral("Ada"));
    store.setPassword(QStringLiteral("hunter22"));
    store.setEmailConfirmed(true);
    store.setMachine(machine());
    store.setLocal(agentStatus(true));
    store.setEnrollment(EnrollmentState::connected());
    store.setDevices(HostedAPI::decode<DeviceSessionList>(R"({"revision":"d1","truncated":false,"sessions":[]})"));
    store.setSecurity(HostedAPI::decode<AccountSecuritySummary>(
        R"({"revision":"s1","secondFactorEnabled":false,"passkeys":[],"recoveryCodes":{"total":0,"remaining":0},
            "passwordHashUpgrade":"none","activeSessionCount":1})"));
    // A scanned pairing with a connected device, so the reset to an empty PairingState is visible.
    PairingState pairing;
    pairing.visible = true;
    pairing.link = QStringLiteral("veltrune://pair?v=2&s=x&c=y");
    pairing.scanned = true;
    pairing.connectedDevice = QStringLiteral("Pixel");
    store.setPairing(pairing);
    store.setErrors({{StoreArea::account, earlierCopy}, {StoreArea::devices, earlierCopy}});
}

// The state a successful sign-out leaves.
void verifySignedOutWizard(StoreFixture& fixture) {
    TestStore& store = fixture.store();
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QVERIFY(!store.machine());
    QVERIFY(!store.ops());
    QVERIFY(store.providers().empty());
    QVERIFY(!store.devices());
    QVERIFY(!store.security());
    QVERIFY(store.setupCommands().empty());
    QVERIFY(!store.mintedCommand());
    QVERIFY(!store.notificationSettings());
    QCOMPARE(store.pairing(), PairingState{});
    QCOMPARE(store.enrollment(), EnrollmentState::idle());
    QCOMPARE(store.password(), QString());
    QVERIFY(!store.emailConfirmed());
    QVERIFY(store.completed().isEmpty());
    // The completed key is emptied, not removed: the defaults read back an empty text.
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QString()));
    QVERIFY(!fixture.defaults->flag(finishedKey));
    QCOMPARE(store.accountMode(), AccountMode::signIn);
    QVERIFY(store.accountStage().is<AccountStage::Form>());
    QCOMPARE(store.phase(), AppPhase::setup);
    QCOMPARE(store.step(), SetupStep::account);
    // What the reset leaves alone.
    QCOMPARE(store.email(), QStringLiteral("ada@example.com"));
    QCOMPARE(store.name(), QStringLiteral("Ada"));
    QVERIFY(store.everSignedIn());
    QVERIFY(fixture.defaults->flag(everSignedInKey));
    QVERIFY(fixture.defaults->flag(offeredKey));
    QCOMPARE(store.error(StoreArea::devices), std::optional(earlierCopy));
    // No "signed out elsewhere" notice, since the sign-out happened here.
    QVERIFY(!store.signedOutNotice());
    // No activity is left running once sign-out returns.
    QVERIFY(store.activities().isEmpty());
}

void verifySignedOutToast(TestStore& store) {
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Signed out. This Mac is no longer shared."));
    QCOMPARE(store.toast()->symbol, QStringLiteral("rectangle.portrait.and.arrow.right"));
    QCOMPARE(store.toast()->role, VTRole::info);
}

// Fully encoded paths, so escapes in the machine id are compared exactly as sent.
std::vector<QString> paths(const FakeTransport& transport) {
    std::vector<QString> result;
    for (const URLRequest& request : transport.requests()) {
        result.push_back(request.url.path(QUrl::FullyEncoded));
    }
    return result;
}

// The co_return makes this a coroutine, so the throw is held in the task and surfaces where
// store.run awaits it, not at the call site.
QCoro::Task<void> throwError(HostedError error) {
    throw error;
    co_return;
}

// A signed-in store whose sign-out will get past the service (the removal and the logout
// answered) and wait in "unenroll" until `unenrolled` opens.
void holdSignOutAtUnenroll(StoreFixture& fixture, Latch& unenrolled) {
    arrangeSignedIn(fixture);
    // Replies are consumed in request order: the first answers the removal, the second the logout.
    fixture.transport().reply(204);
    fixture.transport().reply(204);
    // Holding unenroll keeps sign-out running after the service side is done, so a test can act in
    // between.
    fixture.agent->holdUntil(QStringLiteral("unenroll"), unenrolled);
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false));
}

// A vault on a keychain that can be made to refuse.
struct KeychainFixture {
    // Replaces the fixture's api with one whose vault is a KeychainSessionVault over an in-memory
    // keychain, so keychain failures reach sign-out. The transport pointer is taken before
    // ownership moves into the api.
    KeychainFixture() {
        auto owned = std::make_unique<FakeTransport>();
        transport = owned.get();
        vault = std::make_shared<KeychainSessionVault>(keychain, QStringLiteral("com.veltrune.session"),
                                                       QStringLiteral("default"));
        fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.veltrune.test")),
                                                  std::move(owned), vault, fixture.defaults,
                                                  fixture.clock.function());
    }

    // Shared by the vault and the test, so a failure can be switched on after the api is built.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<KeychainSessionVault> vault;
    StoreFixture fixture;
    // Not owning; the HostedAPI owns the transport.
    FakeTransport* transport = nullptr;
};

} // namespace

class SignOutFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signOutRemovesTheMachineEndsTheSessionAndResets();
    void machineIdIsOneSegment();
    void withoutAMachineRecordNoDeleteIsSent();
    void teardownTolerates_data();
    void teardownTolerates();
    void teardownStops_data();
    void teardownStops();
    void revisionConflictIsHandledCentrally();
    void onlyTheRemovalMayBeConfirmed();
    void keychainRefusingToForgetStillSignsOut();
    void secondSignOutWhileOneRunsDoesNothing();
    void aRequestMeetingTheSessionItEndedIsNoSignOutElsewhere();
};

void SignOutFlowTest::signOutRemovesTheMachineEndsTheSessionAndResets() {
    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    // Both the removal and the logout succeed with 204.
    fixture.transport().reply(204);
    fixture.transport().reply(204);
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false));
    runTask(store.signOut());

    verifySignedOutWizard(fixture);
    verifySignedOutToast(store);
    QVERIFY(!store.error(StoreArea::account));
    QCOMPARE(store.local(), std::optional(agentStatus(false)));
    QVERIFY(!fixture.vault->session);

    const auto& requests = fixture.transport().requests();
    QCOMPARE(paths(fixture.transport()), (std::vector{QStringLiteral("/v1/machines/mac_7Q2c"), logoutPath}));
    const URLRequest& removal = requests.at(0);
    QCOMPARE(removal.method, QStringLiteral("DELETE"));
    QCOMPARE(removal.body, std::optional(QByteArray("{\"expectedRevision\":\"r41\"}")));
    // Both requests carry the fixture's access token.
    QCOMPARE(removal.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    const auto key = removal.headers.value("Idempotency-Key");
    QVERIFY(key);
    QVERIFY(lowerUuid.match(QString::fromLatin1(*key)).hasMatch());
    // Both requests use a 20-second timeout.
    QCOMPARE(removal.timeoutInterval, 20.0);
    const URLRequest& logout = requests.at(1);
    QCOMPARE(logout.method, QStringLiteral("POST"));
    QCOMPARE(logout.body, std::optional(QByteArray("{}")));
    QCOMPARE(logout.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    // Only the removal carries an idempotency key; the logout has none.
    QVERIFY(!logout.headers.value("Idempotency-Key"));
    QCOMPARE(logout.timeoutInterval, 20.0);

    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("unenroll")});
    // unenroll is sent as a bare command, with no arguments and no input.
    QVERIFY(fixture.agent->calls().front().arguments.isEmpty());
    QVERIFY(!fixture.agent->calls().front().input);
}

void SignOutFlowTest::machineIdIsOneSegment() {
    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    // An id with a slash, dots, '?' and '#' must stay one path segment, with none of it read as a
    // separator, query or fragment.
    store.setMachine(machine(QStringLiteral("mac/../x?y#z")));
    fixture.transport().reply(204);
    fixture.transport().reply(204);
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false));
    runTask(store.signOut());
    QCOMPARE(paths(fixture.transport()).front(), QStringLiteral("/v1/machines/mac%2F..%2Fx%3Fy%23z"));
    QVERIFY(!fixture.transport().requests().front().url.hasQuery());
    QVERIFY(!fixture.transport().requests().front().url.hasFragment());
    QVERIFY(!store.user());

    // An id that cannot be one segment is an answer the app cannot use: nothing is deleted.
    StoreFixture second;
    arrangeSignedIn(second);
    second.store().setMachine(machine(QStringLiteral("..")));
    runTask(second.store().signOut());
    // Nothing is sent, not even the logout; the user stays signed in with an invalid-response
    // error in the account area.
    QVERIFY(second.transport().requests().empty());
    QCOMPARE(second.store().error(StoreArea::account), copyOf(HostedError::invalidResponse()));
    QVERIFY(second.store().user());
}

void SignOutFlowTest::withoutAMachineRecordNoDeleteIsSent() {
    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    store.setMachine(std::nullopt);
    fixture.transport().reply(204);
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false));
    runTask(store.signOut());
    QCOMPARE(paths(fixture.transport()), std::vector{logoutPath});
    verifySignedOutWizard(fixture);
    verifySignedOutToast(store);
}

void SignOutFlowTest::teardownTolerates_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<std::vector<QString>>("sent");
    QTest::addColumn<bool>("agentAnswers");

    const QString removal = QStringLiteral("/v1/machines/mac_7Q2c");
    // A 404 on the removal counts as the record already gone, and sign-out goes on to the logout.
    QTest::addRow("machine record already gone") << "404" << std::vector{removal, logoutPath} << true;
    QTest::addRow("logout refused with 401") << "logout 401" << std::vector{removal, logoutPath} << true;
    // The logout meets 401 authentication_required, the client tries a refresh, and the refused
    // refresh still ends in a sign-out; three paths in that order.
    QTest::addRow("session refused at renewal")
        << "renewal refused" << std::vector{removal, logoutPath, refreshPath} << true;
    // Without a session the logout is not even sent.
    QTest::addRow("no session left") << "no session" << std::vector<QString>{} << true;
    // Agent failures do not stop the sign-out, but the local status is then cleared (agentAnswers
    // false).
    QTest::addRow("agent service missing") << "agent missing" << std::vector{removal, logoutPath} << false;
    QTest::addRow("agent refuses") << "agent refuses" << std::vector{removal, logoutPath} << false;
}

void SignOutFlowTest::teardownTolerates() {
    QFETCH(QString, script);
    QFETCH(std::vector<QString>, sent);
    QFETCH(bool, agentAnswers);

    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    FakeTransport& transport = fixture.transport();
    // Three script blocks in turn: the removal reply, the logout reply(ies), then the agent's
    // answer. "no session" drops both the machine and the session, so no request is scripted.
    if (script == QStringLiteral("no session")) {
        store.setMachine(std::nullopt);
        fixture.api->forget();
    } else if (script == QStringLiteral("404")) {
        transport.reply(404, QByteArray("{\"code\":\"machine_not_found\"}"));
    } else {
        transport.reply(204);
    }
    if (script == QStringLiteral("logout 401")) {
        transport.reply(401, QByteArray("{\"code\":\"session_revoked\"}"));
    } else if (script == QStringLiteral("renewal refused")) {
        transport.reply(401, QByteArray("{\"code\":\"authentication_required\"}"));
        transport.reply(401, QByteArray("{\"code\":\"refresh_token_revoked\"}"));
    } else if (script != QStringLiteral("no session")) {
        transport.reply(204);
    }
    if (script == QStringLiteral("agent missing")) {
        fixture.agent->fail(QStringLiteral("unenroll"), HostedError::agentMissing());
    } else if (script == QStringLiteral("agent refuses")) {
        fixture.agent->fail(QStringLiteral("unenroll"), HostedError::agent(QStringLiteral("not now")));
    } else {
        fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false));
    }
    runTask(store.signOut());

    QCOMPARE(paths(transport), sent);
    verifySignedOutWizard(fixture);
    verifySignedOutToast(store);
    QVERIFY(!store.error(StoreArea::account));
    QVERIFY(!fixture.vault->session);
    // Without an agent answer, local status ends empty instead of staying enrolled.
    QCOMPARE(store.local(), agentAnswers ? std::optional(agentStatus(false)) : std::nullopt);
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("unenroll")});
}

void SignOutFlowTest::teardownStops_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<std::vector<QString>>("sent");
    QTest::addColumn<std::optional<ErrorCopy>>("expected");
    // Offline and unreachable failures set the matching connection state, while HTTP error answers
    // leave it unknown.
    QTest::addColumn<int>("connection");   // a ConnectionState

    const QString removal = QStringLiteral("/v1/machines/mac_7Q2c");
    // machine_busy stops sign-out at the removal; compare revision_conflict below, which the store
    // handles centrally.
    QTest::addRow("removal refused with 409")
        << "409" << std::vector{removal}
        << copyOf(HostedError::problem(HostedProblem::withCode(409, QStringLiteral("machine_busy"))))
        << int(ConnectionState::unknown);
    QTest::addRow("removal offline") << "removal offline" << std::vector{removal} << copyOf(HostedError::offline())
                                     << int(ConnectionState::offline);
    QTest::addRow("logout server error")
        << "logout 500" << std::vector{removal, logoutPath}
        << copyOf(HostedError::problem(HostedProblem::withCode(500, QStringLiteral("server_error"))))
        << int(ConnectionState::unknown);
    // The machine record deleted before stays deleted; the user stays signed in.
    QTest::addRow("logout offline") << "logout offline" << std::vector{removal, logoutPath}
                                    << copyOf(HostedError::offline()) << int(ConnectionState::offline);
    QTest::addRow("logout unreachable") << "logout unreachable" << std::vector{removal, logoutPath}
                                        << copyOf(HostedError::unreachable()) << int(ConnectionState::unreachable);
}

void SignOutFlowTest::teardownStops() {
    QFETCH(QString, script);
    QFETCH(std::vector<QString>, sent);
    QFETCH(std::optional<ErrorCopy>, expected);
    QFETCH(int, connection);

    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    FakeTransport& transport = fixture.transport();
    // A failing removal needs no logout reply, because nothing after it is sent; for the logout
    // cases the removal first succeeds with 204.
    if (script == QStringLiteral("409")) {
        transport.reply(409, QByteArray("{\"code\":\"machine_busy\"}"));
    } else if (script == QStringLiteral("removal offline")) {
        transport.fail(HostedError::offline());
    } else {
        transport.reply(204);
    }
    if (script == QStringLiteral("logout 500")) {
        transport.reply(500, QByteArray("{\"code\":\"server_error\"}"));
    } else if (script == QStringLiteral("logout offline")) {
        transport.fail(HostedError::offline());
    } else if (script == QStringLiteral("logout unreachable")) {
        transport.fail(HostedError::unreachable());
    }
    runTask(store.signOut());

    QCOMPARE(paths(transport), sent);
    // The failed step's error lands in the account area.
    QCOMPARE(store.error(StoreArea::account), expected);
    QCOMPARE(int(store.connection()), connection);
    // Nothing after the failed step ran, and nothing was reset.
    QVERIFY(fixture.agent->calls().empty());
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    QVERIFY(fixture.api->session());
    QVERIFY(fixture.vault->session);
    QCOMPARE(store.machine(), std::optional(machine()));
    QCOMPARE(store.local(), std::optional(agentStatus(true)));
    QCOMPARE(store.phase(), AppPhase::dashboard);
    QCOMPARE(store.password(), QStringLiteral("hunter22"));
    QVERIFY(store.pairing().visible);
    QVERIFY(fixture.defaults->flag(finishedKey));
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void SignOutFlowTest::revisionConflictIsHandledCentrally() {
    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    // Only the removal is scripted to fail with revision_conflict.
    fixture.transport().reply(409, QByteArray("{\"code\":\"revision_conflict\"}"));
    runTask(store.signOut());
    fixture.settle();
    // The conflict is not shown as an account error; the store posts the conflict toast instead
    // and keeps the user signed in.
    QVERIFY(!store.error(StoreArea::account));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("This changed on another device. The latest version is loaded."));
    QVERIFY(store.user());
    // The removal went out once and sign-out stopped there; the later requests are the refresh
    // that the conflict asks for (which also renews the pairing code on screen).
    const std::vector<URLRequest> requests = fixture.transport().requests();
    QVERIFY(!requests.empty());
    QCOMPARE(requests.front().method, QStringLiteral("DELETE"));
    // The DELETE is not retried after the conflict.
    QCOMPARE(std::count_if(requests.begin(), requests.end(),
                           [](const URLRequest& request) { return request.method == QStringLiteral("DELETE"); }),
             1);
}

void SignOutFlowTest::onlyTheRemovalMayBeConfirmed() {
    StoreFixture fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    int confirmations = 0;
    // Counts confirmations; each one yields receipt-1.
    fixture.api->stepUpHandler = [&confirmations](StepUpRequirement, QString, QString, std::optional<JSONValue>) {
        ++confirmations;
        return receipt();
    };
    // In order: the removal asks for step-up, its retry succeeds, and the logout also asks for
    // step-up.
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(204);
    fixture.transport().reply(403, stepUpRequired);
    runTask(store.signOut());

    const auto& requests = fixture.transport().requests();
    QCOMPARE(paths(fixture.transport()),
             (std::vector{QStringLiteral("/v1/machines/mac_7Q2c"), QStringLiteral("/v1/machines/mac_7Q2c"), logoutPath}));
    QCOMPARE(requests.at(1).headers.value("x-step-up-receipt"), std::optional(QByteArray("receipt-1")));
    // The retry reuses the first attempt's idempotency key.
    QCOMPARE(requests.at(1).headers.value("Idempotency-Key"), requests.at(0).headers.value("Idempotency-Key"));
    // The logout is never repeated with a confirmation: its refusal stops the sign-out.
    QCOMPARE(confirmations, 1);
    // The logout's step-up refusal becomes the account error, and the agent is never asked to
    // unenroll.
    QCOMPARE(store.error(StoreArea::account)->code, std::optional(QStringLiteral("step_up_required")));
    QVERIFY(store.user());
    QVERIFY(fixture.agent->calls().empty());
}

// The keychain refuses to delete the saved session after the service has ended it: this run
// and the next launch both show the signed-out wizard, with the keychain's error.
void SignOutFlowTest::keychainRefusingToForgetStillSignsOut() {
    KeychainFixture setup;
    StoreFixture& fixture = setup.fixture;
    arrangeSignedIn(fixture);
    TestStore& store = fixture.store();
    // Signing in saved the session in the keychain.
    QVERIFY(setup.vault->load());
    setup.transport->reply(204);
    setup.transport->reply(204);
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false));
    // Only deletion from the keychain fails; the removal and the logout already succeed at the
    // service.
    setup.keychain->failWith(MemoryKeychain::Operation::Remove, keychain_status::interactionNotAllowed);
    runTask(store.signOut());

    // Sign-out reports keychain_unavailable, shows no toast, and still runs the full reset below.
    QCOMPARE(store.error(StoreArea::account),
             copyOf(HostedError::problem(HostedProblem::withCode(0, QStringLiteral("keychain_unavailable")))));
    QVERIFY(!store.toast());
    QVERIFY(!store.user());
    QVERIFY(!fixture.api->session());
    QCOMPARE(store.local(), std::optional(agentStatus(false)));
    QCOMPARE(store.phase(), AppPhase::setup);
    QCOMPARE(store.step(), SetupStep::account);
    QVERIFY(!store.machine());
    QVERIFY(!store.devices());
    QCOMPARE(store.pairing(), PairingState{});
    QCOMPARE(store.password(), QString());
    QVERIFY(store.activities().isEmpty());
    // The keychain still holds the session ...
    QVERIFY(setup.vault->load());

    // ... but the next launch does not bring it back, and deletes it once the keychain lets it.
    const auto relaunch = [&setup, &fixture] {
        return std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.veltrune.test")),
                                           std::make_unique<FakeTransport>(), setup.vault, fixture.defaults,
                                           fixture.clock.function());
    };
    // While the keychain still refuses deletion, restore does not bring the leftover session back,
    // and it stays stored.
    QVERIFY(!relaunch()->restore());
    QVERIFY(setup.vault->load());
    setup.keychain->failWith(MemoryKeychain::Operation::Remove, std::nullopt);
    const auto next = relaunch();
    // Once deletion works, restore still returns nothing, removes the stored session and leaves
    // the abandoned-session flag unset.
    QVERIFY(!next->restore());
    QVERIFY(!next->session());
    QVERIFY(!setup.vault->load());
    QVERIFY(!fixture.defaults->flag(HostedAPI::abandonedSessionKey));

    // A later sign-in is saved and restored as usual.
    next->adopt(StoreFixture::session());
    QCOMPARE(relaunch()->restore(), std::optional(StoreFixture::session()));
}

void SignOutFlowTest::secondSignOutWhileOneRunsDoesNothing() {
    StoreFixture fixture;
    Latch unenrolled;
    holdSignOutAtUnenroll(fixture, unenrolled);
    TestStore& store = fixture.store();
    // Left running and held at unenroll after the removal and logout were answered.
    auto first = store.signOut();
    QVERIFY(store.isBusy(StoreActivity::signOut));

    // The second call returns at once: still two requests and one agent call, and the first is
    // still busy.
    runTask(store.signOut());
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QCOMPARE(fixture.agent->calls().size(), std::size_t(1));
    QVERIFY(store.isBusy(StoreActivity::signOut));

    unenrolled.open();
    runTask(std::move(first));
    verifySignedOutWizard(fixture);
}

// Once the service has ended the session, a request of another flow still in flight (a list
// loading as the page shows) meets the ended session while this sign-out finishes here: the
// person signed out on this Mac, not on another device, and sees no such notice.
void SignOutFlowTest::aRequestMeetingTheSessionItEndedIsNoSignOutElsewhere() {
    StoreFixture fixture;
    Latch unenrolled;
    holdSignOutAtUnenroll(fixture, unenrolled);
    TestStore& store = fixture.store();
    auto signingOut = store.signOut();
    // By now the service side has finished and unenroll is being held.
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("unenroll")});

    // Another activity meets a signed-out error while this sign-out runs: run reports failure but
    // raises no notice.
    const bool ok = runTask(store.run(StoreActivity::revokeOthers, StoreArea::general,
                                      [] { return throwError(HostedError::signedOut()); }));
    QCOMPARE(ok, false);
    QVERIFY(!store.signedOutNotice());
    QVERIFY(store.isBusy(StoreActivity::signOut));

    unenrolled.open();
    runTask(std::move(signingOut));
    verifySignedOutWizard(fixture);
    verifySignedOutToast(store);

    // Signed in again, a session that ends elsewhere is told as before.
    arrangeSignedIn(fixture);
    QCOMPARE(runTask(store.run(StoreActivity::revokeOthers, StoreArea::general,
                               [] { return throwError(HostedError::signedOut()); })),
             false);
    // Outside a sign-out, the same error raises the notice.
    QVERIFY(store.signedOutNotice());
    QCOMPARE(store.signedOutNotice()->title, QStringLiteral("Signed out from another device"));
}

QTEST_GUILESS_MAIN(SignOutFlowTest)
#include "tst_SignOutFlow.moc"
