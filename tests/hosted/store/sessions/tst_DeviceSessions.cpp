/*
 * Tests the store's device-session revocation actions, revoking one session and revoking all other
 * sessions, against a scripted transport and once over a loopback HTTP server. Each test builds an
 * Arranged store that is signed in with a two-entry list at revision L1, queues transport answers
 * in order, runs the action to completion with runTask, and then checks the requests sent, the
 * toast, the activity marks, the errors for the devices area and the device list. Every action
 * that reaches the network ends by fetching the session detail list again. So most tests queue a
 * reload answer last, and ownRequests removes and checks that closing GET, leaving only the
 * action's own requests to inspect.
 */
#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/TransportError.h"
#include "hosted/json/JSONValue.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The list read that closes every action; ownRequests and overRealHTTP use this path to tell the
// reload apart from the action's own request.
const QString detailPath = QStringLiteral("/v1/account/sessions/detail");
// Both success toasts, for one session and for all others, are expected to carry this symbol.
const QString signedOutSymbol = QStringLiteral("rectangle.portrait.and.arrow.right");

// The device id and revision are derived from the id, so "s-2" gives "device-s-2" and "rev-s-2". A
// current session is made non-revocable, so "This Mac" has revocable false and "Pixel" has true.
DeviceSession session(const QString& id, const QString& name, bool current = false) {
    DeviceSession session;
    session.id = id;
    session.deviceId = QStringLiteral("device-") + id;
    session.deviceName = name;
    session.platform = QStringLiteral("android");
    session.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
    session.expiresAt = QStringLiteral("2025-02-01T00:00:00Z");
    session.current = current;
    session.revision = QStringLiteral("rev-") + id;
    session.revocable = !current;
    return session;
}

// The truncated flag is always false here, and answer() serializes it as such.
DeviceSessionList list(const QString& revision, std::vector<DeviceSession> sessions) {
    return DeviceSessionList{revision, std::move(sessions), false};
}

// Mirrors the service's session JSON. The risk block is fixed to empty signals, a null
// lastActiveAt and false, because no test here checks risk data; revokedAt becomes null when
// unset.
JSONValue json(const DeviceSession& session) {
    return JSONValue::object({
        {QStringLiteral("id"), session.id},
        {QStringLiteral("deviceId"), session.deviceId},
        {QStringLiteral("deviceName"), session.deviceName},
        {QStringLiteral("platform"), session.platform},
        {QStringLiteral("createdAt"), session.createdAt},
        {QStringLiteral("expiresAt"), session.expiresAt},
        {QStringLiteral("revokedAt"), JSONValue::optional(session.revokedAt)},
        {QStringLiteral("current"), session.current},
        {QStringLiteral("revision"), session.revision},
        {QStringLiteral("risk"), JSONValue::object({{QStringLiteral("signals"), JSONValue::Array{}},
                                                    {QStringLiteral("lastActiveAt"), JSONValue::null()},
                                                    {QStringLiteral("secondFactorUsed"), false}})},
        {QStringLiteral("pushEnabled"), session.pushEnabled},
        {QStringLiteral("revocable"), session.revocable},
    });
}

// Produces the body of a detail-path answer, with the list revision, the serialized sessions and
// the truncated flag, for both the scripted transport and the loopback server.
QByteArray answer(const DeviceSessionList& devices) {
    JSONValue::Array sessions;
    for (const DeviceSession& one : devices.sessions) {
        sessions.push_back(json(one));
    }
    return JSONValue::object({{QStringLiteral("revision"), devices.revision},
                              {QStringLiteral("sessions"), JSONValue(sessions)},
                              {QStringLiteral("truncated"), devices.truncated}})
        .data();
}

// The list as the service shows it after a revocation.
DeviceSessionList reloaded() {
    // Revision L2 with only the current session, which differs from the L1 list set up front, so
    // equality with it proves the reload's result replaced the store's list.
    return list(QStringLiteral("L2"), {session(QStringLiteral("s-1"), QStringLiteral("This Mac"), true)});
}

