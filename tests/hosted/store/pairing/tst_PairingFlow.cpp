/*
 * Tests the store's phone-pairing panel. Showing the panel fetches a claim and turns it into a
 * link, rotation renews that claim near its expiry, and status checks notice when a phone scans
 * and activates. Each test queues fake transport answers in the order the store sends its requests
 * and runs the store call through runTask. It then compares the pairing state, errors, toast and
 * recorded requests. Step-up confirmations go to a handler that waits on a Latch, so a test can
 * act while a claim is held, or decline it.
 */
#include "hosted/client/HostedError.h"
#include "hosted/format/VTTime.h"
#include "hosted/local/VeltruneLinks.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace veltrune;
using namespace veltrune::test;

namespace {

const QString claimPath = QStringLiteral("/v1/account/phone-pairings");
const QString statusPath = QStringLiteral("/v1/account/phone-pairings/status");
const QString devicesPath = QStringLiteral("/v1/account/sessions/detail");

// Body of the 403 that makes the store ask for a confirmation before repeating the claim. Tests
// queue it ahead of the claim answer, so the first request is refused.
const QByteArray stepUpRequired =
    "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"account.phone_pairing\",\"accepted\":[\"passkey\"],"
    "\"windowSeconds\":300,\"elevates\":false}}";

// A claim answer expiring `seconds` after `now`.
QByteArray claimAnswer(const QString& claim, const QDateTime& now, int seconds) {
    // ttlSeconds repeats the same span; with seconds = 120, expiresAt is two minutes after now.
    const nlohmann::json json = {{"claim", claim.toStdString()},
                                 {"expiresAt", VTTime::iso(now.addSecs(seconds)).toStdString()},
                                 {"ttlSeconds", seconds}};
    return QByteArray::fromStdString(json.dump());
}

QByteArray statusAnswer(bool claimed, bool activated) {
    const nlohmann::json json = {{"claimed", claimed}, {"activated", activated}};
    return QByteArray::fromStdString(json.dump());
}

// One row of the session list. current marks this Mac's own session and revoked marks a signed-out
// one.
struct SessionRow {
    QString name;
    QString platform;
    // The creation time's text.
    QString createdAt;
    bool current = false;
    bool revoked = false;
};

QByteArray devicesAnswer(const std::vector<SessionRow>& rows) {
    nlohmann::json sessions = nlohmann::json::array();
    int index = 0;
    for (const SessionRow& row : rows) {
        ++index;
        // Ids are numbered from 1 by position, so the first row is ses_1 on dev_1. Only the
        // current session is not revocable, and revokedAt is null unless the row is revoked.
        sessions.push_back({{"id", "ses_" + std::to_string(index)},
                            {"deviceId", "dev_" + std::to_string(index)},
                            {"deviceName", row.name.toStdString()},
                            {"platform", row.platform.toStdString()},
                            {"createdAt", row.createdAt.toStdString()},
                            {"expiresAt", "2026-01-01T00:00:00Z"},
                            {"revokedAt", row.revoked ? nlohmann::json("2025-01-01T00:00:00Z") : nlohmann::json()},
                            {"current", row.current},
                            {"revision", "r1"},
                            {"risk", {{"signals", nlohmann::json::array()}, {"secondFactorUsed", false}}},
                            {"pushEnabled", false},
                            {"revocable", !row.current}});
    }
    const nlohmann::json json = {{"revision", "dev-1"}, {"truncated", false}, {"sessions", sessions}};
    return QByteArray::fromStdString(json.dump());
}

// Resolves only once the latch is opened. A declined confirmation throws the cancelled error
// instead of returning the receipt that tests expect in x-step-up-receipt.
QCoro::Task<QString> confirmation(Latch latch, bool declined) {
    co_await latch.wait();
    if (declined) {
        throw HostedError::cancelled();
    }
    co_return QStringLiteral("receipt-1");
}

// Makes every step-up confirmation wait at the latch, then give a receipt or be declined.
void holdConfirmations(StoreFixture& fixture, Latch latch, bool declined) {
    fixture.store();   // the store installs its own handler when it is built
    // Ignores what the store asks for, so every confirmation gets the same latch and outcome.
    fixture.api->stepUpHandler = [latch, declined](StepUpRequirement, QString, QString, std::optional<JSONValue>) {
        return confirmation(latch, declined);
    };
}

// A visible panel with an old link. Other fields keep PairingState's defaults, so nothing is
// scanned or connected.
PairingState showing(const QDateTime& expiresAt) {
    PairingState state;
    state.visible = true;
    state.link = QStringLiteral("veltrune://pair?v=2&s=old&c=old");
    state.expiresAt = expiresAt;
    return state;
}

// Lowercase hex in the 8-4-4-4-12 layout, used to check the Idempotency-Key header.
const QRegularExpression lowerUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

class PairingFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showWhileSignedOutDoesNothing();
    void showFetchesAClaimAndShowsItsLink();
    void rotation_data();
    void rotation();
    void unreadableExpiryRenews();
    void eachClaimHasItsOwnKey();
    void failedClaimLeavesThePanelWithoutALinkUntilTheNextRotation();
    void claimFailures_data();
    void claimFailures();
    void claimCancelledAtTheConfirmationHidesThePanel();
    void claimArrivingAfterHideIsDropped();
    void aRefreshWhileTheClaimWaitsForAConfirmationAsksNothingMore();
    void theOldCodesStatusIsNotAskedWhileANewCodeIsOnItsWay();
    void checkWhileHiddenOrSignedOutSendsNothing();
    void checkStatuses_data();
    void checkStatuses();
    void activationNamesTheNewPhone_data();
    void activationNamesTheNewPhone();
    void activationWithoutAPairingStartNamesAnyPhone();
    void connectedDeviceLastsUntilTheNextShow();
    void hideKeepsTheConnectedDevice();
};

