/*
 * Tests the store's update flow: checking the release channel, turning the answer into a release
 * state, and installing either by opening a download link or, on builds that ship self-update, by
 * posting a self_update command to this machine's helper. Each test builds a StoreFixture and
 * seeds the release channel, transport or loopback server with an answer or a failure. It then
 * runs checkForUpdates or installUpdate through runTask and compares the release state, the
 * errors, the toast, the activities, and the requests or links the fixture recorded. The helpers
 * in the anonymous namespace build the release, machine and ops values that the expected paths and
 * request body are written against, so changing a helper means changing those expectations too.
 */
#include "hosted/client/HostedError.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Passed as the fourth argument of the transport reply in selfUpdateOnceAtATime, so the first
// install is still waiting for its answer when the second install is tried.
constexpr double inFlight = 0.01;

// A store of a build that ships the recovery helper's self-update.
class SelfUpdateStore : public TestStore {
public:
    // Moves the environment into the base class. The using-declaration below redeclares the base's
    // setAgentSelfUpdate as public, so the tests can switch self-update on and off.
    explicit SelfUpdateStore(Environment environment) : TestStore(std::move(environment)) {}
    using SetupStore::setAgentSelfUpdate;
};

ReleaseInfo offeredRelease(const QString& version = QStringLiteral("2.0.0"),
                    std::optional<QUrl> installer = QUrl(QStringLiteral("https://veltrune.com/downloads/Veltrune-2.0.0.pkg")),
                    const QUrl& page = QUrl(QStringLiteral("https://veltrune.com/releases/2.0.0"))) {
    // ReleaseInfo takes the page before the installer, which is the reverse of this function's
    // parameter order.
    return ReleaseInfo{version, page, std::move(installer)};
}

// The id "mac-1" appears in the expected command path, and the name "Studio" appears in the
// expected request reason. The availability string is what updateInstallsItself checks for
// "online".
MachineView machine(const QString& availability = QStringLiteral("online")) {
    return MachineView{QStringLiteral("mac-1"), QStringLiteral("Studio"), QStringLiteral("macos"),
                       QStringLiteral("m-rev"), availability, std::nullopt};
}

// The sentinel revision "s-rev" becomes expectedRevision in the self-update body. Leaving
// "self_update" out of the commands is how a test makes the helper unable to update itself.
MachineOpsView ops(std::vector<QString> commands = {QStringLiteral("restart"), QStringLiteral("self_update")}) {
    MachineOpsView ops;
    ops.telemetry.revision = QStringLiteral("t-rev");
    ops.keepAwake.revision = QStringLiteral("ka-rev");
    ops.sentinel.machineId = QStringLiteral("mac-1");
    ops.sentinel.revision = QStringLiteral("s-rev");
    ops.sentinel.presence = QStringLiteral("running");
    ops.sentinel.supportedCommands = std::move(commands);
    return ops;
}

// The store keeps errors as copies rendered for "this Mac", so expected values are rendered the
// same way before they are compared.
ErrorCopy copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// Maps data-row names to errors. Any name not listed here, such as the "invalid" row, falls
// through to invalidResponse.
HostedError errorNamed(const QString& name) {
    if (name == QLatin1String("offline")) {
        return HostedError::offline();
    }
    if (name == QLatin1String("unreachable")) {
        return HostedError::unreachable();
    }
    if (name == QLatin1String("server error")) {
        return HostedError::problem(HostedProblem::withCode(503, QStringLiteral("server_error")));
    }
    if (name == QLatin1String("signed out")) {
        return HostedError::signedOut();
    }
    if (name == QLatin1String("cancelled")) {
        return HostedError::cancelled();
    }
    return HostedError::invalidResponse();
}

