/*
 * Tests the store's refresh paths: the hosted health check, the local agent status, this Mac's
 * hosted records, one full refresh and the periodic loop. Each test queues replies on the
 * fixture's fake transport, which the store's requests take in order. It then reads back the
 * requests that were sent, the store's state and the agent commands. The fake clock and fake sleep
 * let a test pin lastUpdated and step the loop one pause at a time. Signed-in tests use the
 * fixture's bearer token, which every hosted request must carry.
 */
#include "hosted/client/PathSegment.h"
#include "hosted/client/TransportError.h"
#include "tests/hosted/store/startup/StartUpAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Returns the paths in sending order, fully encoded so that escaped identifiers are compared
// exactly as they went out.
QStringList paths(const FakeTransport& transport) {
    QStringList seen;
    for (const URLRequest& request : transport.requests()) {
        seen.append(request.url.path(QUrl::FullyEncoded));
    }
    return seen;
}

// An error copy with only a title, used to seed an error already on screen.
ErrorCopy shown(const QString& title) {
    return ErrorCopy{title, std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};
}

// A stale view named Old name at revision r0, so any replacement by a refresh is visible.
MachineView machineView(const QString& id, const QString& availability = QStringLiteral("online")) {
    return MachineView{id, QStringLiteral("Old name"), QStringLiteral("macos"), QStringLiteral("r0"), availability,
                       std::nullopt};
}

// The hosted requests in sending order. A row's failing step, as an int, also equals the number of
// requests sent: failing at telemetry (2) means the machine list and the telemetry request went
// out.
enum class Step { health, machines, telemetry, providers };

} // namespace

// Lets std::optional<bool> serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<bool>)

// The refreshes: the local agent, the service's health, this Mac's hosted records, the
// periodic loop and one full pass.
class RefreshTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void healthMapsToTheConnection_data();
    void healthMapsToTheConnection();
    void localStatusAndItsFailure();
    void hostedRecordsOfThisMac();
    void onlyARemovedMachineClearsTheRecords_data();
    void onlyARemovedMachineClearsTheRecords();
    void hostedFailureEndsTheRefreshQuietly_data();
    void hostedFailureEndsTheRefreshQuietly();
    void signedOutRefreshSendsNoAuthenticatedRequest();
    void signedInRefreshStampsTheTime();
    void mintedCommandIsFollowedWhilePending_data();
    void mintedCommandIsFollowedWhilePending();
    void shownPairingIsFollowed_data();
    void shownPairingIsFollowed();
    void loopRefreshesEveryFifteenSeconds();
    void loopEndsOnACancelledSleep();
    void loopCancelledBeforeItStartsDoesNothing();
};

// Rows: a 200 answer sets the connection from ok (true is online, false unreachable) and sign-up
// from the e-mail flag. 404 and 499 count as online and 500 and 503 as unreachable, both without a
// sign-up answer. An undecodable 200 stays online, a temporary network failure means offline and
// an unknown host means unreachable.
void RefreshTest::healthMapsToTheConnection_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("transportError");
    QTest::addColumn<int>("connection");
    QTest::addColumn<std::optional<bool>>("signUp");

    // A row whose transport error is none makes the fake reply with the status instead of failing.
    const int none = QNetworkReply::NoError;
    QTest::addRow("ok") << 200 << healthAnswer(true, true) << none << int(ConnectionState::online) << std::optional(true);
    QTest::addRow("ok, no e-mail") << 200 << healthAnswer(true, false) << none << int(ConnectionState::online) << std::optional(false);
    QTest::addRow("ok false") << 200 << healthAnswer(false, true) << none << int(ConnectionState::unreachable) << std::optional(true);
    QTest::addRow("404") << 404 << QByteArray() << none << int(ConnectionState::online) << std::optional<bool>();
    QTest::addRow("499") << 499 << QByteArray() << none << int(ConnectionState::online) << std::optional<bool>();
    QTest::addRow("500") << 500 << QByteArray() << none << int(ConnectionState::unreachable) << std::optional<bool>();
    QTest::addRow("503") << 503 << QByteArray("<html>") << none << int(ConnectionState::unreachable) << std::optional<bool>();
    // An ok given as a number does not decode, so the connection is online but sign-up stays
    // unknown.
    QTest::addRow("undecodable") << 200 << QByteArray("{\"ok\":1}") << none << int(ConnectionState::online) << std::optional<bool>();
    QTest::addRow("offline") << 0 << QByteArray() << int(QNetworkReply::TemporaryNetworkFailureError)
                             << int(ConnectionState::offline) << std::optional<bool>();
    QTest::addRow("unreachable") << 0 << QByteArray() << int(QNetworkReply::HostNotFoundError)
                                 << int(ConnectionState::unreachable) << std::optional<bool>();
}

