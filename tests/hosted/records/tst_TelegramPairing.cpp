/*
 * Decodes a Telegram pairing into TelegramPairing. The claimed sample holds every optional member
 * and the bare one only the required ones. Times and states stay as text, and whether a time
 * parses is left to VTTime::parse. The breakage rows require the verification code to be a JSON
 * string and the identity to be an object.
 */
#include "hosted/format/VTTime.h"
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/TelegramPairing.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// A claimed pairing with every optional member present (escaped: the link holds a double
// slash).
const QByteArray claimed =
    "{\"id\":\"3f2a9c1e-77b0-4c55-9e1d-0a6b2c4d8e10\",\"state\":\"claimed\","
    "\"expiresAt\":\"2025-03-01T10:10:00.250Z\",\"verification\":\"481 302\",\"attempts\":2,"
    "\"identity\":{\"id\":\"88112233\",\"name\":\"Ada Byron\",\"username\":\"ada_b\"},"
    "\"url\":\"https://t.me/veltrune_bot?start=p_3f2a\"}";

// Only the four required members are present, so identity and url come out absent.
const QByteArray bare =
    R"({"id":"p1","state":"pending","expiresAt":"2025-03-01T10:10:00Z","verification":"111 222"})";

} // namespace

class TelegramPairingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAClaimedPairing() {
        // The claimed text also has an "attempts" count, which is not in the record and does not
        // appear in the expected value.
        const TelegramPairing expected{
            .id = QStringLiteral("3f2a9c1e-77b0-4c55-9e1d-0a6b2c4d8e10"),
            .state = QStringLiteral("claimed"),
            .expiresAt = QStringLiteral("2025-03-01T10:10:00.250Z"),
            .verification = QStringLiteral("481 302"),
            .identity = TelegramIdentity{QStringLiteral("88112233"), QStringLiteral("Ada Byron"),
                                         QStringLiteral("ada_b")},
            .url = QStringLiteral("https://t.me/veltrune_bot?start=p_3f2a"),
        };
        QCOMPARE(test::decodeRecord<TelegramPairing>(claimed), expected);
    }

    void withoutIdentityAndLink() {
        const auto pairing = test::decodeRecord<TelegramPairing>(bare);
        QCOMPARE(pairing.state, QStringLiteral("pending"));
        QCOMPARE(pairing.identity, std::nullopt);
        QCOMPARE(pairing.url, std::nullopt);
    }

    void identityWithOnlyIdAndName() {
        // The identity stays present with only id and name. The missing username becomes
        // std::nullopt; it does not drop the whole identity.
        const auto pairing =
            test::decodeRecord<TelegramPairing>(test::without(claimed, "/identity/username"));
        QCOMPARE(pairing.identity,
                 std::optional(TelegramIdentity{QStringLiteral("88112233"), QStringLiteral("Ada Byron"),
                                                std::nullopt}));
    }

    // Times stay text: one that is not ISO-8601 decodes, and only the expiry is missing.
    void expiryThatIsNotADate() {
        const auto pairing =
            test::decodeRecord<TelegramPairing>(test::replacing(bare, "/expiresAt", "in ten minutes"));
        QCOMPARE(pairing.expiresAt, QStringLiteral("in ten minutes"));
        // Decoding accepts the text, but VTTime::parse turns it down, while the fractional-second
        // expiry in the claimed sample parses.
        QCOMPARE(VTTime::parse(pairing.expiresAt), std::nullopt);
        QVERIFY(VTTime::parse(test::decodeRecord<TelegramPairing>(claimed).expiresAt));
    }

    // Any state decodes; what it means is the section's business.
    void unknownStatesDecode_data() {
        QTest::addColumn<QString>("state");
        QTest::addRow("revoked") << QStringLiteral("revoked");
        QTest::addRow("upper case") << QStringLiteral("PENDING");
        // An empty QString becomes an empty JSON string, which still decodes and compares equal to
        // an empty QString.
        QTest::addRow("empty") << QString();
    }
    void unknownStatesDecode() {
        QFETCH(QString, state);
        const auto pairing =
            test::decodeRecord<TelegramPairing>(test::replacing(bare, "/state", state.toStdString()));
        QCOMPARE(pairing.state, state);
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        test::addBreakages(claimed,
                           {"/id", "/state", "/expiresAt", "/verification", "/identity/id", "/identity/name"},
                           {"/identity", "/url", "/identity/username"});
        // A JSON string at the top level fails, because the answer must be an object.
        QTest::addRow("not an object") << QByteArray("\"p1\"");
        // An empty body fails as well.
        QTest::addRow("empty answer") << QByteArray();
        // A verification code sent as a number fails; the code must come as text such as "481
        // 302".
        QTest::addRow("verification a number") << test::replacing(bare, "/verification", 481302);
        QTest::addRow("identity a string") << test::replacing(claimed, "/identity", "Ada");
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<TelegramPairing>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        // These match the optional list given to addBreakages above.
        static constexpr const char* pointers[] = {"/identity", "/url", "/identity/username"};
        test::addPointerRows(pointers);
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        QVERIFY(test::isOptionalMember<TelegramPairing>(dec::parse(claimed), pointer));
    }
};

QTEST_GUILESS_MAIN(TelegramPairingTest)
#include "tst_TelegramPairing.moc"
