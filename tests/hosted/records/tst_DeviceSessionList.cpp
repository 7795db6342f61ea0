/*
 * Checks DeviceSessionList decoding and its active() view. The sample holds three sessions: the
 * current Mac, a phone with a null revokedAt and several risk signals, and an old tablet that was
 * signed out. decodesAList compares the full record, and other tests remove members at JSON
 * pointers or break them. session() builds minimal sessions in code, so active() can be checked
 * without JSON.
 */
#include "hosted/records/DeviceSessionList.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// userAgent and score are not in the record and must be ignored. mystery_code is an unknown signal
// that must survive as plain text. The fractional-second createdAt must come through unchanged.
const QByteArray sample = R"({
    "revision": "rev-42",
    "truncated": false,
    "sessions": [
        {"id": "ses_mac", "deviceId": "dev_mac", "deviceName": "Studio MacBook Pro", "platform": "macos",
         "createdAt": "2025-02-01T08:00:00Z", "expiresAt": "2025-05-01T08:00:00Z",
         "current": true, "revision": "r1",
         "risk": {"signals": [], "secondFactorUsed": true},
         "pushEnabled": false, "revocable": false, "userAgent": "ignored"},
        {"id": "ses_phone", "deviceId": "dev_phone", "deviceName": "Pixel", "platform": "android",
         "createdAt": "2025-02-10T12:30:00.125Z", "expiresAt": "2025-05-10T12:30:00Z", "revokedAt": null,
         "current": false, "revision": "r7",
         "risk": {"signals": ["new_device", "never_used_second_factor", "mystery_code"],
                  "lastActiveAt": "2025-02-28T21:04:00Z", "secondFactorUsed": false, "score": 0.4},
         "pushEnabled": true, "revocable": true},
        {"id": "ses_old", "deviceId": "dev_old", "deviceName": "Old tablet", "platform": "ios",
         "createdAt": "2024-10-01T08:00:00Z", "expiresAt": "2025-01-01T08:00:00Z",
         "revokedAt": "2024-12-24T18:00:00Z", "current": false, "revision": "r3",
         "risk": {"signals": ["inactive_for_30_days"], "lastActiveAt": null, "secondFactorUsed": false},
         "pushEnabled": false, "revocable": true}
    ]
})";

// Only id and revokedAt vary and every other member is a fixed placeholder, so filtering and
// ordering in the tests below can depend on nothing but these two.
DeviceSession session(const QString& id, const std::optional<QString>& revokedAt) {
    return {id,
            "d",
            "n",
            "web",
            "2025-01-01T00:00:00Z",
            "2025-02-01T00:00:00Z",
            revokedAt,
            false,
            "r",
            {{}, std::nullopt, false},
            false,
            true};
}

} // namespace

class DeviceSessionListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAList() {
        // Each session is listed positionally as id, deviceId, deviceName, platform, createdAt,
        // expiresAt, revokedAt, current, revision, then risk (signals, lastActiveAt,
        // secondFactorUsed), then pushEnabled and revocable; the final false is the list's
        // truncated flag.
        const DeviceSessionList expected{"rev-42",
                                         {{"ses_mac",
                                           "dev_mac",
                                           "Studio MacBook Pro",
                                           "macos",
                                           "2025-02-01T08:00:00Z",
                                           "2025-05-01T08:00:00Z",
                                           std::nullopt,
                                           true,
                                           "r1",
                                           {{}, std::nullopt, true},
                                           false,
                                           false},
                                          {"ses_phone",
                                           "dev_phone",
                                           "Pixel",
                                           "android",
                                           "2025-02-10T12:30:00.125Z",
                                           "2025-05-10T12:30:00Z",
                                           std::nullopt,
                                           false,
                                           "r7",
                                           {{"new_device", "never_used_second_factor", "mystery_code"},
                                            QStringLiteral("2025-02-28T21:04:00Z"),
                                            false},
                                           true,
                                           true},
                                          {"ses_old",
                                           "dev_old",
                                           "Old tablet",
                                           "ios",
                                           "2024-10-01T08:00:00Z",
                                           "2025-01-01T08:00:00Z",
                                           QStringLiteral("2024-12-24T18:00:00Z"),
                                           false,
                                           "r3",
                                           {{"inactive_for_30_days"}, std::nullopt, false},
                                           false,
                                           true}},
                                         false};
        QCOMPARE(decodeRecord<DeviceSessionList>(sample), expected);
    }

    // ses_old is the only session with a revokedAt, so it alone is left out; the null revokedAt on
    // ses_phone counts as not signed out.
    void activeLeavesOutSignedOutSessions() {
        const DeviceSessionList list = decodeRecord<DeviceSessionList>(sample);
        const std::vector<DeviceSession> active = list.active();
        QCOMPARE(active.size(), std::size_t(2));
        QCOMPARE(active[0].id, QStringLiteral("ses_mac"));
        QCOMPARE(active[1].id, QStringLiteral("ses_phone"));
    }

    void activeKeepsOrderAndMayBeEmpty() {
        // active() filters without sorting: given c, x, a, b with only x signed out, the result
        // must be c, a, b in that order.
        const DeviceSessionList mixed{"r",
                                      {session("c", std::nullopt),
                                       session("x", QStringLiteral("2025-01-02T00:00:00Z")),
                                       session("a", std::nullopt), session("b", std::nullopt)},
                                      false};
        std::vector<QString> ids;
        for (const DeviceSession& each : mixed.active()) {
            ids.push_back(each.id);
        }
        QCOMPARE(ids, (std::vector<QString>{"c", "a", "b"}));

        // When every session has a revokedAt, active() is empty even though sessions is not.
        const DeviceSessionList signedOut{"r",
                                          {session("x", QStringLiteral("2025-01-02T00:00:00Z")),
                                           session("y", QStringLiteral("2025-01-03T00:00:00Z"))},
                                          true};
        QVERIFY(signedOut.active().empty());
    }

    void emptyListDecodes() {
        // At the top level, revision, sessions and truncated suffice, and an empty sessions array
        // is accepted.
        const DeviceSessionList list =
            decodeRecord<DeviceSessionList>(R"({"revision":"r","sessions":[],"truncated":true})");
        QVERIFY(list.sessions.empty());
        QVERIFY(list.active().empty());
        QCOMPARE(list.truncated, true);
    }

    void lastActiveAtMayBeMissing() {
        // Index 1 is ses_phone, the session that has a lastActiveAt, so removing it shows a
        // missing member decodes to nullopt just as the null one on ses_old does.
        const QByteArray text = test::without(sample, "/sessions/1/risk/lastActiveAt");
        QCOMPARE(decodeRecord<DeviceSessionList>(text).sessions[1].risk.lastActiveAt, std::nullopt);
    }

    void breakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // Session index 1 is the one broken member by member because it has a lastActiveAt and a
        // non-empty signals array, so /risk/signals/0 exists; the second list holds the two
        // timestamps that may be missing or null.
        test::addBreakages(sample,
                           {"/revision", "/sessions", "/sessions/1", "/truncated", "/sessions/1/id",
                            "/sessions/1/deviceId", "/sessions/1/deviceName", "/sessions/1/platform",
                            "/sessions/1/createdAt", "/sessions/1/expiresAt", "/sessions/1/current",
                            "/sessions/1/revision", "/sessions/1/risk", "/sessions/1/pushEnabled",
                            "/sessions/1/revocable", "/sessions/1/risk/signals", "/sessions/1/risk/signals/0",
                            "/sessions/1/risk/secondFactorUsed"},
                           {"/sessions/2/revokedAt", "/sessions/1/risk/lastActiveAt"});
    }
    void breakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<DeviceSessionList>(text));
    }

    void listsDifferByTruncated() {
        // Copying the list and changing only truncated must make it unequal, so the flag takes
        // part in ==, while two decodes of the same sample must compare equal.
        const DeviceSessionList list = decodeRecord<DeviceSessionList>(sample);
        DeviceSessionList other = list;
        other.truncated = true;
        QVERIFY(list != other);
        QVERIFY(list == decodeRecord<DeviceSessionList>(sample));
    }
};

QTEST_GUILESS_MAIN(DeviceSessionListTest)
#include "tst_DeviceSessionList.moc"