void PairingFlowTest::showWhileSignedOutDoesNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    runTask(store.showPairing());
    // Signed out, showing the panel neither makes it visible nor sends a claim request.
    QCOMPARE(store.pairing(), PairingState{});
    QVERIFY(fixture.transport().requests().empty());
}

void PairingFlowTest::showFetchesAClaimAndShowsItsLink() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    Latch confirmed;
    holdConfirmations(fixture, confirmed, false);
    PairingState before;
    before.scanned = true;
    before.connectedDevice = QStringLiteral("Old phone");
    before.link = QStringLiteral("veltrune://pair?v=2&s=old&c=old");
    store.setPairing(before);
    // An earlier pairing error, which a successful claim must clear.
    store.setErrors({{StoreArea::pairing, ErrorCopy{QStringLiteral("Earlier."), std::nullopt, ErrorCopy::Fix::none,
                                                    std::nullopt, false}}});
    // The claim is held at a confirmation, so the panel can be seen before it arrives.
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_Zx81-aa"), fixture.clock.now(), 120));
    auto showing = store.showPairing();
    // Before the claim arrives, the panel is already visible and the earlier scan and connected
    // phone are cleared.
    QVERIFY(store.pairing().visible);
    QVERIFY(!store.pairing().scanned);
    QVERIFY(!store.pairing().connectedDevice);
    // The old link stays until the new claim is there.
    QCOMPARE(store.pairing().link, before.link);

    confirmed.open();
    runTask(std::move(showing));
    QCOMPARE(store.pairing().link,
             std::optional(VeltruneLinks::pairing(QStringLiteral("pc_Zx81-aa"), fixture.api->origin())));
    QCOMPARE(store.pairing().expiresAt, std::optional(fixture.clock.now().addSecs(120)));
    QVERIFY(store.pairing().visible);
    QVERIFY(!store.error(StoreArea::pairing));

    const auto& requests = fixture.transport().requests();
    // Two requests: the one refused with 403, then the repeat carrying the receipt.
    QCOMPARE(requests.size(), std::size_t(2));
    const URLRequest& request = requests.at(1);
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.url.path(), claimPath);
    QVERIFY(!request.url.hasQuery());
    QCOMPARE(request.body, std::optional(QByteArray("{}")));
    QCOMPARE(request.timeoutInterval, 20.0);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QCOMPARE(request.headers.value("x-step-up-receipt"), std::optional(QByteArray("receipt-1")));
    const auto key = request.headers.value("Idempotency-Key");
    QVERIFY(key);
    QVERIFY(lowerUuid.match(QString::fromLatin1(*key)).hasMatch());
    // The repeat after the confirmation is the same request.
    QCOMPARE(requests.at(0).headers.value("Idempotency-Key"), key);
}

