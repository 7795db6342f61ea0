/*
 * Drives the store's notification settings through a real HTTP loopback server: a load, a
 * successful save of the availability switch, then a save refused with 409 revision_conflict. Each
 * answer is queued on the settings path before the store call that uses it. The refused save keeps
 * the last saved settings and shows a toast. Only after fixture.settle() does the reload show the
 * newest settings. The requests the server recorded are then checked for method, body and headers.
 */
#include "hosted/json/JSONValue.h"
#include "tests/hosted/store/notifications/NotificationAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::notifications;

namespace {

// Compared exactly with each recorded request's target when the requests are filtered at the end.
const QByteArray path = "/v1/account/notification-settings";
const LoopbackHTTPServer::Headers jsonType = {{"Content-Type", "application/json"}};

} // namespace

// Saving the availability switch over the real transport, and the reload after a conflict.
class NotificationsOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveThenConflictReloads();
};

void NotificationsOverLoopbackTest::saveThenConflictReloads() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();

    const NotificationSettingsSummary first = settings(true, {preference(offline, false)}, {offline, online});
    server.answerOnce(path, 200, answer(first), jsonType);
    runTask(store.loadNotificationSettings());
    QCOMPARE(store.notificationSettings(), std::optional(first));

    const NotificationSettingsSummary saved =
        settings(true, {preference(offline, true), preference(online, true)}, {offline, online}, QStringLiteral("r2"));
    server.answerOnce(path, 200, answer(saved), jsonType);
    // Switching availability on enables both the offline and online preferences, as the first PUT
    // body below shows.
    runTask(store.setTellMeAboutAvailability(true));
    QCOMPARE(store.notificationSettings(), std::optional(saved));

    // Another device changed them meanwhile: the save is refused, rolled back, then the
    // latest settings are loaded.
    const NotificationSettingsSummary latest =
        settings(false, {preference(offline, true), preference(online, true)}, {offline, online}, QStringLiteral("r3"));
    server.answerOnce(path, 409,
                      JSONValue::object({{QStringLiteral("status"), 409}, {QStringLiteral("code"), QStringLiteral("revision_conflict")}})
                          .data(),
                      jsonType);
    // Queued after the one-shot 409, so the reload that follows the conflict gets the latest
    // settings.
    server.answer(path, 200, answer(latest), jsonType);
    runTask(store.setTellMeAboutAvailability(false));
    // Straight after the refused save, the settings are rolled back to the last saved ones, not
    // the optimistic off values, and the reload has not finished yet.
    QCOMPARE(store.notificationSettings(), std::optional(saved));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Couldn't save that. Try again."));
    QVERIFY(!store.error(StoreArea::notifications));

    fixture.settle();
    QCOMPARE(store.notificationSettings(), std::optional(latest));

    std::vector<LoopbackHTTPServer::Request> ours;
    for (const LoopbackHTTPServer::Request& request : server.received()) {
        if (request.target == path) {
            ours.push_back(request);
        }
    }
    // Only a lower bound, so extra requests after the reload do not fail the test, but the last
    // one must be the reload's GET.
    QVERIFY(ours.size() >= 4);
    QCOMPARE(ours.at(0).method, QByteArray("GET"));
    QCOMPARE(ours.at(1).method, QByteArray("PUT"));
    QCOMPARE(ours.at(1).body, QByteArray("{\"expectedRevision\":\"r1\",\"preferences\":["
                                         "{\"enabled\":true,\"kind\":\"machine.offline\",\"style\":null},"
                                         "{\"enabled\":true,\"kind\":\"machine.online\",\"style\":null}]}"));
    QCOMPARE(ours.at(1).header("Authorization"), QByteArray("Bearer access-token"));
    // 36 characters is the length of a hyphenated textual UUID; only the length is checked.
    QCOMPARE(ours.at(1).header("Idempotency-Key").size(), 36);
    QCOMPARE(ours.at(2).method, QByteArray("PUT"));
    // The refused save expected r2, the revision of the settings saved just before.
    QCOMPARE(ours.at(2).body, QByteArray("{\"expectedRevision\":\"r2\",\"preferences\":["
                                         "{\"enabled\":false,\"kind\":\"machine.offline\",\"style\":null},"
                                         "{\"enabled\":false,\"kind\":\"machine.online\",\"style\":null}]}"));
    QCOMPARE(ours.back().method, QByteArray("GET"));
}

QTEST_GUILESS_MAIN(NotificationsOverLoopbackTest)
#include "tst_NotificationsOverLoopback.moc"