// A self-updating store, signed in, with this Mac online and a release on offer.
std::unique_ptr<SelfUpdateStore> selfUpdating(StoreFixture& fixture) {
    // The self-update switch is set before the user, machine, ops and offer, which are the other
    // inputs updateInstallsItself and installUpdate need.
    auto store = std::make_unique<SelfUpdateStore>(fixture.environment());
    store->setAgentSelfUpdate(true);
    // Adopting the session is what makes requests carry the "Bearer access-token" header that the
    // self-update tests check.
    fixture.api->adopt(StoreFixture::session());
    store->setUser(StoreFixture::defaultUser());
    store->setMachine(machine());
    store->setOps(ops());
    store->setRelease(ReleaseState::available(offeredRelease()));
    return store;
}

// A lowercase UUID: groups of 8, 4, 4, 4 and 12 hex digits, with uppercase letters rejected.
const QRegularExpression lowerCaseUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// The exact bytes the self-update request must carry: the helper revision from ops(), the command
// kind, a reason naming the machine, and the offered version. Key order and spacing are part of
// the match.
const QByteArray selfUpdateBody =
    "{\"expectedRevision\":\"s-rev\",\"operation\":{\"kind\":\"self_update\","
    "\"reason\":\"Requested from Veltrune on Studio\",\"targetVersion\":\"2.0.0\"}}";

} // namespace

class UpdatesFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void checkingWhileTheChannelAnswers();
    void missingManifestCountsAsUpToDate();
    void checkFailures_data();
    void checkFailures();
    void installDoesNothingUnlessAvailable_data();
    void installDoesNothingUnlessAvailable();
    void installOpensTheLink_data();
    void installOpensTheLink();
    void unsafeLinksAreNotOpened_data();
    void unsafeLinksAreNotOpened();
    void updateInstallsItself_data();
    void updateInstallsItself();
    void selfUpdateRequest();
    void selfUpdateFailureKeepsTheOffer();
    void selfUpdateOnceAtATime();
    void selfUpdateOverLoopback();
};

// Expected outcomes: only a strictly newer channel version is offered. "1.4" equals "1.4.0", a
// leading "v" is ignored, a pre-release of the same version is not newer, an unreadable channel
// version is never offered, and an unreadable own version makes any readable channel version
// newer.
void UpdatesFlowTest::check_data() {
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("available");
    QTest::addRow("same") << "1.4.0" << "1.4.0" << false;
    QTest::addRow("patch newer") << "1.4.0" << "1.4.1" << true;
    QTest::addRow("minor newer, shorter") << "1.4.0" << "1.5" << true;
    QTest::addRow("older") << "1.4.0" << "1.3.9" << false;
    QTest::addRow("same, written shorter") << "1.4.0" << "1.4" << false;
    QTest::addRow("leading v") << "1.4.0" << "v1.4.1" << true;
    QTest::addRow("pre-release of the same") << "1.4.0" << "1.4.0-beta.2" << false;
    QTest::addRow("unreadable channel version") << "1.4.0" << "next" << false;
    QTest::addRow("unreadable own version") << "dev" << "0.0.1" << true;
}

void UpdatesFlowTest::check() {
    QFETCH(QString, appVersion);
    QFETCH(QString, channel);
    QFETCH(bool, available);
    StoreFixture fixture;
    fixture.appVersion = appVersion;
    // Advancing by 12.345 gives the up-to-date timestamp a nonzero millisecond part. The msec
    // check below then shows that 345 ms are kept rather than cut off at whole seconds.
    fixture.clock.advance(12.345);
    const ReleaseInfo info = offeredRelease(channel);
    fixture.releases->answer(info);
    TestStore& store = fixture.store();

    runTask(store.checkForUpdates());

    if (available) {
        QCOMPARE(store.release(), ReleaseState::available(info));
    } else {
        QCOMPARE(store.release(), ReleaseState::upToDate(fixture.clock.now()));
        QCOMPARE(store.release().as<ReleaseState::UpToDate>()->checkedAt.time().msec(), 345);
    }
    // Exactly one channel query per check. A successful check also leaves no activity, error or
    // toast behind.
    QCOMPARE(fixture.releases->checks(), 1);
    QVERIFY(store.activities().isEmpty());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(!store.toast());
}

