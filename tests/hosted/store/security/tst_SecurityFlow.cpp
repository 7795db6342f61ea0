/*
 * Tests the store's security-summary and device-list loads through the fake transport, running
 * each case once per record. A load made while signed out sends nothing. A successful GET stores
 * the decoded record and clears only that area's error. A table of failures pins down what each
 * kind of failure shows under the area, how the connection state changes, and that what is already
 * on screen is kept. A signed-out failure ends the session, a second server error does not
 * overwrite the first, and when two loads overlap the answer that arrives last wins.
 */
#include "hosted/client/HostedError.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Which loader a row exercises.
enum class Record { security, devices };

const QByteArray securitySample = R"({
    "revision": "sec-1", "secondFactorEnabled": true,
    "passkeys": [{"id": "pk_1", "label": "Studio"}],
    "totp": {"confirmedAt": "2025-01-15T09:00:00Z"},
    "recoveryCodes": {"total": 10, "remaining": 7},
    "passwordHashUpgrade": "none", "activeSessionCount": 2
})";

// Differs from securitySample in every field, so the test can tell which answer was stored.
const QByteArray otherSecuritySample = R"({
    "revision": "sec-2", "secondFactorEnabled": false, "passkeys": [],
    "recoveryCodes": {"total": 0, "remaining": 0},
    "passwordHashUpgrade": "rehash_required", "activeSessionCount": 1
})";

const QByteArray devicesSample = R"({
    "revision": "dev-1", "truncated": false,
    "sessions": [{"id": "ses_mac", "deviceId": "dev_mac", "deviceName": "Studio", "platform": "macos",
                  "createdAt": "2025-02-01T08:00:00Z", "expiresAt": "2025-05-01T08:00:00Z",
                  "current": true, "revision": "r1", "risk": {"signals": [], "secondFactorUsed": true},
                  "pushEnabled": false, "revocable": false}]
})";

const QByteArray otherDevicesSample = R"({"revision": "dev-2", "truncated": true, "sessions": []})";

// Valid JSON that lacks a required member.
const QByteArray securityWithoutRevision = R"({
    "secondFactorEnabled": true, "passkeys": [], "recoveryCodes": {"total": 1, "remaining": 1},
    "passwordHashUpgrade": "none", "activeSessionCount": 1
})";
// The device-list counterpart, which has no sessions member.
const QByteArray devicesWithoutSessions = R"({"revision": "dev-3", "truncated": false})";

// A 403 with this body makes the client obtain a receipt from the api's stepUpHandler and send the
// request again with it.
const QByteArray stepUpRequired =
    "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"account.security\",\"accepted\":[\"passkey\"],"
    "\"windowSeconds\":300,\"elevates\":false}}";

// These helpers map a Record to its area, path, sample, loader and presence check, so each test
// body serves both records unchanged.
StoreArea areaOf(Record record) {
    return record == Record::security ? StoreArea::security : StoreArea::devices;
}

QString pathOf(Record record) {
    return record == Record::security ? QStringLiteral("/v1/account/security")
                                      : QStringLiteral("/v1/account/sessions/detail");
}

QByteArray sampleOf(Record record) {
    return record == Record::security ? securitySample : devicesSample;
}

QCoro::Task<void> load(TestStore& store, Record record) {
    return record == Record::security ? store.loadSecurity() : store.loadDevices();
}

bool loaded(TestStore& store, Record record) {
    return record == Record::security ? store.security().has_value() : store.devices().has_value();
}

// Puts a record on screen, as an earlier load would have.
void showLoaded(TestStore& store, Record record) {
    if (record == Record::security) {
        store.setSecurity(HostedAPI::decode<AccountSecuritySummary>(securitySample));
    } else {
        store.setDevices(HostedAPI::decode<DeviceSessionList>(devicesSample));
    }
}

ErrorCopy copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// An error copy placed before a load, used to see whether the load clears it, keeps it or replaces
// it.
const ErrorCopy earlierCopy{QStringLiteral("Shown before."), std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};

// Suspends until the latch is opened and then yields the receipt, which keeps a load parked at its
// confirmation.
QCoro::Task<QString> receiptAfter(Latch latch) {
    co_await latch.wait();
    co_return QStringLiteral("receipt-1");
}

} // namespace

class SecurityFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signedOutSendsNothing_data();
    void signedOutSendsNothing();
    void loadStoresTheRecordAndClearsTheError_data();
    void loadStoresTheRecordAndClearsTheError();
    void failures_data();
    void failures();
    void sessionEndedShowsTheNotice_data();
    void sessionEndedShowsTheNotice();
    void secondServerErrorKeepsTheFirstCopy();
    void overlappingLoadsKeepTheLaterAnswer();
};

void SecurityFlowTest::signedOutSendsNothing_data() {
    QTest::addColumn<Record>("record");
    QTest::addRow("security") << Record::security;
    QTest::addRow("devices") << Record::devices;
}