void PairingFlowTest::rotation_data() {
    QTest::addColumn<bool>("force");
    QTest::addColumn<std::optional<int>>("msLeft");   // of the shown code; none: no expiry
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("sends");

    // The threshold is 30 s left, inclusive: 30.001 s keeps the code and 30 s renews it. A past or
    // missing expiry also renews.
    QTest::addRow("31 s left") << false << std::optional(31000) << true << true << false;
    QTest::addRow("30.001 s left") << false << std::optional(30001) << true << true << false;
    QTest::addRow("30 s left") << false << std::optional(30000) << true << true << true;
    QTest::addRow("expired") << false << std::optional(-10000) << true << true << true;
    QTest::addRow("no expiry") << false << std::optional<int>() << true << true << true;
    // Forcing ignores the time left, but not a hidden panel or a signed-out account.
    QTest::addRow("forced with 31 s left") << true << std::optional(31000) << true << true << true;
    QTest::addRow("hidden") << false << std::optional<int>() << false << true << false;
    QTest::addRow("forced, hidden") << true << std::optional<int>() << false << true << false;
    QTest::addRow("forced, signed out") << true << std::optional<int>() << true << false << false;
}

void PairingFlowTest::rotation() {
    QFETCH(bool, force);
    QFETCH(std::optional<int>, msLeft);
    QFETCH(bool, visible);
    QFETCH(bool, signedIn);
    QFETCH(bool, sends);

    StoreFixture fixture;
    if (signedIn) {
        fixture.signIn();
    }
    TestStore& store = fixture.store();
    const QDateTime now = fixture.clock.now();
    PairingState before = showing(now);
    before.visible = visible;
    // An empty msLeft leaves the shown code without an expiry.
    before.expiresAt = msLeft ? std::optional(now.addMSecs(*msLeft)) : std::nullopt;
    store.setPairing(before);
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_new"), now, 120));
    runTask(store.rotatePairing(force));

    // Exactly one claim request when renewing and none otherwise. A skipped rotation leaves the
    // state unchanged.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(sends ? 1 : 0));
    if (sends) {
        QCOMPARE(store.pairing().link,
                 std::optional(VeltruneLinks::pairing(QStringLiteral("pc_new"), fixture.api->origin())));
        QCOMPARE(store.pairing().expiresAt, std::optional(now.addSecs(120)));
    } else {
        QCOMPARE(store.pairing(), before);
    }
}

void PairingFlowTest::unreadableExpiryRenews() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // The body has neither a readable expiresAt nor a ttlSeconds, so no expiry can be computed.
    fixture.transport().reply(200, QByteArray("{\"claim\":\"pc_1\",\"expiresAt\":\"in two minutes\"}"));
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_2"), fixture.clock.now(), 120));
    runTask(store.showPairing());
    // The link is shown although its expiry cannot be read ...
    QCOMPARE(store.pairing().link, std::optional(VeltruneLinks::pairing(QStringLiteral("pc_1"), fixture.api->origin())));
    QVERIFY(!store.pairing().expiresAt);
    // ... and the next rotation replaces it.
    runTask(store.rotatePairing(false));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QCOMPARE(store.pairing().link, std::optional(VeltruneLinks::pairing(QStringLiteral("pc_2"), fixture.api->origin())));
}

void PairingFlowTest::eachClaimHasItsOwnKey() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_1"), fixture.clock.now(), 120));
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_2"), fixture.clock.now(), 120));
    runTask(store.showPairing());
    runTask(store.rotatePairing(true));
    const auto& requests = fixture.transport().requests();
    QCOMPARE(requests.size(), std::size_t(2));
    const auto first = requests.at(0).headers.value("Idempotency-Key");
    const auto second = requests.at(1).headers.value("Idempotency-Key");
    QVERIFY(first && second);
    // Unlike the repeat after a confirmation, two separate claims use different keys.
    QVERIFY(*first != *second);
}