void UpdatesFlowTest::checkingWhileTheChannelAnswers() {
    StoreFixture fixture;
    Latch answering;
    // The channel's answer stays pending until the latch is opened, so the first check is still
    // running while the second one is made.
    fixture.releases->holdUntil(answering);
    // 1.0.0 is expected to be no newer than the fixture's own version, so this check ends up to
    // date.
    fixture.releases->answer(offeredRelease(QStringLiteral("1.0.0")));
    TestStore& store = fixture.store();
    // A new check starts from any state.
    store.setRelease(ReleaseState::downloading(offeredRelease()));

    auto running = store.checkForUpdates();
    // The state changes to checking and the activity becomes busy as soon as the task is created,
    // before the channel has answered.
    QCOMPARE(store.release(), ReleaseState::checking());
    QVERIFY(store.isBusy(StoreActivity::checkUpdate));
    // A second check while one is in flight finishes without asking the channel again, which the
    // count of 1 below confirms.
    runTask(store.checkForUpdates());
    QCOMPARE(fixture.releases->checks(), 1);

    // Advancing the clock before the answer arrives shows that the up-to-date time is taken when
    // the check completes, not when it starts.
    fixture.clock.advance(0.001);
    answering.open();
    runTask(std::move(running));
    QCOMPARE(store.release(), ReleaseState::upToDate(fixture.clock.now()));
    QVERIFY(!store.isBusy(StoreActivity::checkUpdate));
}

