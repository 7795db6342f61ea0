/*
 * Checks HostedSession in both directions: decoding from JSON through decoding::parse and
 * decoding::value, and encode writing compact JSON. Every member except sessionId is required and
 * must be text, including those of the nested user; sessionId may be missing or null. Round-trip
 * tests feed encode's output back through the decoder and require field-by-field equality.
 */
#include "hosted/client/HostedSession.h"
#include "hosted/json/JSONDecoding.h"

#include <QtTest>

using namespace veltrune;

namespace {

// Both parse and value can throw DecodingError, which the failure tests expect from this call.
HostedSession decodeSession(const QByteArray& json) { return decoding::value<HostedSession>(decoding::parse(json)); }

// The texts need escaping or multi-byte UTF-8: a quote, a backslash, a non-ASCII letter, an emoji
// and a trailing newline.
HostedSession sampleSession(std::optional<QString> sessionId) {
    return HostedSession{
        .accessToken = QStringLiteral("access \"quoted\" \\ token"),
        .refreshToken = QStringLiteral("refresh-token"),
        .accessExpiresAt = QStringLiteral("2030-01-02T03:04:05.678Z"),
        .sessionId = std::move(sessionId),
        .user =
            HostedUser{
                .id = QStringLiteral("u-1"),
                .email = QStringLiteral("ana@example.com"),
                .displayName = QStringLiteral("Ana \u00d6stberg \U0001F600\n"),
            },
    };
}

} // namespace

class HostedSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryMember() {
        // Members arrive in a different order than encode writes them, and the extra role and
        // tokenType keys are ignored.
        const HostedSession session = decodeSession(
            "{\"user\": {\"displayName\": \"Ana\", \"email\": \"a@b.c\", \"id\": \"u\", \"role\": \"owner\"},"
            " \"sessionId\": \"s\", \"accessExpiresAt\": \"2030-01-01T00:00:00Z\", \"refreshToken\": \"r\","
            " \"accessToken\": \"a\", \"tokenType\": \"bearer\"}");
        const HostedSession expected{
            .accessToken = QStringLiteral("a"),
            .refreshToken = QStringLiteral("r"),
            .accessExpiresAt = QStringLiteral("2030-01-01T00:00:00Z"),
            .sessionId = QStringLiteral("s"),
            .user = HostedUser{.id = QStringLiteral("u"), .email = QStringLiteral("a@b.c"),
                               .displayName = QStringLiteral("Ana")},
        };
        QCOMPARE(session, expected);
    }

    void sessionIdMissingOrNullIsAbsent_data() {
        QTest::addColumn<QByteArray>("sessionIdMember");
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("null") << QByteArray(", \"sessionId\": null");
    }
    void sessionIdMissingOrNullIsAbsent() {
        QFETCH(QByteArray, sessionIdMember);
        // The optional member is spliced in between accessExpiresAt and user, so the "missing" row
        // yields JSON without it and nothing else changed.
        const HostedSession session =
            decodeSession("{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": \"t\"" +
                          sessionIdMember + ", \"user\": {\"id\": \"u\", \"email\": \"e\", \"displayName\": \"d\"}}");
        QVERIFY(!session.sessionId);
    }

    // Unlike sessionId, no other member may be missing or null, and each must be of the right
    // type.
    void malformedSessionsFail_data() {
        QTest::addColumn<QByteArray>("json");
        const QByteArray user = "\"user\": {\"id\": \"u\", \"email\": \"e\", \"displayName\": \"d\"}";
        QTest::addRow("no user") << QByteArray("{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": \"t\"}");
        QTest::addRow("null user") << QByteArray(
            "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": \"t\", \"user\": null}");
        QTest::addRow("no access token") << "{\"refreshToken\": \"r\", \"accessExpiresAt\": \"t\", " + user + "}";
        QTest::addRow("null refresh token")
            << "{\"accessToken\": \"a\", \"refreshToken\": null, \"accessExpiresAt\": \"t\", " + user + "}";
        QTest::addRow("expiry as number")
            << "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": 1700000000, " + user + "}";
        QTest::addRow("sessionId as number") << "{\"accessToken\": \"a\", \"refreshToken\": \"r\", "
                                                "\"accessExpiresAt\": \"t\", \"sessionId\": 5, " + user + "}";
        QTest::addRow("user without displayName") << QByteArray(
            "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": \"t\", "
            "\"user\": {\"id\": \"u\", \"email\": \"e\"}}");
        QTest::addRow("user id as number") << QByteArray(
            "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": \"t\", "
            "\"user\": {\"id\": 1, \"email\": \"e\", \"displayName\": \"d\"}}");
        QTest::addRow("user as array") << QByteArray(
            "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresAt\": \"t\", \"user\": []}");
    }
    void malformedSessionsFail() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeSession(json));
    }

    void encodeWritesTheKeysInOrder() {
        QCOMPARE(sampleSession(QStringLiteral("s-1")).encode(),
                 QByteArray("{\"accessToken\":\"access \\\"quoted\\\" \\\\ token\",\"refreshToken\":\"refresh-token\","
                            "\"accessExpiresAt\":\"2030-01-02T03:04:05.678Z\",\"sessionId\":\"s-1\","
                            "\"user\":{\"id\":\"u-1\",\"email\":\"ana@example.com\",\"displayName\":\"Ana "
                            "\xc3\x96stberg \xf0\x9f\x98\x80\\n\"}}"));
    }

    void absentSessionIdWritesNoKey() {
        // An absent sessionId is left out entirely rather than written as null.
        QVERIFY(!sampleSession(std::nullopt).encode().contains("sessionId"));
    }

    void whatIsWrittenReadsBackEqual_data() {
        QTest::addColumn<bool>("withSessionId");
        QTest::addRow("with session id") << true;
        QTest::addRow("without session id") << false;
    }
    void whatIsWrittenReadsBackEqual() {
        QFETCH(bool, withSessionId);
        const HostedSession session =
            sampleSession(withSessionId ? std::optional(QStringLiteral("s-1")) : std::nullopt);
        // Covers sessionId both present and absent, along with the escaped texts from
        // sampleSession.
        QCOMPARE(decodeSession(session.encode()), session);
    }

    // Every text reads back as it was, a leading U+FEFF included.
    void textsStartingWithFeffReadBackEqual() {
        // A leading U+FEFF survives both encode and parse rather than being dropped as a byte
        // order mark; refreshToken here consists of it alone.
        const QString feff(QChar(0xFEFF));
        HostedSession session = sampleSession(feff + "s-1");
        session.accessToken = feff + session.accessToken;
        session.refreshToken = feff;
        session.user.displayName = feff + session.user.displayName;
        QCOMPARE(decodeSession(session.encode()), session);
    }

    void equalityIsFieldByField() {
        QVERIFY(sampleSession(std::nullopt) == sampleSession(std::nullopt));
        // An empty sessionId is still present, so it differs from an absent one.
        QVERIFY(sampleSession(std::nullopt) != sampleSession(QString()));
        HostedSession other = sampleSession(std::nullopt);
        other.user.email = QStringLiteral("other@example.com");
        QVERIFY(other != sampleSession(std::nullopt));
    }
};

QTEST_GUILESS_MAIN(HostedSessionTest)
#include "tst_HostedSession.moc"