// A store with a user and a list of this Mac and one phone, and the reload's answer queued
// after whatever the test queues first.
struct Arranged {
    // Created before the store is used; each test gets a fresh fixture, transport and store.
    StoreFixture fixture;
    DeviceSession pixel = session(QStringLiteral("s-2"), QStringLiteral("Pixel"));
    DeviceSession thisMac = session(QStringLiteral("s-1"), QStringLiteral("This Mac"), true);

    TestStore& store() { return fixture.store(); }

    // Signs in first, so requests carry the fixture's bearer token, then seeds the L1 list whose
    // revision revokeOtherDevices sends as expectedRevision.
    void signInWithList() {
        fixture.signIn();
        store().setDevices(list(QStringLiteral("L1"), {thisMac, pixel}));
    }

    // Tests call this after queuing the action's own answer, so this reply serves the closing list
    // read. Tests that expect no action request queue it alone.
    void queueReload() { fixture.transport().reply(200, answer(reloaded())); }

    // The requests the action itself sent, after checking that the list was asked for once
    // more at the end and replaced.
    std::vector<URLRequest> ownRequests() {
        // When the checks fail it warns and returns an empty vector, so a following size
        // comparison of 1 fails with the warning in the log.
        std::vector<URLRequest> requests = fixture.transport().requests();
        if (requests.empty() || requests.back().method != QStringLiteral("GET") ||
            requests.back().url.path() != detailPath) {
            qWarning("The device list was not reloaded");
            return {};
        }
        // The reload is dropped so that callers count only what the action itself sent.
        requests.pop_back();
        // Compares against an optional because the store's list is absent until set or loaded.
        if (store().devices() != std::optional(reloaded())) {
            qWarning("The reloaded list was not kept");
            return {};
        }
        return requests;
    }
};

// Accepts only lowercase hyphenated 8-4-4-4-12 hex, so an uppercase or unhyphenated key fails.
// Each action must create such a key itself.
bool isFreshKey(const QByteArray& key) {
    static const QRegularExpression lowerUuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return lowerUuid.match(QString::fromLatin1(key)).hasMatch();
}

// A missing header counts as not fresh, so an absent Idempotency-Key fails the check.
bool isFreshKey(const std::optional<QByteArray>& key) {
    return key && isFreshKey(*key);
}

// The smallest problem body, carrying only status and code, like
// {"status":404,"code":"not_found"}.
QByteArray problemBody(int status, const char* code) {
    return JSONValue::object({{QStringLiteral("status"), status}, {QStringLiteral("code"), code}}).data();
}

// Builds the expected error through the same HostedAPI::problem and HostedError::copy path, so
// tests compare with derived copy rather than hard-coded wording.
ErrorCopy copyOf(const QByteArray& body, int status) {
    return HostedError::problem(HostedAPI::problem(body, status)).copy(QStringLiteral("this Mac"));
}

} // namespace

class DeviceSessionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void currentSessionDoesNothingAtAll();
    void revokeSendsADeleteWithoutBody();
    void sessionIdIsOnePathSegment();
    void revocationAlreadyRunningOnlyReloads();
    void otherSessionsRevokeSideBySide();
    void revokeOthersWithoutAListDoesNothing();
    void revokeOthersSendsTheListRevision();
    void revokeOthersAlreadyRunningOnlyReloads();
    void failuresShowUnderDevicesAndStillReload_data();
    void failuresShowUnderDevicesAndStillReload();
    void revisionConflictShowsItsToast();
    void cancelledConfirmationIsSilent();
    void signedOutAnswerEndsTheSession();
    void overRealHTTP();
};

// Revoking the current session is refused before anything starts: no DELETE, no reload (none is
// queued, and requests stay empty), no toast, no activity mark and no change to the list.
void DeviceSessionsTest::currentSessionDoesNothingAtAll() {
    Arranged arranged;
    arranged.signInWithList();
    TestStore& store = arranged.store();
    const auto before = store.devices();
    runTask(store.revoke(arranged.thisMac));
    QVERIFY(arranged.fixture.transport().requests().empty());
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
    QCOMPARE(store.devices(), before);
}