void RefreshTest::healthMapsToTheConnection() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, transportError);
    QFETCH(int, connection);
    QFETCH(std::optional<bool>, signUp);

    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (transportError != QNetworkReply::NoError) {
        fixture.transport().fail(
            TransportError(static_cast<QNetworkReply::NetworkError>(transportError), QStringLiteral("no")));
    } else {
        fixture.transport().reply(status, body);
    }
    runTask(store.refreshHostedHealth());
    QCOMPARE(int(store.connection()), connection);
    // A failure leaves the last known answer alone (none yet here) and records no error.
    QCOMPARE(store.signUpAvailable(), signUp);
    QVERIFY(store.errors().isEmpty());
    QCOMPARE(paths(fixture.transport()), QStringList{QStringLiteral("/health")});
    const URLRequest& request = fixture.transport().requests().front();
    // The health check is a GET with a 10 second timeout and no Authorization header.
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.timeoutInterval, 10.0);
    QVERIFY(!request.headers.value("Authorization"));
}

void RefreshTest::localStatusAndItsFailure() {
    StoreFixture fixture;
    // The agent reports an enrolled Mac mac-1, a health answer and the helper job as running; the
    // login item is enabled.
    fixture.agent->answer(QStringLiteral("status"), agentStatus(true, QStringLiteral("mac-1")));
    fixture.agent->healthAnswer = LocalAgentHealth{};
    fixture.agent->jobs[QStringLiteral("com.veltrune.sentinel")] = LocalJobState::running;
    TestStore& store = fixture.store();
    fixture.loginItem->current = LoginItemState::enabled;
    // A stale service error and an offline connection are seeded to show what a local refresh
    // touches.
    store.setErrors({{StoreArea::service, shown(QStringLiteral("old"))}});
    store.setConnection(ConnectionState::offline);

    runTask(store.refreshLocal());
    QCOMPARE(store.local(), std::optional(agentStatus(true, QStringLiteral("mac-1"))));
    // A successful status clears the service error.
    QVERIFY(!store.error(StoreArea::service));
    QVERIFY(store.agentHealth());
    QCOMPARE(store.helperJob(), LocalJobState::running);
    QCOMPARE(store.loginItemState(), LoginItemState::enabled);

    // A failing "status" replaces the error shown and keeps the last status; it is not the
    // failure handling, so the connection and the session stay.
    fixture.agent->fail(QStringLiteral("status"), HostedError::agent(QStringLiteral("the agent stopped")));
    // With no health answer and the job stopped, the second pass should drop the agent health and
    // report the job as stopped.
    fixture.agent->healthAnswer.reset();
    fixture.agent->jobs[QStringLiteral("com.veltrune.sentinel")] = LocalJobState::stopped;
    store.setErrors({{StoreArea::service, shown(QStringLiteral("old"))}});
    runTask(store.refreshLocal());
    QCOMPARE(store.error(StoreArea::service),
             std::optional(HostedError::agent(QStringLiteral("the agent stopped")).copy(QStringLiteral("this Mac"))));
    QCOMPARE(store.local(), std::optional(agentStatus(true, QStringLiteral("mac-1"))));
    QVERIFY(!store.agentHealth());
    QCOMPARE(store.helperJob(), LocalJobState::stopped);
    QCOMPARE(store.connection(), ConnectionState::offline);
    // Both passes asked the agent for status once each and sent nothing over the network.
    QCOMPARE(fixture.agent->commands(), QStringList({QStringLiteral("status"), QStringLiteral("status")}));
    QVERIFY(fixture.transport().requests().empty());
}