void PairingFlowTest::failedClaimLeavesThePanelWithoutALinkUntilTheNextRotation() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // 20 s left is within the 30 s threshold, so the rotation asks for a new claim.
    store.setPairing(showing(fixture.clock.now().addSecs(20)));
    fixture.transport().reply(500, QByteArray("{\"code\":\"server_error\"}"));
    runTask(store.rotatePairing(false));
    QVERIFY(store.pairing().visible);
    // The failed claim removes the old link and expiry while the panel stays open.
    QVERIFY(!store.pairing().link);
    QVERIFY(!store.pairing().expiresAt);
    QVERIFY(store.error(StoreArea::pairing));
    QCOMPARE(store.error(StoreArea::pairing)->code, std::optional(QStringLiteral("server_error")));

    // Without an expiry the next refresh's rotation asks again; success clears the error.
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_3"), fixture.clock.now(), 120));
    runTask(store.rotatePairing(false));
    QCOMPARE(store.pairing().link, std::optional(VeltruneLinks::pairing(QStringLiteral("pc_3"), fixture.api->origin())));
    QVERIFY(!store.error(StoreArea::pairing));
}

void PairingFlowTest::claimFailures_data() {
    QTest::addColumn<int>("status");   // 0: the transport fails with `failure`
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<HostedError>("failure");
    QTest::addColumn<std::optional<ErrorCopy>>("expected");
    QTest::addColumn<int>("connection");   // a ConnectionState

    // Each expected copy comes from the same HostedError with this Mac named, so the rows compare
    // the store's copy with the error's own wording.
    const auto copy = [](const HostedError& error) { return std::optional(error.copy(QStringLiteral("this Mac"))); };
    const HostedError unused = HostedError::cancelled();
    // Transport failures also set the store's connection state; HTTP answers leave it unknown.
    QTest::addRow("offline") << 0 << QByteArray() << HostedError::offline() << copy(HostedError::offline())
                             << int(ConnectionState::offline);
    QTest::addRow("unreachable") << 0 << QByteArray() << HostedError::unreachable()
                                 << copy(HostedError::unreachable()) << int(ConnectionState::unreachable);
    QTest::addRow("refused") << 403 << QByteArray("{\"code\":\"phone_pairing_limit\"}") << unused
                             << copy(HostedError::problem(HostedProblem::withCode(403, QStringLiteral("phone_pairing_limit"))))
                             << int(ConnectionState::unknown);
    // A claim that is a number instead of text fails decoding and is reported as an invalid
    // response.
    QTest::addRow("undecodable claim") << 200 << QByteArray("{\"claim\":7}") << unused
                                       << copy(HostedError::invalidResponse()) << int(ConnectionState::unknown);
}

void PairingFlowTest::claimFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(HostedError, failure);
    QFETCH(std::optional<ErrorCopy>, expected);
    QFETCH(int, connection);

    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // With only 5 s left, the unforced rotation sends.
    store.setPairing(showing(fixture.clock.now().addSecs(5)));
    if (status == 0) {
        fixture.transport().fail(failure);
    } else {
        fixture.transport().reply(status, body);
    }
    runTask(store.rotatePairing(false));
    // In every row the error is shown and the panel stays open without a link or an expiry.
    QCOMPARE(store.error(StoreArea::pairing), expected);
    QCOMPARE(int(store.connection()), connection);
    QVERIFY(store.pairing().visible);
    QVERIFY(!store.pairing().link);
    QVERIFY(!store.pairing().expiresAt);
}

void PairingFlowTest::claimCancelledAtTheConfirmationHidesThePanel() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    Latch confirmed;
    // Opened before showing, so the confirmation is declined as soon as it is asked for.
    confirmed.open();
    holdConfirmations(fixture, confirmed, true);
    fixture.transport().reply(403, stepUpRequired);
    runTask(store.showPairing());
    // Declining hides the panel without an error, and the claim is not repeated, so only one
    // request is sent.
    QVERIFY(!store.pairing().visible);
    QVERIFY(!store.pairing().link);
    QVERIFY(!store.error(StoreArea::pairing));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
}