// While signed out, a load sends no request, leaves the area's earlier error untouched and stores
// nothing.
void SecurityFlowTest::signedOutSendsNothing() {
    QFETCH(Record, record);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setErrors({{areaOf(record), earlierCopy}});
    runTask(load(store, record));
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.error(areaOf(record)), std::optional(earlierCopy));
    QVERIFY(!loaded(store, record));
}

void SecurityFlowTest::loadStoresTheRecordAndClearsTheError_data() {
    signedOutSendsNothing_data();
}

void SecurityFlowTest::loadStoresTheRecordAndClearsTheError() {
    QFETCH(Record, record);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // Errors are set under both the record's area and general, to show that a successful load
    // clears only its own area.
    store.setErrors({{areaOf(record), earlierCopy}, {StoreArea::general, earlierCopy}});
    fixture.transport().reply(200, sampleOf(record));
    runTask(load(store, record));

    if (record == Record::security) {
        QCOMPARE(store.security(), std::optional(HostedAPI::decode<AccountSecuritySummary>(securitySample)));
    } else {
        QCOMPARE(store.devices(), std::optional(HostedAPI::decode<DeviceSessionList>(devicesSample)));
    }
    QVERIFY(!store.error(areaOf(record)));
    QCOMPARE(store.error(StoreArea::general), std::optional(earlierCopy));

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.url.path(), pathOf(record));
    // The loads are plain GETs with no query and no body, a 20-second timeout and the bearer
    // token. Unlike the provider calls, they carry no idempotency key.
    QVERIFY(!request.url.hasQuery());
    QVERIFY(!request.body);
    QCOMPARE(request.timeoutInterval, 20.0);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(!request.headers.value("Idempotency-Key"));
}

// The rows trace these rules. Offline or unreachable on a first load shows that error and sets the
// matching connection state. Offline on a reload, with the record shown, adds nothing and keeps
// any earlier error. A 503 shows the server_error copy unless an error is already shown, in which
// case the earlier one stays. A 200 that is broken or not JSON is an invalid response.
// Cancellation shows nothing.
void SecurityFlowTest::failures_data() {
    QTest::addColumn<Record>("record");
    QTest::addColumn<bool>("shown");        // a record is on screen before the load
    QTest::addColumn<bool>("errorShown");   // an error is shown under the area before the load
    QTest::addColumn<int>("status");        // 0: the transport fails with `failure`
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<HostedError>("failure");
    QTest::addColumn<std::optional<ErrorCopy>>("expected");
    QTest::addColumn<int>("connection"); // a ConnectionState

    // Rows with a nonzero status never read the failure column, so cancelled simply fills it.
    const HostedError none = HostedError::cancelled();
    const ErrorCopy offline = copyOf(HostedError::offline());
    const ErrorCopy unreachable = copyOf(HostedError::unreachable());
    // The expected copy for the 503 rows: even with an HTML body that holds no code, the copy
    // carries server_error.
    const ErrorCopy serverError = copyOf(HostedError::problem(HostedProblem::withCode(503, QStringLiteral("server_error"))));
    const ErrorCopy invalid = copyOf(HostedError::invalidResponse());
    const std::optional<ErrorCopy> nothing;

    for (const Record record : {Record::security, Record::devices}) {
        const QByteArray broken = record == Record::security ? securityWithoutRevision : devicesWithoutSessions;
        const char* name = record == Record::security ? "security" : "devices";
        QTest::addRow("%s: first load offline", name)
            << record << false << false << 0 << QByteArray() << HostedError::offline() << std::optional(offline)
            << int(ConnectionState::offline);
        QTest::addRow("%s: first load unreachable", name)
            << record << false << false << 0 << QByteArray() << HostedError::unreachable()
            << std::optional(unreachable) << int(ConnectionState::unreachable);
        QTest::addRow("%s: reload offline keeps an empty area", name)
            << record << true << false << 0 << QByteArray() << HostedError::offline() << nothing
            << int(ConnectionState::offline);
        QTest::addRow("%s: reload offline keeps the shown error", name)
            << record << true << true << 0 << QByteArray() << HostedError::offline() << std::optional(earlierCopy)
            << int(ConnectionState::offline);
        QTest::addRow("%s: first load server error", name)
            << record << false << false << 503 << QByteArray("<html>down</html>") << none
            << std::optional(serverError) << int(ConnectionState::unknown);
        QTest::addRow("%s: reload server error with no error shown", name)
            << record << true << false << 503 << QByteArray("<html>down</html>") << none
            << std::optional(serverError) << int(ConnectionState::unknown);
        QTest::addRow("%s: reload server error keeps the shown error", name)
            << record << true << true << 503 << QByteArray("<html>down</html>") << none
            << std::optional(earlierCopy) << int(ConnectionState::unknown);
        QTest::addRow("%s: answer missing a required member", name)
            << record << false << false << 200 << broken << none << std::optional(invalid) << int(ConnectionState::unknown);
        QTest::addRow("%s: answer that is not JSON", name)
            << record << false << false << 200 << QByteArray("not json") << none << std::optional(invalid)
            << int(ConnectionState::unknown);
        QTest::addRow("%s: cancelled", name)
            << record << false << false << 0 << QByteArray() << HostedError::cancelled() << nothing
            << int(ConnectionState::unknown);
    }
}

