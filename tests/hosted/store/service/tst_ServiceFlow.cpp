/*
 * Tests the store's local service and health features against a fake agent, a fake HTTP transport
 * and, in the last test, a scripted agent home behind loopback servers. The features covered are
 * the service status label, the connection-fix decision, the recovery helper status, the shown
 * version, the hosted telemetry refresh and the restart, start/stop and helper-restart actions.
 * Each test builds its own StoreFixture and seeds the store, the agent answers and the transport
 * replies, then runs a store task and checks the requests, commands, toasts, errors and busy
 * activities. Latches hold one agent command open, so a test can look at the store between an
 * action ending and its follow-up status refresh, or start a second action while the first is
 * still pending.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/AgentJob.h"
#include "hosted/local/ProcessAgentControl.h"
#include "hosted/status/VTStatus.h"
#include "tests/support/Latch.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Passed as the reply delay to the fake transport, so askForHealth stays pending long enough for a
// test to change the store or call again before the answer lands.
constexpr double inFlight = 0.01;

// Sets only installed, loaded and connectivity; every other field keeps its default, so the result
// is not enrolled and has no machine or owner id.
LocalAgentStatus status(bool installed = true, bool loaded = true, const QString& connectivity = QStringLiteral("online")) {
    LocalAgentStatus status;
    status.installed = installed;
    status.loaded = loaded;
    status.connectivity = connectivity;
    return status;
}

// A status of an enrollment that belongs to `owner`.
LocalAgentStatus enrolledFor(const QString& owner, const QString& connectivity) {
    // Starts from an installed, loaded status so that only the enrollment fields differ from a
    // plain status.
    LocalAgentStatus enrolled = status(true, true, connectivity);
    enrolled.enrolled = true;
    enrolled.machineId = QStringLiteral("mac-1");
    enrolled.ownerId = owner;
    return enrolled;
}

// The default id mac-1 matches the telemetry machine id in ops() and the path the telemetry
// refresh is expected to post to.
MachineView machine(const QString& id = QStringLiteral("mac-1")) {
    return MachineView{id, QStringLiteral("Studio"), QStringLiteral("macos"), QStringLiteral("m-rev"),
                       QStringLiteral("online"), std::nullopt};
}

// The telemetry revision t-rev-1 is what askForHealth is expected to send as expectedRevision. The
// presence argument feeds the recovery helper status cases.
MachineOpsView ops(const QString& presence = QStringLiteral("running")) {
    MachineOpsView ops;
    ops.telemetry.machineId = QStringLiteral("mac-1");
    ops.telemetry.machineName = QStringLiteral("Studio");
    ops.telemetry.revision = QStringLiteral("t-rev-1");
    ops.telemetry.powerState = QStringLiteral("awake");
    ops.keepAwake.machineId = QStringLiteral("mac-1");
    ops.keepAwake.revision = QStringLiteral("ka-rev");
    ops.keepAwake.state.kind = QStringLiteral("idle");
    ops.sentinel.machineId = QStringLiteral("mac-1");
    ops.sentinel.revision = QStringLiteral("s-rev");
    ops.sentinel.presence = presence;
    ProviderAuthView provider;
    provider.providerId = QStringLiteral("claude");
    ops.providers.push_back(provider);
    return ops;
}

// A server telemetry answer with revision t-rev-2. It differs from ops()'s t-rev-1, so a test can
// see that the store replaced its telemetry.
JSONValue telemetryAnswer() {
    return JSONValue::object({{QStringLiteral("machineId"), "mac-1"},
                              {QStringLiteral("machineName"), "Studio"},
                              {QStringLiteral("revision"), "t-rev-2"},
                              {QStringLiteral("powerState"), "awake"},
                              {QStringLiteral("lastSeenAt"), "2025-01-01T00:00:05Z"},
                              {QStringLiteral("stale"), false},
                              {QStringLiteral("telemetrySupported"), true}});
}

// Maps the data-row job names to LocalJobState. Any other name, including "unknown", falls through
// to LocalJobState::unknown.
LocalJobState jobNamed(const QString& name) {
    if (name == QLatin1String("running")) {
        return LocalJobState::running;
    }
    if (name == QLatin1String("stopped")) {
        return LocalJobState::stopped;
    }
    if (name == QLatin1String("notInstalled")) {
        return LocalJobState::notInstalled;
    }
    return LocalJobState::unknown;
}

// Renders an error with the same machine wording the store is expected to use, so the result
// compares equal to store.error().
ErrorCopy copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// Canonical lowercase UUID, 8-4-4-4-12 hex digits. Uppercase digits or surrounding braces fail the
// match.
const QRegularExpression lowerCaseUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

// QTest runs the private slots in declaration order, and each _data slot supplies the rows for the
// slot named after it.
class ServiceFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serviceStatus_data();
    void serviceStatus();
    void connectionFix_data();
    void connectionFix();
    void recoveryHelperStatus_data();
    void recoveryHelperStatus();
    void serviceVersion_data();
    void serviceVersion();
    void askForHealthNeedsMachineAndOps();
    void askForHealth();
    void askForHealthWhileOpsGo();
    void askForHealthFailures_data();
    void askForHealthFailures();
    void askForHealthOnceAtATime();
    void restartService();
    void restartStopsWhenStopFails();
    void restartWithStartFailingShowsTheErrorUntilTheRefresh();
    void restartWhileRestartingStillRefreshes();
    void setServiceRunning_data();
    void setServiceRunning();
    void failedToggleThenFailedRefreshShowsTheRefreshError();
    void restartRecoveryHelper();
    void failedHelperRestartStaysShown();
    void helperRestartWhileBusyStillReadsTheJob();
    void differentServiceActionsOverlap();
    void overLoopbackAndTheScriptedAgent();
};

// Installed wins over loaded: an uninstalled but loaded agent still reads as not installed. Having
// no local status at all gives the unknown value.
void ServiceFlowTest::serviceStatus_data() {
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("expected");
    QTest::addRow("no status") << false << false << false << "unknown";
    QTest::addRow("not installed") << true << false << false << "Not installed";
    QTest::addRow("not installed but loaded") << true << false << true << "Not installed";
    QTest::addRow("installed and loaded") << true << true << true << "Running";
    QTest::addRow("installed, not loaded") << true << true << false << "Stopped";
}

void ServiceFlowTest::serviceStatus() {
    QFETCH(bool, hasLocal);
    QFETCH(bool, installed);
    QFETCH(bool, loaded);
    QFETCH(QString, expected);
    // Each row gets a fresh fixture, so no store state carries over between rows.
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (hasLocal) {
        store.setLocal(status(installed, loaded));
    }
    // The expected label chooses the role and symbol: Not installed is neutral with minus.circle,
    // Running is success with circle.fill, and the remaining case, Stopped, is warning with
    // stop.circle.
    if (expected == QLatin1String("unknown")) {
        QCOMPARE(store.serviceStatus(), VTStatusValue::unknown());
    } else if (expected == QLatin1String("Not installed")) {
        QCOMPARE(store.serviceStatus(), VTStatusValue(expected, VTRole::neutral, QStringLiteral("minus.circle")));
    } else if (expected == QLatin1String("Running")) {
        QCOMPARE(store.serviceStatus(), VTStatusValue(expected, VTRole::success, QStringLiteral("circle.fill")));
    } else {
        QCOMPARE(store.serviceStatus(), VTStatusValue(expected, VTRole::warning, QStringLiteral("stop.circle")));
    }
}

// A fix is wanted only when the status is enrolled for the signed-in owner (user-1 in these rows)
// and connectivity is credential_unavailable or credential_rejected. Every other row, including
// another user's enrollment, no enrollment or another code such as credential_expired, expects the
// waiting text.
void ServiceFlowTest::connectionFix_data() {
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("connectivity");
    QTest::addColumn<bool>("fix");
    QTest::addColumn<QString>("reason");
    const QString waiting = QStringLiteral("Waiting for this Mac to report in.");
    QTest::addRow("no status") << false << "" << "" << false << waiting;
    QTest::addRow("enrolled, online") << true << "user-1" << "online" << false << waiting;
    QTest::addRow("enrolled, credential unavailable")
        << true << "user-1" << "credential_unavailable" << true << QStringLiteral("Repair this Mac's connection first.");
    QTest::addRow("enrolled, credential rejected")
        << true << "user-1" << "credential_rejected" << true << QStringLiteral("Share this Mac again first.");
    QTest::addRow("another user's, credential rejected") << true << "user-2" << "credential_rejected" << false << waiting;
    QTest::addRow("another user's, credential unavailable")
        << true << "user-2" << "credential_unavailable" << false << waiting;
    QTest::addRow("not enrolled, credential rejected") << true << "" << "credential_rejected" << false << waiting;
    QTest::addRow("enrolled, another code") << true << "user-1" << "credential_expired" << false << waiting;
}

void ServiceFlowTest::connectionFix() {
    QFETCH(bool, hasLocal);
    QFETCH(QString, owner);
    QFETCH(QString, connectivity);
    QFETCH(bool, fix);
    QFETCH(QString, reason);
    StoreFixture fixture;
    // Signing in gives the store an account to compare the status's ownerId against.
    fixture.signIn();
    TestStore& store = fixture.store();
    if (hasLocal) {
        // An empty owner in the row selects a status that is not enrolled.
        store.setLocal(owner.isEmpty() ? status(true, true, connectivity) : enrolledFor(owner, connectivity));
    }
    QCOMPARE(store.needsConnectionFix(), fix);
    QCOMPARE(store.notReportedInReason(), reason);
}

// Whenever ops exist and their presence is not "unknown", the hosted presence wins, even a value
// the rows don't name such as sleeping, and even when the local job disagrees. An unknown presence
// or missing ops falls back to the local job state.
void ServiceFlowTest::recoveryHelperStatus_data() {
    QTest::addColumn<bool>("hasOps");
    QTest::addColumn<QString>("presence");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("expected");
    QTest::addRow("hosted: running") << true << "running" << "stopped" << "hosted";
    QTest::addRow("hosted: stopped") << true << "stopped" << "running" << "hosted";
    QTest::addRow("hosted: a new presence") << true << "sleeping" << "running" << "hosted";
    QTest::addRow("hosted unknown, job running") << true << "unknown" << "running" << "job";
    QTest::addRow("no ops, job stopped") << false << "" << "stopped" << "job";
    QTest::addRow("no ops, not installed") << false << "" << "notInstalled" << "job";
    QTest::addRow("no ops, job unknown") << false << "" << "unknown" << "job";
}

void ServiceFlowTest::recoveryHelperStatus() {
    QFETCH(bool, hasOps);
    QFETCH(QString, presence);
    QFETCH(QString, job);
    QFETCH(QString, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (hasOps) {
        store.setOps(ops(presence));
    }
    // The job is set in every row, so the fallback always has a value, including in rows where the
    // hosted presence is expected to win.
    store.setHelperJob(jobNamed(job));
    if (expected == QLatin1String("hosted")) {
        QCOMPARE(store.recoveryHelperStatus(), VTStatus::recoveryHelper(presence));
    } else {
        QCOMPARE(store.recoveryHelperStatus(), VTStatus::job(jobNamed(job)));
    }
    if (presence == QLatin1String("unknown")) {
        // The local fallback's own symbol, not the hosted form.
        QCOMPARE(store.recoveryHelperStatus(), VTStatusValue(QStringLiteral("Running"), VTRole::success,
                                                             QStringLiteral("circle.fill")));
    }
}

// Only the exact lowercase "unknown" is treated as no version. The check is case-sensitive, so
// "Unknown" is shown as a version.
void ServiceFlowTest::serviceVersion_data() {
    QTest::addColumn<bool>("hasHealth");
    QTest::addColumn<std::optional<QString>>("version");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::addRow("no health") << false << std::optional<QString>() << std::optional<QString>();
    QTest::addRow("no version") << true << std::optional<QString>() << std::optional<QString>();
    QTest::addRow("a version") << true << std::optional(QStringLiteral("2.3.1")) << std::optional(QStringLiteral("2.3.1"));
    QTest::addRow("unknown") << true << std::optional(QStringLiteral("unknown")) << std::optional<QString>();
    QTest::addRow("Unknown is a version") << true << std::optional(QStringLiteral("Unknown"))
                                          << std::optional(QStringLiteral("Unknown"));
}

void ServiceFlowTest::serviceVersion() {
    QFETCH(bool, hasHealth);
    QFETCH(std::optional<QString>, version);
    QFETCH(std::optional<QString>, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (hasHealth) {
        // Only the version field varies between rows; the other health fields stay fixed.
        store.setAgentHealth(LocalAgentHealth{true, LocalAgentHealth::agentService(), version, std::nullopt, std::nullopt});
    }
    QCOMPARE(store.serviceVersion(), expected);
}

// Calls askForHealth three times: with neither machine nor ops, with the machine only, and with
// ops only. None of the calls may send a request, each must add one announcement, and lastUpdated
// must stay unset.
void ServiceFlowTest::askForHealthNeedsMachineAndOps() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // Snapshot of the announcement count before the calls, so the check below counts exactly the
    // three refused calls.
    const auto before = store.announcements();
    runTask(store.askForHealth());
    store.setMachine(machine());
    runTask(store.askForHealth());
    store.setMachine(std::nullopt);
    store.setOps(ops());
    runTask(store.askForHealth());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.announcements(), before + 3);
    QVERIFY(!store.lastUpdated());
}

// Covers a successful telemetry refresh: the request's shape, the merge of the answer into ops,
// the timestamp, and the clearing of old errors.
void ServiceFlowTest::askForHealth() {
    StoreFixture fixture;
    fixture.signIn();
    // The .125 fraction is expected to surface as 125 ms in lastUpdated, which shows that the
    // timestamp keeps milliseconds.
    fixture.clock.advance(42.125);
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setOps(ops());
    // A stale health error is seeded so the test can show that a successful refresh clears it.
    store.setErrors({{StoreArea::health, ErrorCopy{QStringLiteral("old"), {}, ErrorCopy::Fix::none, {}, false}}});
    fixture.transport().reply(200, telemetryAnswer().data());

    runTask(store.askForHealth());

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/machines/mac-1/telemetry/refresh"));
    QVERIFY(!request.url.hasQuery());
    // The refresh is expected to carry a 60-second request timeout.
    QCOMPARE(request.timeoutInterval, 60.0);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(lowerCaseUuid.match(QString::fromLatin1(request.headers.value("Idempotency-Key").value_or(""))).hasMatch());
    // The body carries only expectedRevision, taken from the current telemetry revision t-rev-1 in
    // ops().
    QCOMPARE(request.body, std::optional(JSONValue::object({{QStringLiteral("expectedRevision"), "t-rev-1"}}).data()));

    // Only telemetry is replaced by the decoded answer; keepAwake, sentinel and providers must
    // stay as ops() built them.
    MachineOpsView expected = ops();
    expected.telemetry = HostedAPI::decode<MachineTelemetryView>(telemetryAnswer().data());
    QCOMPARE(store.ops(), std::optional(expected));
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
    QCOMPARE(store.lastUpdated()->time().msec(), 125);
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

// Ops are cleared while the refresh is still pending. The late answer must not recreate ops, yet
// lastUpdated is still stamped with the clock time after the 3.5 advance.
void ServiceFlowTest::askForHealthWhileOpsGo() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setOps(ops());
    fixture.transport().reply(200, telemetryAnswer().data(), {}, inFlight);
    auto running = store.askForHealth();
    store.setOps(std::nullopt);
    fixture.clock.advance(3.5);
    runTask(std::move(running));
    QVERIFY(!store.ops());
    QCOMPARE(store.lastUpdated(), std::optional(fixture.clock.now()));
}

// Three failure kinds: 503 with an empty body, 403 with a problem code, and a 200 whose body lacks
// the fields telemetry needs to decode.
void ServiceFlowTest::askForHealthFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("server error") << 503 << QByteArray();
    QTest::addRow("refused") << 403 << JSONValue::object({{QStringLiteral("code"), "forbidden"}}).data();
    QTest::addRow("undecodable") << 200 << QByteArray("{\"revision\":\"t\"}");
}

void ServiceFlowTest::askForHealthFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setOps(ops());
    fixture.transport().reply(status, body);

    runTask(store.askForHealth());

    // A 200 can only fail here by not decoding, so it maps to invalidResponse; the other statuses
    // map to the problem parsed from the body and status.
    const HostedError expected =
        status == 200 ? HostedError::invalidResponse() : HostedError::problem(HostedAPI::problem(body, status));
    QCOMPARE(store.error(StoreArea::health), std::optional(copyOf(expected)));
    // On failure ops stay as seeded, lastUpdated stays unset, and the error goes under the health
    // area only, never the service area.
    QCOMPARE(store.ops(), std::optional(ops()));
    QVERIFY(!store.lastUpdated());
    QVERIFY(!store.error(StoreArea::service));
    QVERIFY(store.activities().isEmpty());
}

// A second askForHealth while the telemetry activity is busy must return without sending a
// request; after the first finishes, no activity remains.
void ServiceFlowTest::askForHealthOnceAtATime() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setOps(ops());
    fixture.transport().reply(200, telemetryAnswer().data(), {}, inFlight);
    auto first = store.askForHealth();
    QVERIFY(store.isBusy(StoreActivity::telemetry));
    runTask(store.askForHealth());
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    runTask(std::move(first));
    QVERIFY(store.activities().isEmpty());
}

// A restart runs stop, then start, then a status refresh. The refresh is held at "status" so the
// test can check what the action alone leaves behind.
void ServiceFlowTest::restartService() {
    StoreFixture fixture;
    const LocalAgentStatus started = status(true, true, QStringLiteral("connecting"));
    const LocalAgentStatus reported = status(true, true, QStringLiteral("online"));
    fixture.agent->answer(QStringLiteral("stop"), status(true, false));
    fixture.agent->answer(QStringLiteral("start"), started);
    Latch refreshing;
    fixture.agent->holdUntil(QStringLiteral("status"), refreshing);
    fixture.agent->answer(QStringLiteral("status"), reported);
    // Health with version 2.0.0 is expected to appear only after the refresh, which shows that the
    // refresh also reads agent health.
    fixture.agent->healthAnswer = LocalAgentHealth{true, LocalAgentHealth::agentService(), QStringLiteral("2.0.0"), 7, {}};
    // The sentinel job state is expected to be read into helperJob during the refresh.
    fixture.agent->jobs[AgentJob::sentinel] = LocalJobState::running;
    TestStore& store = fixture.store();
    // A stale service error is seeded so the test can show that a successful restart clears it.
    store.setErrors({{StoreArea::service, ErrorCopy{QStringLiteral("old"), {}, ErrorCopy::Fix::none, {}, false}}});

    auto running = store.restartService();
    fixture.settle();
    // The action is over; its follow-up refresh waits at "status".
    QVERIFY(!store.isBusy(StoreActivity::restartService));
    // The store shows start's answer (connecting), not stop's.
    QCOMPARE(store.local(), std::optional(started));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Veltrune service restarted"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("arrow.clockwise"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QVERIFY(!store.error(StoreArea::service));

    refreshing.open();
    runTask(std::move(running));
    // Exactly these three commands are expected, each with no arguments and no input.
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("stop"), QStringLiteral("start"), QStringLiteral("status")}));
    for (const FakeAgentControl::Call& call : fixture.agent->calls()) {
        QVERIFY(call.arguments.isEmpty());
        QVERIFY(!call.input);
    }
    // Once the refresh completes, its online status replaces start's connecting status.
    QCOMPARE(store.local(), std::optional(reported));
    QCOMPARE(store.serviceVersion(), std::optional(QStringLiteral("2.0.0")));
    QCOMPARE(store.helperJob(), LocalJobState::running);
}

// A failed stop must skip start, show no toast and still run the status refresh. Since the refresh
// succeeds, its status is shown and no service error remains.
void ServiceFlowTest::restartStopsWhenStopFails() {
    StoreFixture fixture;
    fixture.agent->fail(QStringLiteral("stop"), HostedError::agent(QStringLiteral("systemd said no")));
    fixture.agent->defaultStatus = status(true, true);
    TestStore& store = fixture.store();
    runTask(store.restartService());
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("stop"), QStringLiteral("status")}));
    QVERIFY(!store.toast());
    // The refresh answered, so the page shows the status and no error.
    QVERIFY(!store.error(StoreArea::service));
    QCOMPARE(store.local(), std::optional(status(true, true)));
}

// A failed start shows its error until the follow-up refresh succeeds. The text after the
// message's line break is expected as the error body.
void ServiceFlowTest::restartWithStartFailingShowsTheErrorUntilTheRefresh() {
    StoreFixture fixture;
    const HostedError refused = HostedError::agent(QStringLiteral("could not start\nport in use"));
    fixture.agent->answer(QStringLiteral("stop"), status(true, false));
    fixture.agent->fail(QStringLiteral("start"), refused);
    Latch refreshing;
    fixture.agent->holdUntil(QStringLiteral("status"), refreshing);
    fixture.agent->answer(QStringLiteral("status"), status(true, false));
    TestStore& store = fixture.store();
    const LocalAgentStatus before = status(true, true);
    // Preset status; the stop's answer must not replace it when the restart as a whole fails.
    store.setLocal(before);

    auto running = store.restartService();
    fixture.settle();
    QVERIFY(!store.toast());
    QCOMPARE(store.error(StoreArea::service), std::optional(copyOf(refused)));
    QCOMPARE(store.error(StoreArea::service)->body, std::optional(QStringLiteral("port in use")));
    // The stop's answer is not kept.
    QCOMPARE(store.local(), std::optional(before));

    refreshing.open();
    runTask(std::move(running));
    // The successful refresh clears the start error and shows Stopped from its
    // installed-but-not-loaded answer.
    QVERIFY(!store.error(StoreArea::service));
    QCOMPARE(store.serviceStatus().label(), QStringLiteral("Stopped"));
}

// The first restart is held at stop. A second restart during it must not issue stop or start, but
// it still runs a status refresh, giving stop then status. The first restart then resumes with
// start and its own status.
void ServiceFlowTest::restartWhileRestartingStillRefreshes() {
    StoreFixture fixture;
    Latch stopping;
    fixture.agent->holdUntil(QStringLiteral("stop"), stopping);
    fixture.agent->answer(QStringLiteral("stop"), status(true, false));
    fixture.agent->answer(QStringLiteral("start"), status(true, true));
    fixture.agent->defaultStatus = status(true, true);
    TestStore& store = fixture.store();

    auto first = store.restartService();
    runTask(store.restartService());
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("stop"), QStringLiteral("status")}));
    QVERIFY(store.isBusy(StoreActivity::restartService));

    stopping.open();
    runTask(std::move(first));
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("stop"), QStringLiteral("status"),
                                                     QStringLiteral("start"), QStringLiteral("status")}));
    QVERIFY(store.activities().isEmpty());
}

// Starting gives a success toast; stopping gives an info toast, since the success flag is false in
// that row.
void ServiceFlowTest::setServiceRunning_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("success");
    QTest::addRow("start") << true << "start" << "Veltrune service started" << "play.circle" << true;
    QTest::addRow("stop") << false << "stop" << "Veltrune service stopped" << "stop.circle" << false;
}

void ServiceFlowTest::setServiceRunning() {
    QFETCH(bool, running);
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    QFETCH(bool, success);
    StoreFixture fixture;
    // The answered status is loaded exactly when the service is being started.
    const LocalAgentStatus answered = status(true, running);
    fixture.agent->answer(command, answered);
    Latch refreshing;
    fixture.agent->holdUntil(QStringLiteral("status"), refreshing);
    fixture.agent->answer(QStringLiteral("status"), answered);
    TestStore& store = fixture.store();

    auto task = store.setServiceRunning(running);
    fixture.settle();
    // The command's answer is shown, and the toggle activity has ended, while the refresh is still
    // held.
    QCOMPARE(store.local(), std::optional(answered));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, text);
    QCOMPARE(store.toast()->symbol, symbol);
    QCOMPARE(store.toast()->role, success ? VTRole::success : VTRole::info);
    QVERIFY(!store.isBusy(StoreActivity::toggleService));

    refreshing.open();
    runTask(std::move(task));
    QCOMPARE(fixture.agent->commands(), (QStringList{command, QStringLiteral("status")}));
    QVERIFY(fixture.agent->calls().front().arguments.isEmpty());
    QVERIFY(!fixture.agent->calls().front().input);
}

// Start fails with agentMissing, whose code is agent_missing. The held refresh then fails too, and
// its error replaces the start error. Local stays empty because no command ever answered with a
// status.
void ServiceFlowTest::failedToggleThenFailedRefreshShowsTheRefreshError() {
    StoreFixture fixture;
    fixture.agent->fail(QStringLiteral("start"), HostedError::agentMissing());
    const HostedError statusFailure = HostedError::agent(QStringLiteral("status is broken"));
    Latch refreshing;
    fixture.agent->holdUntil(QStringLiteral("status"), refreshing);
    fixture.agent->fail(QStringLiteral("status"), statusFailure);
    TestStore& store = fixture.store();

    auto task = store.setServiceRunning(true);
    fixture.settle();
    QCOMPARE(store.error(StoreArea::service), std::optional(copyOf(HostedError::agentMissing())));
    QCOMPARE(store.error(StoreArea::service)->code, std::optional(QStringLiteral("agent_missing")));
    refreshing.open();
    runTask(std::move(task));
    QCOMPARE(store.error(StoreArea::service), std::optional(copyOf(statusFailure)));
    QVERIFY(!store.toast());
    QVERIFY(!store.local());
}

// The helper restart goes through the job restart, not through agent commands, so calls() stays
// empty. It restarts the sentinel job's label, re-reads the job state, shows a toast and clears
// the seeded service error.
void ServiceFlowTest::restartRecoveryHelper() {
    StoreFixture fixture;
    fixture.agent->jobs[AgentJob::sentinel] = LocalJobState::running;
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::service, ErrorCopy{QStringLiteral("old"), {}, ErrorCopy::Fix::none, {}, false}}});
    runTask(store.restartRecoveryHelper());
    QCOMPARE(fixture.agent->restarts(), std::vector<QString>{QStringLiteral("com.veltrune.sentinel")});
    QVERIFY(fixture.agent->calls().empty());
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Recovery helper restarted"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("lifepreserver"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QCOMPARE(store.helperJob(), LocalJobState::running);
    QVERIFY(!store.error(StoreArea::service));
    QVERIFY(store.activities().isEmpty());
}

// A failed helper restart shows its error with no toast, and helperJob still reflects the job
// state read afterwards (stopped).
void ServiceFlowTest::failedHelperRestartStaysShown() {
    StoreFixture fixture;
    const HostedError refused = HostedError::agent(QStringLiteral("macOS didn't restart com.veltrune.sentinel."));
    fixture.agent->restartFailure = std::make_exception_ptr(refused);
    fixture.agent->jobs[AgentJob::sentinel] = LocalJobState::stopped;
    TestStore& store = fixture.store();
    runTask(store.restartRecoveryHelper());
    QVERIFY(!store.toast());
    QCOMPARE(store.error(StoreArea::service), std::optional(copyOf(refused)));
    QCOMPARE(store.helperJob(), LocalJobState::stopped);
}

// With restartHelper already marked busy, a further call must not restart anything and must leave
// the shown error and the activity set as they were, but it still reads the job state.
void ServiceFlowTest::helperRestartWhileBusyStillReadsTheJob() {
    StoreFixture fixture;
    fixture.agent->jobs[AgentJob::sentinel] = LocalJobState::notInstalled;
    TestStore& store = fixture.store();
    const ErrorCopy shown{QStringLiteral("shown"), {}, ErrorCopy::Fix::none, {}, false};
    store.setErrors({{StoreArea::service, shown}});
    store.setActivities({StoreActivity::restartHelper});
    runTask(store.restartRecoveryHelper());
    QVERIFY(fixture.agent->restarts().empty());
    QCOMPARE(store.helperJob(), LocalJobState::notInstalled);
    QCOMPARE(store.error(StoreArea::service), std::optional(shown));
    QCOMPARE(store.activities(), QSet<StoreActivity>{StoreActivity::restartHelper});
}

// The toggle is held at stop. Meanwhile a helper restart and a service restart both complete,
// because they use different activities; the service restart issues its own stop, giving two in
// total. The toggle stays busy until released.
void ServiceFlowTest::differentServiceActionsOverlap() {
    StoreFixture fixture;
    Latch stopping;
    fixture.agent->holdUntil(QStringLiteral("stop"), stopping);
    fixture.agent->defaultStatus = status(true, true);
    fixture.agent->jobs[AgentJob::sentinel] = LocalJobState::running;
    TestStore& store = fixture.store();

    auto stop = store.setServiceRunning(false);
    QVERIFY(store.isBusy(StoreActivity::toggleService));
    runTask(store.restartRecoveryHelper());
    QCOMPARE(fixture.agent->restarts().size(), std::size_t(1));
    QCOMPARE(store.toast()->text, QStringLiteral("Recovery helper restarted"));
    runTask(store.restartService());
    QVERIFY(store.isBusy(StoreActivity::toggleService));
    stopping.open();
    runTask(std::move(stop));
    QCOMPARE(fixture.agent->commands().count(QStringLiteral("stop")), 2);
    QVERIFY(store.activities().isEmpty());
}

// Runs the same actions through the real agent control against a scripted agent home and
// systemctl. Hosted requests go through a loopback server, so process, parsing and network paths
// are all exercised.
void ServiceFlowTest::overLoopbackAndTheScriptedAgent() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    home.writeUnitFile(AgentJob::sentinel);
    // A systemctl show answer reporting active and loaded, which the test expects to read as a
    // running helper job.
    home.answerSystemctl(QStringLiteral("show"), {0, "ActiveState=active\nLoadState=loaded\n", {}});
    const QByteArray stopped = JSONValue::object({{QStringLiteral("installed"), true},
                                                  {QStringLiteral("loaded"), false},
                                                  {QStringLiteral("enrolled"), false},
                                                  {QStringLiteral("connectivity"), "offline"},
                                                  {QStringLiteral("browseAll"), false},
                                                  {QStringLiteral("scopes"), JSONValue::Array{}}})
                                   .data();
    // Only the last line is the status.
    home.answer(QStringLiteral("stop"), {0, QByteArray("stopping\n") + stopped + "\n", {}});
    // The agent's health endpoint answers as something else: no health.
    LoopbackHTTPServer healthServer;
    healthServer.answer("/api/health/", 200, "{\"ok\":true,\"service\":\"other\"}");
    LoopbackHTTPServer server;
    // The fixture is bound to the loopback server, so hosted requests travel over real HTTP rather
    // than the fake transport.
    StoreFixture fixture(server);
    // The real agent control is pointed at the health server's port, so its health check reaches
    // that server.
    fixture.realAgent = home.control(healthServer.url(QStringLiteral("/")).port());
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setOps(ops());
    server.answer("/v1/machines/mac-1/telemetry/refresh", 200, telemetryAnswer().data(),
                  {{"Content-Type", "application/json"}});

    // A 60-second budget, since these tasks spawn real processes.
    runTask(store.restartService(), std::chrono::seconds(60));
    QCOMPARE(store.toast()->text, QStringLiteral("Veltrune service restarted"));
    QVERIFY(!store.error(StoreArea::service));
    QCOMPARE(store.serviceStatus().label(), QStringLiteral("Running"));
    QVERIFY(!store.agentHealth());
    QCOMPARE(store.helperJob(), LocalJobState::running);

    runTask(store.setServiceRunning(false), std::chrono::seconds(60));
    QCOMPARE(store.toast()->text, QStringLiteral("Veltrune service stopped"));

    runTask(store.restartRecoveryHelper(), std::chrono::seconds(60));
    QCOMPARE(store.toast()->text, QStringLiteral("Recovery helper restarted"));
    QVERIFY(!store.error(StoreArea::service));
    QCOMPARE(store.helperJob(), LocalJobState::running);

    // Restart gives stop, start, status and the stop toggle gives stop, status. The helper restart
    // adds no agent command, only a systemctl call, and no call may send input.
    QStringList commands;
    for (const ScriptedAgentHome::Call& call : home.agentCalls()) {
        commands << call.arguments.join(QLatin1Char(' '));
        QVERIFY(call.input.isEmpty());
    }
    QCOMPARE(commands, (QStringList{QStringLiteral("stop"), QStringLiteral("start"), QStringLiteral("status"),
                                    QStringLiteral("stop"), QStringLiteral("status")}));
    // True if any systemctl call names both the sentinel service unit and restart.
    bool restarted = false;
    for (const ScriptedAgentHome::Call& call : home.systemctlCalls()) {
        restarted = restarted || (call.arguments.contains(QStringLiteral("com.veltrune.sentinel.service")) &&
                                  call.arguments.contains(QStringLiteral("restart")));
    }
    QVERIFY(restarted);

    // A telemetry refresh over loopback. The server received only this request, since the earlier
    // actions sent nothing to it.
    runTask(store.askForHealth());
    QCOMPARE(store.ops()->telemetry.revision, QStringLiteral("t-rev-2"));
    QCOMPARE(server.received().size(), std::size_t(1));
    const LoopbackHTTPServer::Request& request = server.received().front();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/v1/machines/mac-1/telemetry/refresh"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
    QVERIFY(lowerCaseUuid.match(QString::fromLatin1(request.header("Idempotency-Key"))).hasMatch());
    // The body is compared byte for byte, so the JSON is expected to be compact, with no
    // whitespace.
    QCOMPARE(request.body, QByteArray("{\"expectedRevision\":\"t-rev-1\"}"));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(ServiceFlowTest)
#include "tst_ServiceFlow.moc"