void PairingFlowTest::claimArrivingAfterHideIsDropped() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    Latch confirmed;
    holdConfirmations(fixture, confirmed, false);
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_late"), fixture.clock.now(), 120));
    auto showing = store.showPairing();
    QVERIFY(store.pairing().visible);
    // Hidden while the claim waits at the confirmation.
    store.hidePairing();
    confirmed.open();
    runTask(std::move(showing));
    // The repeat is still sent once confirmed, but its claim is dropped and the panel returns to
    // its default state without an error.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QCOMPARE(store.pairing(), PairingState{});
    QVERIFY(!store.error(StoreArea::pairing));
}

// The code request waits for the person to confirm it's them (which takes them a while); the
// refresh meanwhile asks for no second code, which the service would also want confirmed, and
// which would be declined while the first confirmation is on screen. Once confirmed, the one
// request brings the code.
void PairingFlowTest::aRefreshWhileTheClaimWaitsForAConfirmationAsksNothingMore() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    Latch confirmed;
    Latch atOnce;
    atOnce.open();
    // Counts step-up requests; a second one would be declined at once through the already open
    // atOnce latch.
    int confirmations = 0;
    fixture.api->stepUpHandler = [confirmed, atOnce, &confirmations](StepUpRequirement, QString, QString,
                                                                     std::optional<JSONValue>) {
        // Like the store: a second confirmation while one is on screen is declined at once.
        return ++confirmations > 1 ? confirmation(atOnce, true) : confirmation(confirmed, false);
    };
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_once"), fixture.clock.now(), 120));
    auto shown = store.showPairing();
    // Both rotations run while the claim waits and the panel has no expiry. Neither sends a
    // request, so the count stays at one.
    runTask(store.rotatePairing(false));
    runTask(store.rotatePairing(false));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(store.pairing().visible);

    confirmed.open();
    runTask(std::move(shown));
    // The held claim is repeated once with the receipt, and its code is shown.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QCOMPARE(fixture.transport().requests().at(1).headers.value("x-step-up-receipt"),
             std::optional(QByteArray("receipt-1")));
    QVERIFY(store.pairing().visible);
    QCOMPARE(store.pairing().link,
             std::optional(VeltruneLinks::pairing(QStringLiteral("pc_once"), fixture.api->origin())));
    QVERIFY(!store.error(StoreArea::pairing));

    // Done: the next rotation asks again as usual.
    store.setPairing(showing(fixture.clock.now().addSecs(5)));
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_next"), fixture.clock.now(), 120));
    runTask(store.rotatePairing(false));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(3));
}

// "Pair another phone" while the service asks to confirm it's you: until the new code comes, the
// service's status is the old code's, claimed by the phone paired before. The check meanwhile
// asks nothing, and the panel stays for the new code.
void PairingFlowTest::theOldCodesStatusIsNotAskedWhileANewCodeIsOnItsWay() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    PairingState paired;
    paired.connectedDevice = QStringLiteral("iPhone");
    // Not visible and connected to a phone, as after an earlier pairing.
    store.setPairing(paired);
    Latch confirmed;
    fixture.api->stepUpHandler = [confirmed](StepUpRequirement, QString, QString, std::optional<JSONValue>) {
        return confirmation(confirmed, false);
    };
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_new"), fixture.clock.now(), 120));
    // Queued but never used, because the check below sends nothing while the claim is held.
    fixture.transport().reply(200, statusAnswer(true, true));
    auto shown = store.showPairing();
    runTask(store.checkPairing());
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(store.pairing().visible);
    // Showing the panel cleared the connected phone, and the check brought back neither the phone
    // nor a toast.
    QVERIFY(!store.pairing().connectedDevice);
    QVERIFY(!store.toast());

    confirmed.open();
    runTask(std::move(shown));
    QVERIFY(store.pairing().visible);
    QCOMPARE(store.pairing().link,
             std::optional(VeltruneLinks::pairing(QStringLiteral("pc_new"), fixture.api->origin())));
    QVERIFY(!store.pairing().connectedDevice);
}