void UpdatesFlowTest::missingManifestCountsAsUpToDate() {
    StoreFixture fixture;
    fixture.clock.advance(0.999);
    // A 404 with the code update_unavailable is treated as "no release published", not as a
    // failure.
    fixture.releases->fail(HostedError::problem(HostedProblem::withCode(404, QStringLiteral("update_unavailable"))));
    TestStore& store = fixture.store();
    runTask(store.checkForUpdates());
    QCOMPARE(store.release(), ReleaseState::upToDate(fixture.clock.now()));
    QVERIFY(store.errors().isEmpty());
    // The connection stays unknown, so this answer is not taken as proof that the service is
    // reachable.
    QCOMPARE(store.connection(), ConnectionState::unknown);
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

// The "invalid" row reaches invalidResponse through the fall-through in errorNamed.
void UpdatesFlowTest::checkFailures_data() {
    QTest::addColumn<QString>("error");
    QTest::addRow("offline") << "offline";
    QTest::addRow("unreachable") << "unreachable";
    QTest::addRow("server error") << "server error";
    QTest::addRow("unreadable manifest") << "invalid";
    QTest::addRow("signed out") << "signed out";
    QTest::addRow("cancelled") << "cancelled";
}

void UpdatesFlowTest::checkFailures() {
    QFETCH(QString, error);
    StoreFixture fixture;
    fixture.releases->fail(errorNamed(error));
    // Signing in and marking the connection online give the assertions below something that a
    // misplaced error report would change.
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setConnection(ConnectionState::online);

    runTask(store.checkForUpdates());

    QCOMPARE(store.release(), ReleaseState::failed(copyOf(errorNamed(error))));
    // Reported in the update section only: the connection, the session and the error table
    // are left alone.
    QCOMPARE(store.connection(), ConnectionState::online);
    QVERIFY(store.user());
    QVERIFY(!store.signedOutNotice());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void UpdatesFlowTest::installDoesNothingUnlessAvailable_data() {
    QTest::addColumn<QString>("state");
    QTest::addRow("idle") << "idle";
    QTest::addRow("checking") << "checking";
    QTest::addRow("up to date") << "upToDate";
    QTest::addRow("failed") << "failed";
    QTest::addRow("downloading") << "downloading";
    QTest::addRow("requested") << "requested";
}

void UpdatesFlowTest::installDoesNothingUnlessAvailable() {
    QFETCH(QString, state);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Stays idle for the "idle" row, which matches none of the branches.
    ReleaseState release = ReleaseState::idle();
    if (state == QLatin1String("checking")) {
        release = ReleaseState::checking();
    } else if (state == QLatin1String("upToDate")) {
        release = ReleaseState::upToDate(fixture.clock.now());
    } else if (state == QLatin1String("failed")) {
        release = ReleaseState::failed(copyOf(HostedError::offline()));
    } else if (state == QLatin1String("downloading")) {
        release = ReleaseState::downloading(offeredRelease());
    } else if (state == QLatin1String("requested")) {
        release = ReleaseState::requested(QStringLiteral("2.0.0"));
    }
    store.setRelease(release);
    // The announcements are captured before the install, so the comparison after it shows the
    // install announced nothing.
    const auto before = store.announcements();
    runTask(store.installUpdate());
    QCOMPARE(store.release(), release);
    QVERIFY(fixture.opener.opened().empty());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.announcements(), before);
}

void UpdatesFlowTest::installOpensTheLink_data() {
    QTest::addColumn<bool>("withInstaller");
    QTest::addColumn<QUrl>("opened");
    QTest::addRow("the installer") << true << QUrl(QStringLiteral("https://veltrune.com/downloads/Veltrune-2.0.0.pkg"));
    QTest::addRow("the page without one") << false << QUrl(QStringLiteral("https://veltrune.com/releases/2.0.0"));
}

void UpdatesFlowTest::installOpensTheLink() {
    QFETCH(bool, withInstaller);
    QFETCH(QUrl, opened);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Without an installer, the page is the only link left to open.
    const ReleaseInfo info = withInstaller ? offeredRelease() : offeredRelease(QStringLiteral("2.0.0"), std::nullopt);
    store.setRelease(ReleaseState::available(info));
    // The machine and the helper could install it, but this build does not ship that.
    store.setMachine(machine());
    store.setOps(ops());
    // An earlier update error is seeded so the test can show that a successful open clears it.
    store.setErrors({{StoreArea::update, copyOf(HostedError::invalidResponse())}});

    runTask(store.installUpdate());

    // The state moves to downloading and keeps the same release, so later installs see that state
    // instead of available.
    QCOMPARE(store.release(), ReleaseState::downloading(info));
    QCOMPARE(fixture.opener.opened(), std::vector<QUrl>{opened});
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
    QVERIFY(!store.error(StoreArea::update));

    // Opened once: the next install waits for the next check.
    runTask(store.installUpdate());
    // The state is downloading, not available, so the second install opens nothing.
    QCOMPARE(fixture.opener.opened().size(), std::size_t(1));
}

void UpdatesFlowTest::unsafeLinksAreNotOpened_data() {
    QTest::addColumn<std::optional<QUrl>>("installer");
    QTest::addColumn<QUrl>("page");
    const QUrl goodPage(QStringLiteral("https://veltrune.com/releases/2.0.0"));
    // The first three rows pair a rejected installer with an acceptable page and still expect
    // nothing opened, so a bad installer does not fall back to the page. Links must be https with
    // a host.
    QTest::addRow("plain http installer") << std::optional(QUrl(QStringLiteral("http://veltrune.com/Veltrune.pkg")))
                                          << goodPage;
    QTest::addRow("local file installer") << std::optional(QUrl(QStringLiteral("file:///tmp/Veltrune.pkg"))) << goodPage;
    QTest::addRow("https without a host") << std::optional(QUrl(QStringLiteral("https:/Veltrune.pkg"))) << goodPage;
    QTest::addRow("script page, no installer") << std::optional<QUrl>()
                                               << QUrl(QStringLiteral("javascript:alert(1)"));
    QTest::addRow("empty page, no installer") << std::optional<QUrl>() << QUrl();
}

void UpdatesFlowTest::unsafeLinksAreNotOpened() {
    QFETCH(std::optional<QUrl>, installer);
    QFETCH(QUrl, page);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Built directly rather than through offeredRelease, whose defaults are all acceptable links.
    const ReleaseInfo info{QStringLiteral("2.0.0"), page, installer};
    store.setRelease(ReleaseState::available(info));

    runTask(store.installUpdate());

    QVERIFY(fixture.opener.opened().empty());
    // The offer is kept and the rejection is recorded as invalidResponse under the update area,
    // with no toast.
    QCOMPARE(store.release(), ReleaseState::available(info));
    QCOMPARE(store.error(StoreArea::update), std::optional(copyOf(HostedError::invalidResponse())));
    QVERIFY(!store.toast());
}

void UpdatesFlowTest::updateInstallsItself_data() {
    QTest::addColumn<bool>("shipped");
    QTest::addColumn<bool>("hasMachine");
    QTest::addColumn<QString>("availability");
    QTest::addColumn<bool>("hasOps");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("expected");
    // Self-install needs all of these: the feature shipped, a machine, availability of exactly
    // "online" ("reconnecting" is not enough), ops present, and a helper that lists self_update.
    QTest::addRow("not shipped") << false << true << "online" << true << true << false;
    QTest::addRow("shipped, online, supported") << true << true << "online" << true << true << true;
    QTest::addRow("shipped, offline") << true << true << "offline" << true << true << false;
    QTest::addRow("shipped, reconnecting") << true << true << "reconnecting" << true << true << false;
    QTest::addRow("shipped, helper cannot") << true << true << "online" << true << false << false;
    // The empty availability is never used, because no machine is set in this row.
    QTest::addRow("shipped, no machine") << true << false << "" << true << true << false;
    QTest::addRow("shipped, no ops") << true << true << "online" << false << true << false;
}

void UpdatesFlowTest::updateInstallsItself() {
    QFETCH(bool, shipped);
    QFETCH(bool, hasMachine);
    QFETCH(QString, availability);
    QFETCH(bool, hasOps);
    QFETCH(bool, supported);
    QFETCH(bool, expected);
    StoreFixture fixture;
    SelfUpdateStore store(fixture.environment());
    // Before setAgentSelfUpdate is called, the store reports false even though nothing else has
    // been set yet.
    QCOMPARE(store.updateInstallsItself(), false);
    store.setAgentSelfUpdate(shipped);
    if (hasMachine) {
        store.setMachine(machine(availability));
    }
    if (hasOps) {
        store.setOps(supported ? ops() : ops({QStringLiteral("restart")}));
    }
    QCOMPARE(store.updateInstallsItself(), expected);
    // The build constant itself is off.
    QCOMPARE(SetupStore::agentSelfUpdateShipped, false);
}

void UpdatesFlowTest::selfUpdateRequest() {
    StoreFixture fixture;
    std::unique_ptr<SelfUpdateStore> store = selfUpdating(fixture);
    // 202 with a command id is the accepted answer that the request and success state below are
    // checked against.
    fixture.transport().reply(202, "{\"id\":\"cmd-1\"}");

    runTask(store->installUpdate());

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/machines/mac-1/sentinel/commands"));
    QVERIFY(!request.url.hasQuery());
    // The command request uses a 90-second timeout.
    QCOMPARE(request.timeoutInterval, 90.0);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    // value_or("") turns a missing header into a failed match instead of an empty optional access.
    QVERIFY(lowerCaseUuid.match(QString::fromLatin1(request.headers.value("Idempotency-Key").value_or(""))).hasMatch());
    QCOMPARE(request.body, std::optional(selfUpdateBody));
    // A self-update ends in requested with the target version rather than downloading, and no link
    // is opened.
    QCOMPARE(store->release(), ReleaseState::requested(QStringLiteral("2.0.0")));
    QVERIFY(store->toast());
    QCOMPARE(store->toast()->text, QStringLiteral("Update requested. Veltrune restarts when it's installed."));
    QCOMPARE(store->toast()->symbol, QStringLiteral("arrow.down.circle"));
    QCOMPARE(store->toast()->role, VTRole::info);
    QVERIFY(fixture.opener.opened().empty());
    QVERIFY(store->activities().isEmpty());
}

void UpdatesFlowTest::selfUpdateFailureKeepsTheOffer() {
    StoreFixture fixture;
    std::unique_ptr<SelfUpdateStore> store = selfUpdating(fixture);
    // The error body is built with JSONValue so it can be parsed again by HostedAPI::problem for
    // the expected error.
    const QByteArray body = JSONValue::object({{QStringLiteral("code"), "sentinel_unavailable"}}).data();
    fixture.transport().reply(409, body);

    runTask(store->installUpdate());

    // On failure the offer stays available, so the user can try the install again.
    QCOMPARE(store->release(), ReleaseState::available(offeredRelease()));
    QCOMPARE(store->error(StoreArea::update),
             std::optional(copyOf(HostedError::problem(HostedAPI::problem(body, 409)))));
    QVERIFY(!store->toast());
    QVERIFY(fixture.opener.opened().empty());
    QVERIFY(store->activities().isEmpty());
}

void UpdatesFlowTest::selfUpdateOnceAtATime() {
    StoreFixture fixture;
    std::unique_ptr<SelfUpdateStore> store = selfUpdating(fixture);
    // A delayed 202 with an empty body; the delay keeps the first request open while the second
    // call is made.
    fixture.transport().reply(202, "{}", {}, inFlight);
    auto first = store->installUpdate();
    QVERIFY(store->isBusy(StoreActivity::installUpdate));
    // The second install finishes without sending anything while the first is busy, so only one
    // request is recorded.
    runTask(store->installUpdate());
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    runTask(std::move(first));
    QCOMPARE(store->release(), ReleaseState::requested(QStringLiteral("2.0.0")));
    QVERIFY(store->activities().isEmpty());
}

void UpdatesFlowTest::selfUpdateOverLoopback() {
    // Runs over real HTTP, so the request's headers and body are checked as the server received
    // them.
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    std::unique_ptr<SelfUpdateStore> store = selfUpdating(fixture);
    // The first request gets a one-time 503 HTML page, and every later request gets a 202 JSON
    // answer.
    server.answerOnce("/v1/machines/mac-1/sentinel/commands", 503, "<html>busy</html>");
    server.answer("/v1/machines/mac-1/sentinel/commands", 202, "{}", {{"Content-Type", "application/json"}});

    runTask(store->installUpdate());
    QCOMPARE(store->release(), ReleaseState::available(offeredRelease()));
    // A 503 with a non-JSON body is expected to become the same error as a problem with status 503
    // and the code server_error.
    QCOMPARE(store->error(StoreArea::update),
             std::optional(copyOf(HostedError::problem(HostedProblem::withCode(503, QStringLiteral("server_error"))))));

    // The retry succeeds, and success clears the earlier update error.
    runTask(store->installUpdate());
    QCOMPARE(store->release(), ReleaseState::requested(QStringLiteral("2.0.0")));
    QVERIFY(!store->error(StoreArea::update));

    QCOMPARE(server.received().size(), std::size_t(2));
    for (const LoopbackHTTPServer::Request& request : server.received()) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/machines/mac-1/sentinel/commands"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        // Both attempts send their body declared as JSON, and both bodies match the expected
        // bytes.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(lowerCaseUuid.match(QString::fromLatin1(request.header("Idempotency-Key"))).hasMatch());
        QCOMPARE(request.body, selfUpdateBody);
    }
    // A new attempt is a new request: it carries a new key.
    QVERIFY(server.received().at(0).header("Idempotency-Key") != server.received().at(1).header("Idempotency-Key"));
}

// Builds a main function that runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(UpdatesFlowTest)
#include "tst_UpdatesFlow.moc"