void DeviceSessionsTest::revokeSendsADeleteWithoutBody() {
    Arranged arranged;
    arranged.signInWithList();
    // A bodiless 204 is the success answer for the DELETE.
    arranged.fixture.transport().reply(204);
    arranged.queueReload();
    TestStore& store = arranged.store();
    // A stale error under devices is seeded so the test can show that a successful revocation
    // clears it.
    store.setErrors({{StoreArea::devices, ErrorCopy{QStringLiteral("old"), std::nullopt, ErrorCopy::Fix::none,
                                                    std::nullopt, false}}});
    runTask(store.revoke(arranged.pixel));

    const std::vector<URLRequest> requests = arranged.ownRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    const URLRequest& request = requests.front();
    QCOMPARE(request.method, QStringLiteral("DELETE"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/account/sessions/s-2"));
    // The session is named only in the path; the request has no query string and no body.
    QVERIFY(!request.url.hasQuery());
    QVERIFY(!request.body);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(isFreshKey(request.headers.value("Idempotency-Key")));
    // No step-up receipt header is attached to this request.
    QVERIFY(!request.headers.value("x-step-up-receipt"));
    QCOMPARE(request.timeoutInterval, 20.0);

    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Pixel signed out"));
    QCOMPARE(store.toast()->symbol, signedOutSymbol);
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(!store.error(StoreArea::devices));
    // The revokeSession mark set during the action is removed once it finishes.
    QVERIFY(store.activities().isEmpty());
}

void DeviceSessionsTest::sessionIdIsOnePathSegment() {
    Arranged arranged;
    arranged.signInWithList();
    arranged.fixture.transport().reply(204);
    arranged.queueReload();
    DeviceSession odd = arranged.pixel;
    // The slash, dots, question mark and hash must all be percent-encoded into one path segment.
    // "a/../b" must not become extra segments or be normalized, and "?" or "#" must not start a
    // query or fragment: "/" gives %2F, "?" gives %3F and "#" gives %23.
    odd.id = QStringLiteral("a/../b?c#d");
    runTask(arranged.store().revoke(odd));
    const std::vector<URLRequest> requests = arranged.ownRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests.front().url.path(QUrl::FullyEncoded), QStringLiteral("/v1/account/sessions/a%2F..%2Fb%3Fc%23d"));
    QVERIFY(!requests.front().url.hasQuery() && !requests.front().url.hasFragment());
}

// A revokeSession mark for this same session id is set up front, so the call sends no DELETE. It
// only reloads, which is why just the reload answer is queued.
void DeviceSessionsTest::revocationAlreadyRunningOnlyReloads() {
    Arranged arranged;
    arranged.signInWithList();
    arranged.queueReload();
    TestStore& store = arranged.store();
    const StoreActivity running(StoreActivity::revokeSession, arranged.pixel.id);
    store.setActivities({running});
    runTask(store.revoke(arranged.pixel));
    QVERIFY(arranged.ownRequests().empty());
    QVERIFY(!store.toast());
    // The running revocation keeps its mark.
    QCOMPARE(store.activities(), QSet<StoreActivity>{running});
}

// Marks for a different session (s-9) and for revokeOthers do not block revoking s-2. The set of
// marks is unchanged afterwards because this action removes only its own mark.
void DeviceSessionsTest::otherSessionsRevokeSideBySide() {
    Arranged arranged;
    arranged.signInWithList();
    arranged.fixture.transport().reply(204);
    arranged.queueReload();
    TestStore& store = arranged.store();
    const StoreActivity other(StoreActivity::revokeSession, QStringLiteral("s-9"));
    store.setActivities({other, StoreActivity::revokeOthers});
    runTask(store.revoke(arranged.pixel));
    QCOMPARE(arranged.ownRequests().size(), std::size_t(1));
    QCOMPARE(store.toast()->text, QStringLiteral("Pixel signed out"));
    QCOMPARE(store.activities(), (QSet<StoreActivity>{other, StoreActivity::revokeOthers}));
}

// With no list there is no revision to send, so nothing happens at all, not even a reload.
void DeviceSessionsTest::revokeOthersWithoutAListDoesNothing() {
    Arranged arranged;
    arranged.fixture.signIn();
    TestStore& store = arranged.store();
    runTask(store.revokeOtherDevices());
    QVERIFY(arranged.fixture.transport().requests().empty());
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void DeviceSessionsTest::revokeOthersSendsTheListRevision() {
    Arranged arranged;
    arranged.signInWithList();
    // An arbitrary 200 body still counts as success, as the success toast below shows.
    arranged.fixture.transport().reply(200, QByteArray("{\"ignored\":true}"));
    arranged.queueReload();
    TestStore& store = arranged.store();
    runTask(store.revokeOtherDevices());

    const std::vector<URLRequest> requests = arranged.ownRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    const URLRequest& request = requests.front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/account/sessions/revoke-others"));
    // The revision of the list the user saw (L1) goes out as expectedRevision, letting the service
    // reject the request if the list has changed since.
    QCOMPARE(request.body, std::optional(QByteArray("{\"expectedRevision\":\"L1\"}")));
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(isFreshKey(request.headers.value("Idempotency-Key")));
    QCOMPARE(request.timeoutInterval, 20.0);

    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Other devices signed out"));
    QCOMPARE(store.toast()->symbol, signedOutSymbol);
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(store.activities().isEmpty());
}

// An existing revokeOthers mark turns the call into a reload only.
void DeviceSessionsTest::revokeOthersAlreadyRunningOnlyReloads() {
    Arranged arranged;
    arranged.signInWithList();
    arranged.queueReload();
    TestStore& store = arranged.store();
    store.setActivities({StoreActivity::revokeOthers});
    runTask(store.revokeOtherDevices());
    QVERIFY(arranged.ownRequests().empty());
    QVERIFY(!store.toast());
}

// "others" picks revokeOtherDevices over revoke(pixel). Status 0 means a transport failure instead
// of an HTTP answer. Even a 404 for an already-gone session is reported as an error.
void DeviceSessionsTest::failuresShowUnderDevicesAndStillReload_data() {
    QTest::addColumn<bool>("others");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray gone = problemBody(404, "not_found");
    const QByteArray broken = problemBody(500, "server_error");
    QTest::addRow("one session, already gone") << false << 404 << gone;
    QTest::addRow("one session, server error") << false << 500 << broken;
    QTest::addRow("one session, offline") << false << 0 << QByteArray();
    QTest::addRow("all others, server error") << true << 500 << broken;
    QTest::addRow("all others, offline") << true << 0 << QByteArray();
}

void DeviceSessionsTest::failuresShowUnderDevicesAndStillReload() {
    QFETCH(bool, others);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Arranged arranged;
    arranged.signInWithList();
    // Status 0 scripts a network failure, which the store is expected to treat as offline.
    if (status == 0) {
        arranged.fixture.transport().fail(TransportError(QNetworkReply::TemporaryNetworkFailureError, QStringLiteral("offline")));
    } else {
        arranged.fixture.transport().reply(status, body);
    }
    arranged.queueReload();
    TestStore& store = arranged.store();
    runTask(others ? store.revokeOtherDevices() : store.revoke(arranged.pixel));

    QCOMPARE(arranged.ownRequests().size(), std::size_t(1));
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
    // Still shown after the reload that followed.
    const ErrorCopy expected = status == 0 ? HostedError::offline().copy(QStringLiteral("this Mac")) : copyOf(body, status);
    QCOMPARE(store.error(StoreArea::devices), std::optional(expected));
    if (status == 0) {
        // Only an offline failure also moves the connection state to offline.
        QCOMPARE(store.connection(), ConnectionState::offline);
    }
}

// A 409 revision_conflict is reported as a toast saying the latest list is loaded, not as an error
// under devices.
void DeviceSessionsTest::revisionConflictShowsItsToast() {
    Arranged arranged;
    arranged.signInWithList();
    arranged.fixture.transport().reply(409, problemBody(409, "revision_conflict"));
    arranged.queueReload();
    TestStore& store = arranged.store();
    runTask(store.revokeOtherDevices());
    QCOMPARE(arranged.ownRequests().size(), std::size_t(1));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("This changed on another device. The latest version is loaded."));
    QVERIFY(!store.error(StoreArea::devices));
}

void DeviceSessionsTest::cancelledConfirmationIsSilent() {
    Arranged arranged;
    arranged.signInWithList();
    // A cancelled confirmation leaves no toast and no error of any area, but the list is still
    // reloaded.
    arranged.fixture.transport().fail(HostedError::cancelled());
    arranged.queueReload();
    TestStore& store = arranged.store();
    runTask(store.revoke(arranged.pixel));
    QCOMPARE(arranged.ownRequests().size(), std::size_t(1));
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
}

void DeviceSessionsTest::signedOutAnswerEndsTheSession() {
    Arranged arranged;
    arranged.signInWithList();
    // No reload answer is queued: after a signed-out failure the user and the list are cleared, so
    // the reload sends nothing.
    arranged.fixture.transport().fail(HostedError::signedOut());
    TestStore& store = arranged.store();
    runTask(store.revoke(arranged.pixel));
    // Signed out: the reload asks for nothing.
    QCOMPARE(arranged.fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(!store.user());
    QVERIFY(!store.devices());
    QVERIFY(store.signedOutNotice());
    QVERIFY(store.errors().isEmpty());
}

// Repeats the one-session and all-others cases over real HTTP, checking methods, targets, bodies
// and headers as they reach the server.
void DeviceSessionsTest::overRealHTTP() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();
    const DeviceSession pixel = session(QStringLiteral("s-2"), QStringLiteral("Pixel"));
    store.setDevices(list(QStringLiteral("L1"), {session(QStringLiteral("s-1"), QStringLiteral("This Mac"), true), pixel}));
    // Each path answers the same way every time, so the detail path serves both reloads.
    server.answer("/v1/account/sessions/s-2", 204, QByteArray());
    server.answer("/v1/account/sessions/revoke-others", 200, QByteArray("{}"), {{"Content-Type", "application/json"}});
    server.answer(detailPath.toUtf8(), 200, answer(reloaded()), {{"Content-Type", "application/json"}});

    runTask(store.revoke(pixel));
    QCOMPARE(store.toast()->text, QStringLiteral("Pixel signed out"));
    QVERIFY(store.errors().isEmpty());
    // The list is reset to revision L1 so the POST body is predictable; the previous reload left
    // L2.
    store.setDevices(list(QStringLiteral("L1"), {pixel}));
    runTask(store.revokeOtherDevices());
    QCOMPARE(store.toast()->text, QStringLiteral("Other devices signed out"));
    QVERIFY(store.errors().isEmpty());

    std::vector<LoopbackHTTPServer::Request> sent;
    for (const auto& request : server.received()) {
        // Reloads are filtered out, so only the two actions' requests remain.
        if (request.target != detailPath.toUtf8()) {
            sent.push_back(request);
        }
    }
    QCOMPARE(sent.size(), std::size_t(2));
    QCOMPARE(sent[0].method, QByteArray("DELETE"));
    QCOMPARE(sent[0].target, QByteArray("/v1/account/sessions/s-2"));
    QVERIFY(sent[0].body.isEmpty());
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer access-token"));
    QVERIFY(isFreshKey(sent[0].header("Idempotency-Key")));
    QCOMPARE(sent[1].method, QByteArray("POST"));
    QCOMPARE(sent[1].target, QByteArray("/v1/account/sessions/revoke-others"));
    QCOMPARE(sent[1].body, QByteArray("{\"expectedRevision\":\"L1\"}"));
    // Each action generates its own idempotency key rather than reusing one.
    QVERIFY(sent[0].header("Idempotency-Key") != sent[1].header("Idempotency-Key"));
    // Four requests in total: DELETE, GET, POST and GET, one reload after each action.
    QCOMPARE(server.received().size(), std::size_t(4));
    QCOMPARE(store.devices(), std::optional(reloaded()));
}

QTEST_GUILESS_MAIN(DeviceSessionsTest)
#include "tst_DeviceSessions.moc"