void RefreshTest::hostedRecordsOfThisMac() {
    // An identifier that is not one plain path segment still names one resource.
    const QString id = QStringLiteral("mac 7/Q?x");
    StoreFixture fixture;
    fixture.signIn();
    // The list holds another machine and three entries with this Mac's id: removed, then Studio
    // online, then Second online. The expected pick is the Studio online entry, the first one that
    // is not removed.
    fixture.transport().reply(200, listAnswer({machineRecord(QStringLiteral("other"), QStringLiteral("Other"),
                                                             QStringLiteral("online")),
                                               machineRecord(id, QStringLiteral("Studio"), QStringLiteral("removed")),
                                               machineRecord(id, QStringLiteral("Studio"), QStringLiteral("online")),
                                               machineRecord(id, QStringLiteral("Second"), QStringLiteral("online"))}));
    fixture.transport().reply(200, opsAnswer(id, QStringLiteral("awake"), {QStringLiteral("pi-1")}));
    // The provider list is kept in the order the service gave, with pi-2 first.
    fixture.transport().reply(200, listAnswer({providerRecord(QStringLiteral("pi-2"), id, QStringLiteral("ready")),
                                               providerRecord(QStringLiteral("pi-1"), id, QStringLiteral("unknown"))}));
    TestStore& store = fixture.store();
    // The agent's machine id decides which hosted record is this Mac.
    store.setLocal(agentStatus(true, id, QStringLiteral("user-1")));
    store.setErrors({{StoreArea::general, shown(QStringLiteral("old"))}});

    runTask(store.refreshHosted());
    QVERIFY(store.machine());
    QCOMPARE(store.machine()->name, QStringLiteral("Studio"));
    QCOMPARE(store.machine()->availability, QStringLiteral("online"));
    QVERIFY(store.ops());
    QCOMPARE(store.ops()->telemetry.powerState, QStringLiteral("awake"));
    QCOMPARE(store.providers().size(), std::size_t(2));
    QCOMPARE(store.providers().at(0).id, QStringLiteral("pi-2"));
    QVERIFY(!store.error(StoreArea::general));

    const QString machinePath = QStringLiteral("/v1/machines/") + pathSegment(id);
    // Worked encoding: the space becomes %20, the slash %2F and the question mark %3F, so the id
    // stays one segment and adds no query.
    QCOMPARE(machinePath, QStringLiteral("/v1/machines/mac%207%2FQ%3Fx"));
    QCOMPARE(paths(fixture.transport()), QStringList({QStringLiteral("/v1/machines"),
                                                      machinePath + QStringLiteral("/telemetry"),
                                                      machinePath + QStringLiteral("/providers")}));
    for (const URLRequest& request : fixture.transport().requests()) {
        QCOMPARE(request.method, QStringLiteral("GET"));
        // Every hosted request is a GET with a 20 second timeout, the bearer token, no query and
        // no body.
        QCOMPARE(request.timeoutInterval, 20.0);
        QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
        QVERIFY(!request.url.hasQuery());
        QVERIFY(!request.body);
    }
}

void RefreshTest::onlyARemovedMachineClearsTheRecords_data() {
    QTest::addColumn<bool>("hasMachineId");
    QTest::addRow("listed only as removed") << true;
    QTest::addRow("no machine id from the agent") << false;
}