void SecurityFlowTest::failures() {
    QFETCH(Record, record);
    QFETCH(bool, shown);
    QFETCH(bool, errorShown);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(HostedError, failure);
    QFETCH(std::optional<ErrorCopy>, expected);
    QFETCH(int, connection);

    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    if (shown) {
        showLoaded(store, record);
    }
    if (errorShown) {
        store.setErrors({{areaOf(record), earlierCopy}});
    }
    // A status of 0 means the transport itself fails with the row's error rather than answering.
    if (status == 0) {
        fixture.transport().fail(failure);
    } else {
        fixture.transport().reply(status, body);
    }
    runTask(load(store, record));

    QCOMPARE(store.error(areaOf(record)), expected);
    // The connection state is kept as an int in the table, so it is compared as one.
    QCOMPARE(int(store.connection()), connection);
    // A failure never clears what is shown, and never shows what was not loaded.
    QCOMPARE(loaded(store, record), shown);
    // None of these failures signs the user out.
    QVERIFY(store.user());
}

void SecurityFlowTest::sessionEndedShowsTheNotice_data() {
    signedOutSendsNothing_data();
}

void SecurityFlowTest::sessionEndedShowsTheNotice() {
    QFETCH(Record, record);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // A signed-out failure ends the session and raises the signed-out notice. It shows no error
    // under the area.
    fixture.transport().fail(HostedError::signedOut());
    runTask(load(store, record));
    QVERIFY(!store.user());
    QVERIFY(store.signedOutNotice());
    QVERIFY(!store.error(areaOf(record)));
}

void SecurityFlowTest::secondServerErrorKeepsTheFirstCopy() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    showLoaded(store, Record::devices);
    // The replies are consumed in order: the first load gets the 500 and the second gets the 409.
    fixture.transport().reply(500, QByteArray("{\"code\":\"server_error\"}"));
    fixture.transport().reply(409, QByteArray("{\"code\":\"devices_busy\"}"));
    runTask(store.loadDevices());
    const auto first = store.error(StoreArea::devices);
    QVERIFY(first);
    QCOMPARE(first->code, std::optional(QStringLiteral("server_error")));
    runTask(store.loadDevices());
    // The 409 with devices_busy does not replace the server_error copy that is already shown.
    QCOMPARE(store.error(StoreArea::devices), first);

    // A load that works clears it again.
    fixture.transport().reply(200, otherDevicesSample);
    runTask(store.loadDevices());
    QVERIFY(!store.error(StoreArea::devices));
    QCOMPARE(store.devices(), std::optional(HostedAPI::decode<DeviceSessionList>(otherDevicesSample)));
}

// Two loads of one record in flight: the answer that arrives last is the one kept.
void SecurityFlowTest::overlappingLoadsKeepTheLaterAnswer() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    Latch confirmed;
    // The step-up handler is replaced with one that waits on the latch, so the first load cannot
    // send its retry until the latch is opened.
    fixture.api->stepUpHandler = [confirmed](StepUpRequirement, QString, QString, std::optional<JSONValue>) {
        return receiptAfter(confirmed);
    };
    // The first load is held at a confirmation; the second is answered meanwhile.
    fixture.transport().reply(403, stepUpRequired);
    fixture.transport().reply(200, otherSecuritySample);
    fixture.transport().reply(200, securitySample);
    auto first = store.loadSecurity();
    runTask(store.loadSecurity());
    // The second load has finished while the first is still waiting, so its answer is on screen.
    QCOMPARE(store.security(), std::optional(HostedAPI::decode<AccountSecuritySummary>(otherSecuritySample)));
    confirmed.open();
    runTask(std::move(first));
    // The first load's retry is answered last, so its record replaces the one the second load
    // stored.
    QCOMPARE(store.security(), std::optional(HostedAPI::decode<AccountSecuritySummary>(securitySample)));
    const auto& requests = fixture.transport().requests();
    QCOMPARE(requests.size(), std::size_t(3));
    // The third request is the first load's retry, carrying the receipt obtained after the latch
    // opened.
    QCOMPARE(requests.at(2).headers.value("x-step-up-receipt"), std::optional(QByteArray("receipt-1")));
}

QTEST_GUILESS_MAIN(SecurityFlowTest)
#include "tst_SecurityFlow.moc"
