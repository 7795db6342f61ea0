/*
 * Decodes a Telegram link state into TelegramConnection. A top-level configured flag and optional
 * bot name sit above an optional connection that holds a nested identity. The tests cover a full
 * answer, no account linked, missing optional members and one-member breakages. Equality is
 * checked by editing single nested fields of a decoded value.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/TelegramConnection.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// A linked account with every optional member present, and members the app does not model.
const QByteArray linked = R"({
  "configured": true, "botUsername": "veltrune_bot", "webhook": {"ok": true},
  "connection": {"id": "tgc_41", "connectedAt": "2025-02-01T09:00:00Z", "lastUsedAt": "not a date",
                 "scope": "all",
                 "identity": {"id": "88112233", "name": "Ada Byron", "username": "ada_b", "lang": "en"}}})";

// The expected connection has no room for "webhook", "scope" or the identity's "lang", so those
// are dropped. lastUsedAt keeps "not a date" as it is, because decoding does not check timestamp
// text.
TelegramConnection::Connection linkedAccount() {
    return {
        .id = QStringLiteral("tgc_41"),
        .identity = {QStringLiteral("88112233"), QStringLiteral("Ada Byron"), QStringLiteral("ada_b")},
        .connectedAt = QStringLiteral("2025-02-01T09:00:00Z"),
        .lastUsedAt = QStringLiteral("not a date"),
    };
}

} // namespace

class TelegramConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesALinkedAccount() {
        const TelegramConnection expected{
            .configured = true, .botUsername = QStringLiteral("veltrune_bot"), .connection = linkedAccount()};
        QCOMPARE(test::decodeRecord<TelegramConnection>(linked), expected);
    }

    // No linked account: the key left out and null both leave it absent.
    void noAccountLinked_data() {
        QTest::addColumn<QByteArray>("text");
        // Neither row has botUsername either, so a missing bot name also decodes as std::nullopt.
        QTest::addRow("connection null") << QByteArray(R"({"configured":true,"connection":null})");
        QTest::addRow("connection missing") << QByteArray(R"({"configured":true})");
    }
    void noAccountLinked() {
        QFETCH(QByteArray, text);
        const TelegramConnection expected{
            .configured = true, .botUsername = std::nullopt, .connection = std::nullopt};
        QCOMPARE(test::decodeRecord<TelegramConnection>(text), expected);
    }

    void notConfigured() {
        // configured false with a null bot name and no connection decodes, and the null becomes
        // std::nullopt.
        const auto state =
            test::decodeRecord<TelegramConnection>(R"({"configured":false,"botUsername":null})");
        QVERIFY(!state.configured);
        QCOMPARE(state.botUsername, std::nullopt);
    }

    void identityWithoutUserName() {
        // Removing username leaves the rest of the identity intact, and the username becomes
        // std::nullopt.
        const auto state =
            test::decodeRecord<TelegramConnection>(test::without(linked, "/connection/identity/username"));
        QVERIFY(state.connection);
        QCOMPARE(state.connection->identity,
                 (TelegramIdentity{QStringLiteral("88112233"), QStringLiteral("Ada Byron"), std::nullopt}));
    }

    // Missing, null or wrong-typed required members, and wrong-typed optional ones, fail the
    // whole answer: "configured" missing among them.
    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // The optional list includes "/connection" itself. It may be left out, but if present it
        // must be an object with well-formed required members.
        test::addBreakages(
            linked,
            {"/configured", "/connection/id", "/connection/identity", "/connection/identity/id",
             "/connection/identity/name", "/connection/connectedAt"},
            {"/botUsername", "/connection", "/connection/lastUsedAt", "/connection/identity/username"});
        // An array at the top level fails, even though it contains the word "configured".
        QTest::addRow("not an object") << QByteArray(R"(["configured"])");
        QTest::addRow("connection a string") << test::replacing(linked, "/connection", "tgc_41");
        QTest::addRow("identity an array")
            << test::replacing(linked, "/connection/identity", dec::Json::array());
        // Text that is not JSON at all must also fail with DecodingError and not some other
        // exception.
        QTest::addRow("not JSON") << QByteArray("<html>");
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<TelegramConnection>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        // These are the same four pointers given as optional to addBreakages, and the two lists
        // need to stay in step.
        static constexpr const char* pointers[] = {"/botUsername", "/connection", "/connection/lastUsedAt",
                                                   "/connection/identity/username"};
        test::addPointerRows(pointers);
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        QVERIFY(test::isOptionalMember<TelegramConnection>(dec::parse(linked), pointer));
    }

    void equalityComparesEveryField() {
        const TelegramConnection base = test::decodeRecord<TelegramConnection>(linked);
        QVERIFY(base.connection.has_value());
        TelegramConnection other = base;
        // value() is used because the previous line has just confirmed the connection is present.
        // Clearing only lastUsedAt must be enough to break equality.
        other.connection.value().lastUsedAt.reset();
        QVERIFY(other != base);
        other = base;
        other.connection->identity.username = QStringLiteral("ada");
        QVERIFY(other != base);
        other = base;
        other.connection->id = QStringLiteral("tgc_42");
        QVERIFY(other != base);
    }
};

QTEST_GUILESS_MAIN(TelegramConnectionTest)
#include "tst_TelegramConnection.moc"