// In both rows the only listed machine is removed, and one row also has the agent report no
// machine id. Either way the machine, ops and providers are expected to be cleared and the stale
// error dropped.
void RefreshTest::onlyARemovedMachineClearsTheRecords() {
    QFETCH(bool, hasMachineId);
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(200, listAnswer({machineRecord(QStringLiteral("mac-1"), QStringLiteral("Studio"),
                                                             QStringLiteral("removed"))}));
    TestStore& store = fixture.store();
    store.setLocal(agentStatus(true, hasMachineId ? std::optional(QStringLiteral("mac-1")) : std::nullopt));
    store.setMachine(machineView(QStringLiteral("mac-1")));
    store.setOps(MachineOpsView{});
    store.setProviders({ProviderInstallation{}});
    store.setErrors({{StoreArea::general, shown(QStringLiteral("old"))}});

    runTask(store.refreshHosted());
    QVERIFY(!store.machine());
    QVERIFY(!store.ops());
    QVERIFY(store.providers().empty());
    QVERIFY(!store.error(StoreArea::general));
    // Only the machine list is fetched; with no machine there is no telemetry or provider request.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
}

void RefreshTest::hostedFailureEndsTheRefreshQuietly_data() {
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("errorShownBefore");
    QTest::addColumn<bool>("machineReplaced");
    QTest::addColumn<bool>("opsReplaced");

    // The columns after the step say whether the machine and the ops view are expected to be
    // replaced. A failure keeps everything from its own step onward, so providers are never
    // replaced here.
    QTest::addRow("machine list") << int(Step::machines) << false << false << false;
    QTest::addRow("telemetry") << int(Step::telemetry) << false << true << false;
    QTest::addRow("providers") << int(Step::providers) << false << true << true;
    QTest::addRow("providers, an error shown already") << int(Step::providers) << true << true << true;
}

void RefreshTest::hostedFailureEndsTheRefreshQuietly() {
    QFETCH(int, failing);
    QFETCH(bool, errorShownBefore);
    QFETCH(bool, machineReplaced);
    QFETCH(bool, opsReplaced);

    StoreFixture fixture;
    fixture.signIn();
    const QByteArray refused("{\"status\":422,\"code\":\"machine_busy\"}");
    // Queues the reply for a step: a 422 refusal with code machine_busy for the failing step, the
    // given body otherwise.
    const auto answer = [&](Step step, QByteArray body) {
        if (int(step) == failing) {
            fixture.transport().reply(422, refused);
        } else {
            fixture.transport().reply(200, std::move(body));
        }
    };
    answer(Step::machines, listAnswer({machineRecord(QStringLiteral("mac-1"), QStringLiteral("New name"),
                                                     QStringLiteral("online"))}));
    // Replies are queued only up to the failing step, because the refresh must stop there.
    if (failing > int(Step::machines)) {
        answer(Step::telemetry, opsAnswer(QStringLiteral("mac-1"), QStringLiteral("awake")));
    }
    if (failing > int(Step::telemetry)) {
        answer(Step::providers, listAnswer({}));
    }
    TestStore& store = fixture.store();
    store.setLocal(agentStatus(true, QStringLiteral("mac-1"), QStringLiteral("user-1")));
    store.setMachine(machineView(QStringLiteral("mac-1")));
    MachineOpsView oldOps;
    oldOps.telemetry.powerState = QStringLiteral("old");
    store.setOps(oldOps);
    ProviderInstallation oldProvider;
    oldProvider.id = QStringLiteral("kept");
    store.setProviders({oldProvider});
    if (errorShownBefore) {
        store.setErrors({{StoreArea::general, shown(QStringLiteral("first"))}});
    }

    runTask(store.refreshHosted());
    QCOMPARE(store.machine()->name, machineReplaced ? QStringLiteral("New name") : QStringLiteral("Old name"));
    QCOMPARE(store.ops()->telemetry.powerState, opsReplaced ? QStringLiteral("awake") : QStringLiteral("old"));
    QCOMPARE(store.providers().size(), std::size_t(1));
    QCOMPARE(store.providers().front().id, QStringLiteral("kept"));
    // Worked count: failing at machines sends 1 request, at telemetry 2, at providers 3.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(failing));
    // Quietly: a first failure is shown, a later one leaves the shown error alone.
    QVERIFY(store.error(StoreArea::general));
    if (errorShownBefore) {
        QCOMPARE(store.error(StoreArea::general)->title, QStringLiteral("first"));
    } else {
        QCOMPARE(store.error(StoreArea::general)->code, std::optional(QStringLiteral("machine_busy")));
    }
    // A hosted failure does not sign the user out.
    QVERIFY(store.user());
}