void PairingFlowTest::checkWhileHiddenOrSignedOutSendsNothing() {
    {
        StoreFixture fixture;
        fixture.signIn();
        // Signed in, but the panel is hidden, so no status request is sent.
        TestStore& store = fixture.store();
        runTask(store.checkPairing());
        QVERIFY(fixture.transport().requests().empty());
    }
    {
        StoreFixture fixture;
        TestStore& store = fixture.store();
        // A visible panel while signed out: nothing is sent and the state is untouched.
        store.setPairing(showing(fixture.clock.now().addSecs(60)));
        runTask(store.checkPairing());
        QVERIFY(fixture.transport().requests().empty());
        QCOMPARE(store.pairing(), showing(fixture.clock.now().addSecs(60)));
    }
}

void PairingFlowTest::checkStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("scanned");

    // Only claimed sets scanned. Activated without claimed does not, and a refused or undecodable
    // status changes nothing.
    QTest::addRow("not claimed") << 200 << statusAnswer(false, false) << false;
    QTest::addRow("activated without a claim") << 200 << statusAnswer(false, true) << false;
    QTest::addRow("claimed") << 200 << statusAnswer(true, false) << true;
    QTest::addRow("refused") << 500 << QByteArray("{\"code\":\"server_error\"}") << false;
    QTest::addRow("undecodable") << 200 << QByteArray("{\"claimed\":\"yes\"}") << false;
}

void PairingFlowTest::checkStatuses() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, scanned);

    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    const PairingState before = showing(fixture.clock.now().addSecs(60));
    store.setPairing(before);
    fixture.transport().reply(status, body);
    runTask(store.checkPairing());

    PairingState expected = before;
    expected.scanned = scanned;
    QCOMPARE(store.pairing(), expected);
    // Status failures are silent: no area error and no toast.
    QVERIFY(store.errors().isEmpty());
    QVERIFY(!store.toast());
    const auto& requests = fixture.transport().requests();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests.front().method, QStringLiteral("GET"));
    QCOMPARE(requests.front().url.path(), statusPath);
    QVERIFY(!requests.front().body);
    // A status check is a plain GET with no body and no Idempotency-Key.
    QVERIFY(!requests.front().headers.value("Idempotency-Key"));
}

void PairingFlowTest::activationNamesTheNewPhone_data() {
    QTest::addColumn<std::vector<SessionRow>>("sessions");
    QTest::addColumn<QString>("named");

    // Times relative to the pairing's start (the fixture's clock when showPairing ran).
    const QDateTime start = ManualClock().now();
    const auto at = [&start](int seconds) { return VTTime::iso(start.addSecs(seconds)); };
    const SessionRow mac{QStringLiteral("Studio"), QStringLiteral("macos"), at(-3600), true};

    // A phone created up to 5 s before the start counts. At 6 s before, it does not, and the
    // fallback name Your phone is used.
    QTest::addRow("created 5 s before the start")
        << std::vector<SessionRow>{mac, {QStringLiteral("Pixel"), QStringLiteral("android"), at(-5)}}
        << QStringLiteral("Pixel");
    QTest::addRow("created 6 s before the start")
        << std::vector<SessionRow>{mac, {QStringLiteral("Pixel"), QStringLiteral("android"), at(-6)}}
        << QStringLiteral("Your phone");
    // The first matching row wins, even though the Pixel was created at 2 s after the start,
    // earlier than the iPhone at 10 s.
    QTest::addRow("first phone in list order")
        << std::vector<SessionRow>{{QStringLiteral("iPhone"), QStringLiteral("ios"), at(10)},
                                   {QStringLiteral("Pixel"), QStringLiteral("android"), at(2)}}
        << QStringLiteral("iPhone");
    // The row marked current is skipped even though its platform is ios.
    QTest::addRow("this Mac's own session is never picked")
        << std::vector<SessionRow>{{QStringLiteral("My iPhone"), QStringLiteral("ios"), at(3), true}}
        << QStringLiteral("Your phone");
    // Only ios and android rows count, so the web and macos rows are skipped and Tablet is named.
    QTest::addRow("other platforms are never picked")
        << std::vector<SessionRow>{{QStringLiteral("Browser"), QStringLiteral("web"), at(3)},
                                   {QStringLiteral("Other Mac"), QStringLiteral("macos"), at(3)},
                                   {QStringLiteral("Tablet"), QStringLiteral("ios"), at(4)}}
        << QStringLiteral("Tablet");
    QTest::addRow("signed-out sessions are never picked")
        << std::vector<SessionRow>{{QStringLiteral("Old"), QStringLiteral("ios"), at(3), false, true}}
        << QStringLiteral("Your phone");
    // A creation time that cannot be read excludes the row.
    QTest::addRow("unreadable creation time")
        << std::vector<SessionRow>{{QStringLiteral("Odd"), QStringLiteral("android"), QStringLiteral("yesterday")}}
        << QStringLiteral("Your phone");
    QTest::addRow("no sessions") << std::vector<SessionRow>{} << QStringLiteral("Your phone");
}

