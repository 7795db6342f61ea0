/*
 * Checks that an answer to a security-summary or device-list load is discarded when it arrives
 * after the user has signed out. The loopback server holds the load's request, and while it is
 * held the user signs out, and in some rows a second account signs in. The held answer is then
 * released. Once the load task ends and the fixture settles, the store must hold neither record
 * nor an error for that area. The answers are valid, so an empty store shows they were dropped and
 * not merely rejected.
 */
#include "hosted/client/HostedAPI.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A well-formed summary that would decode and display if the store accepted it.
const QByteArray securitySample =
    "{\"revision\":\"sec-1\",\"secondFactorEnabled\":true,\"passkeys\":[],"
    "\"recoveryCodes\":{\"total\":10,\"remaining\":7},\"passwordHashUpgrade\":\"none\",\"activeSessionCount\":2}";
const QByteArray devicesSample =
    "{\"revision\":\"dev-1\",\"truncated\":false,\"sessions\":[{\"id\":\"ses_mac\",\"deviceId\":\"dev_mac\","
    "\"deviceName\":\"Studio\",\"platform\":\"macos\",\"createdAt\":\"2025-02-01T08:00:00Z\","
    "\"expiresAt\":\"2025-05-01T08:00:00Z\",\"current\":true,\"revision\":\"r1\","
    "\"risk\":{\"signals\":[],\"secondFactorUsed\":true},\"pushEnabled\":false,\"revocable\":false}]}";

// Runs one loader and marks when it has ended. (No conditional expression inside the
// co_await: g++ 12 mishandles its temporary across the suspension.)
QCoro::Task<void> loadThenMark(TestStore& store, bool devices, bool& ended) {
    if (devices) {
        co_await store.loadDevices();
    } else {
        co_await store.loadSecurity();
    }
    // Set only after the loader has returned, so the test can wait on it with QTRY_VERIFY.
    ended = true;
}

} // namespace

// A load whose answer is still on the wire when the user signs out (and maybe someone else
// signs in) shows nothing of the previous user.
class LoadsAfterSignOutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lateAnswerIsDropped_data();
    void lateAnswerIsDropped();
};

void LoadsAfterSignOutTest::lateAnswerIsDropped_data() {
    QTest::addColumn<bool>("devices");
    QTest::addColumn<bool>("nextUser");
    QTest::addRow("device list, signed out") << true << false;
    QTest::addRow("device list, another account signed in") << true << true;
    QTest::addRow("security summary, signed out") << false << false;
    QTest::addRow("security summary, another account signed in") << false << true;
}

void LoadsAfterSignOutTest::lateAnswerIsDropped() {
    QFETCH(bool, devices);
    QFETCH(bool, nextUser);
    const QByteArray path = devices ? "/v1/account/sessions/detail" : "/v1/account/security";
    LoopbackHTTPServer server;
    // The first request to this path is left unanswered until releaseHeld, while logout is
    // answered at once with 204.
    server.holdOnce(path);
    server.answer("/v1/account/logout", 204, {});
    StoreFixture fixture(server);
    fixture.agent->defaultStatus = HostedAPI::decode<LocalAgentStatus>(
        "{\"installed\":true,\"loaded\":true,\"enrolled\":false,\"connectivity\":\"online\",\"browseAll\":false,"
        "\"scopes\":[]}");
    TestStore& store = fixture.store();
    fixture.signIn();

    bool loadEnded = false;
    auto load = loadThenMark(store, devices, loadEnded);
    // Waiting until the request has reached the server makes sure the sign-out happens while the
    // answer is still outstanding.
    QTRY_COMPARE(server.heldRequests(), 1);

    runTask(store.signOut());
    QVERIFY(!store.user());
    if (nextUser) {
        fixture.signIn(HostedUser{QStringLiteral("user-2"), QStringLiteral("bo@example.com"), QStringLiteral("Bo")});
    }
    // releaseHeld reports how many held requests it answered; exactly the one load must have been
    // held.
    QCOMPARE(server.releaseHeld(200, devices ? devicesSample : securitySample, {{"Content-Type", "application/json"}}),
             1);
    QTRY_VERIFY(loadEnded);
    // Lets the remaining queued work finish before the store is inspected.
    fixture.settle();

    QVERIFY(!store.devices());
    QVERIFY(!store.security());
    QVERIFY(!store.error(devices ? StoreArea::devices : StoreArea::security));
}

QTEST_GUILESS_MAIN(LoadsAfterSignOutTest)
#include "tst_LoadsAfterSignOut.moc"