void RefreshTest::signedOutRefreshSendsNoAuthenticatedRequest() {
    StoreFixture fixture;
    // Signed out and not enrolled, the refresh stops after the health check and one agent status
    // call.
    fixture.agent->defaultStatus = agentStatus(false);
    fixture.transport().reply(200, healthAnswer(true, true));
    // Advancing the clock by 90 seconds makes the stamped time differ from the clock's starting
    // value.
    fixture.clock.advance(90);
    TestStore& store = fixture.store();
    runTask(store.refresh());
    QCOMPARE(paths(fixture.transport()), QStringList{QStringLiteral("/health")});
    QVERIFY(!fixture.transport().requests().front().headers.value("Authorization"));
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("status")});
}

void RefreshTest::signedInRefreshStampsTheTime() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.agent->defaultStatus = agentStatus(true, QStringLiteral("mac-1"), QStringLiteral("user-1"));
    fixture.transport().reply(200, healthAnswer(true, true));
    // Four replies, in the order the full refresh asks for them: health, machine list, telemetry,
    // providers.
    fixture.transport().reply(200, listAnswer({machineRecord(QStringLiteral("mac-1"), QStringLiteral("Studio"),
                                                             QStringLiteral("online"))}));
    fixture.transport().reply(200, opsAnswer(QStringLiteral("mac-1"), QStringLiteral("awake")));
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    // The time is advanced after the store is created, so lastUpdated must be taken at the refresh
    // itself.
    fixture.clock.advance(30);
    runTask(store.refresh());
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
    QCOMPARE(store.machine()->name, QStringLiteral("Studio"));
    QCOMPARE(paths(fixture.transport()).size(), 4);
    QCOMPARE(store.connection(), ConnectionState::online);
}

void RefreshTest::mintedCommandIsFollowedWhilePending_data() {
    QTest::addColumn<bool>("minted");
    QTest::addColumn<QString>("listedState");
    QTest::addColumn<bool>("reloads");
    // Rows: a minted command is reloaded while it is not listed yet or is listed as pending, and
    // not once it is redeemed or when nothing was minted.
    QTest::addRow("minted, not listed yet") << true << QString() << true;
    QTest::addRow("minted, listed as pending") << true << QStringLiteral("pending") << true;
    QTest::addRow("minted, used") << true << QStringLiteral("redeemed") << false;
    QTest::addRow("nothing minted") << false << QStringLiteral("pending") << false;
}

void RefreshTest::mintedCommandIsFollowedWhilePending() {
    QFETCH(bool, minted);
    QFETCH(QString, listedState);
    QFETCH(bool, reloads);
    StoreFixture fixture;
    fixture.signIn();
    // The agent is not enrolled and the machine list is empty, so only health and the list are
    // answered.
    fixture.agent->defaultStatus = agentStatus(false);
    fixture.transport().reply(200, healthAnswer(true, true));
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    if (minted) {
        store.setMintedCommand(MintedSetupCommand{QStringLiteral("tok-1"), QStringLiteral("curl ..."),
                                                  QStringLiteral("2025-01-01T00:10:00Z"), QStringLiteral("r1")});
    }
    if (!listedState.isEmpty()) {
        SetupCommandSummary listed;
        // The summary uses the minted id tok-1, so its listed state decides whether the command is
        // still followed.
        listed.id = QStringLiteral("tok-1");
        listed.state = listedState;
        store.setSetupCommands({listed});
    }
    runTask(store.refresh());
    // The reload is the one request after the health check and the machine list.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(reloads ? 3 : 2));
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
}