void PairingFlowTest::activationNamesTheNewPhone() {
    QFETCH(std::vector<SessionRow>, sessions);
    QFETCH(QString, named);

    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_1"), fixture.clock.now(), 120));
    runTask(store.showPairing());
    // The check runs later than the start, yet the rows' times are still judged against the start.
    fixture.clock.advance(40);
    fixture.transport().reply(200, statusAnswer(true, true));
    fixture.transport().reply(200, devicesAnswer(sessions));
    // Claimed and activated makes the store load the devices list as the third request and name
    // the picked phone.
    runTask(store.checkPairing());

    PairingState expected;
    expected.connectedDevice = named;
    // After activation the panel returns to its default state, except for the connected phone's
    // name.
    QCOMPARE(store.pairing(), expected);
    QVERIFY(store.devices());
    QCOMPARE(store.devices()->sessions.size(), sessions.size());
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, named + QStringLiteral(" connected"));
    // In every row the toast uses the iphone symbol, even when an android phone is named.
    QCOMPARE(store.toast()->symbol, QStringLiteral("iphone"));
    QCOMPARE(store.toast()->role, VTRole::success);
    const auto& requests = fixture.transport().requests();
    QCOMPARE(requests.size(), std::size_t(3));
    QCOMPARE(requests.at(1).url.path(), statusPath);
    QCOMPARE(requests.at(2).url.path(), devicesPath);
}

void PairingFlowTest::activationWithoutAPairingStartNamesAnyPhone() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // Set directly, so no showPairing start is recorded, and a row with an unreadable creation
    // time is still named.
    store.setPairing(showing(fixture.clock.now().addSecs(60)));
    fixture.transport().reply(200, statusAnswer(true, true));
    fixture.transport().reply(200, devicesAnswer({{QStringLiteral("Odd"), QStringLiteral("android"),
                                                   QStringLiteral("yesterday")}}));
    runTask(store.checkPairing());
    QCOMPARE(store.pairing().connectedDevice, std::optional(QStringLiteral("Odd")));
}

void PairingFlowTest::connectedDeviceLastsUntilTheNextShow() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setPairing(showing(fixture.clock.now().addSecs(60)));
    // The devices cannot be loaded: the phone that connected is still announced.
    fixture.transport().reply(200, statusAnswer(true, true));
    // The devices list fails with 500.
    fixture.transport().reply(500, QByteArray());
    runTask(store.checkPairing());
    QCOMPARE(store.pairing().connectedDevice, std::optional(QStringLiteral("Your phone")));
    QVERIFY(!store.pairing().visible);
    // The failure is reported under the devices area, not under pairing.
    QVERIFY(store.error(StoreArea::devices));

    fixture.transport().reply(200, claimAnswer(QStringLiteral("pc_2"), fixture.clock.now(), 120));
    runTask(store.showPairing());
    // The next show clears the announced phone and fetches a fresh link.
    QVERIFY(!store.pairing().connectedDevice);
    QVERIFY(store.pairing().visible);
    QVERIFY(store.pairing().link);
}

void PairingFlowTest::hideKeepsTheConnectedDevice() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    PairingState state = showing(fixture.clock.now().addSecs(60));
    state.scanned = true;
    state.connectedDevice = QStringLiteral("Pixel");
    store.setPairing(state);
    // Hiding resets everything except the connected phone, even when signed out, and sends no
    // request.
    store.hidePairing();
    PairingState expected;
    expected.connectedDevice = QStringLiteral("Pixel");
    QCOMPARE(store.pairing(), expected);
    QVERIFY(fixture.transport().requests().empty());
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(PairingFlowTest)
#include "tst_PairingFlow.moc"