void RefreshTest::shownPairingIsFollowed_data() {
    QTest::addColumn<bool>("visible");
    QTest::addRow("shown") << true;
    QTest::addRow("hidden") << false;
}

void RefreshTest::shownPairingIsFollowed() {
    QFETCH(bool, visible);
    StoreFixture fixture;
    fixture.signIn();
    // Not enrolled and with an empty machine list, so any request after the first two is the
    // pairing check.
    fixture.agent->defaultStatus = agentStatus(false);
    fixture.transport().reply(200, healthAnswer(true, true));
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    PairingState pairing;
    pairing.visible = visible;
    pairing.link = QStringLiteral("https://app.veltrune.com/pair#code");
    pairing.expiresAt = fixture.clock.now().addSecs(300);
    store.setPairing(pairing);
    runTask(store.refresh());
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
    // A code with minutes left is kept; the pairing's progress is asked for.
    QCOMPARE(fixture.transport().requests().size() > 2, visible);
}

// Two health replies are queued, one for each refresh the loop runs before its third pause is
// cancelled.
void RefreshTest::loopRefreshesEveryFifteenSeconds() {
    StoreFixture fixture;
    fixture.agent->defaultStatus = agentStatus(false);
    fixture.transport().reply(200, healthAnswer(true, true));
    fixture.transport().reply(200, healthAnswer(true, true));
    TestStore& store = fixture.store();
    CancelToken token;
    auto loop = store.runRefreshLoop(token);
    // No refresh of its own before the first pause.
    QVERIFY(fixture.agent->calls().empty());
    // The loop first asks for a 15 second pause. Completing it and settling lets one refresh run,
    // which ends in the next 15 second pause.
    QCOMPARE(fixture.sleep.requested(), std::vector<double>{15.0});
    QVERIFY(fixture.sleep.complete());
    fixture.settle();
    QCOMPARE(fixture.agent->commands().size(), 1);
    QVERIFY(store.lastUpdated());
    QCOMPARE(fixture.sleep.requested(), (std::vector<double>{15.0, 15.0}));
    QVERIFY(fixture.sleep.complete());
    fixture.settle();
    QCOMPARE(fixture.agent->commands().size(), 2);
    // Cancelling the third pause ends the loop, so the awaited task returns.
    QVERIFY(fixture.sleep.cancel());
    runTask(std::move(loop));
}

void RefreshTest::loopEndsOnACancelledSleep() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    CancelToken token;
    auto loop = store.runRefreshLoop(token);
    // The loop is parked in its first pause when the token is cancelled.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(1));
    token.cancel();
    runTask(std::move(loop));
    // No last refresh.
    QVERIFY(fixture.agent->calls().empty());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.lastUpdated());
    // The cancelled pause is no longer waiting.
    QCOMPARE(fixture.sleep.waiting(), std::size_t(0));
}

void RefreshTest::loopCancelledBeforeItStartsDoesNothing() {
    StoreFixture fixture;
    CancelToken token;
    token.cancel();
    // With a token cancelled before the start, the loop ends without asking for any pause or
    // making any agent call.
    runTask(fixture.store().runRefreshLoop(token));
    QVERIFY(fixture.sleep.requested().empty());
    QVERIFY(fixture.agent->calls().empty());
}

QTEST_GUILESS_MAIN(RefreshTest)
#include "tst_Refresh.moc"
