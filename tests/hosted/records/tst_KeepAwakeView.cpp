/*
 * Checks decoding of KeepAwakeView and its nested KeepAwakeState and KeepAwakeGrant.
 * keepAwakeView() parses one realistic answer. Each test edits it through test::withMember, which
 * swaps the member at a JSON pointer for new JSON text, or drops it when the text is empty, and
 * then decodes with dec::value. Required members must throw DecodingError when missing, null or
 * mistyped, while the grant and code may be absent.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/KeepAwakeView.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// The state is active with a grant and a null code; grantId is not part of KeepAwakeGrant and must
// be ignored.
dec::Json keepAwakeView() {
    return dec::parse(R"({
      "machineId":"mac_7Q2c","revision":"ka-12","minDurationSeconds":900,"maxDurationSeconds":28800,
      "keepAwakeSupported":true,"scheduledWakeSupported":false,
      "state":{"kind":"active","observedAt":"2024-05-02T09:14:00Z","code":null,
               "grant":{"grantedUntil":"2024-05-02T13:14:00Z","scheduledWakeArmed":false,"reason":"user_request",
                        "grantId":"g_1"}}})");
}

// The same answer with every optional member present.
QByteArray completeView() {
    // dump() turns the edited document back into bytes, the form addBreakages and decodeRecord
    // take.
    return QByteArray::fromStdString(test::withMember(keepAwakeView(), "/state/code", R"("wake_unavailable")").dump());
}

} // namespace

class KeepAwakeViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        // Designated initializers must follow declaration order; the grant inside is built
        // positionally as grantedUntil, scheduledWakeArmed, reason.
        const KeepAwakeView expected{
            .machineId = QStringLiteral("mac_7Q2c"),
            .revision = QStringLiteral("ka-12"),
            .state = {.kind = QStringLiteral("active"),
                      .grant = KeepAwakeGrant{QStringLiteral("2024-05-02T13:14:00Z"), false, QStringLiteral("user_request")},
                      .code = std::nullopt,
                      .observedAt = QStringLiteral("2024-05-02T09:14:00Z")},
            .minDurationSeconds = 900,
            .maxDurationSeconds = 28800,
            .keepAwakeSupported = true,
            .scheduledWakeSupported = false,
        };
        QVERIFY(dec::value<KeepAwakeView>(keepAwakeView()) == expected);
    }

    void activeWithoutGrantDecodes() {
        // An active kind without a grant still decodes, so kind and grant are not checked against
        // each other.
        const auto view = dec::value<KeepAwakeView>(test::withMember(keepAwakeView(), "/state/grant", QByteArray()));
        QCOMPARE(view.state.kind, QStringLiteral("active"));
        QCOMPARE(view.state.grant, std::nullopt);
    }

    void aFailedStateCarriesItsCode() {
        // A state decodes on its own; here code is set and grant absent, the reverse of the
        // sample.
        const auto state = dec::value<KeepAwakeState>(
            dec::parse(R"({"kind":"failed","code":"power_assertion_denied","observedAt":"2024-05-02T09:14:00Z"})"));
        QCOMPARE(state.kind, QStringLiteral("failed"));
        QCOMPARE(state.code, std::optional<QString>(QStringLiteral("power_assertion_denied")));
        QCOMPARE(state.grant, std::nullopt);
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // Each of the seven top-level members gets a row with it removed and one with it null, so
        // all are required and none accepts null.
        for (const char* key : {"machineId", "revision", "state", "minDurationSeconds", "maxDurationSeconds",
                                "keepAwakeSupported", "scheduledWakeSupported"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
        }
        // Numbers must be integral JSON numbers and flags real booleans; a fraction or a quoted
        // value fails.
        QTest::addRow("minDuration fractional") << QStringLiteral("/minDurationSeconds") << QByteArray("900.5");
        QTest::addRow("maxDuration as text") << QStringLiteral("/maxDurationSeconds") << QByteArray(R"("28800")");
        QTest::addRow("keepAwakeSupported as text") << QStringLiteral("/keepAwakeSupported") << QByteArray(R"("true")");
        QTest::addRow("state as text") << QStringLiteral("/state") << QByteArray(R"("active")");
        QTest::addRow("state without kind") << QStringLiteral("/state/kind") << QByteArray();
        QTest::addRow("state without observedAt") << QStringLiteral("/state/observedAt") << QByteArray();
        // code may be missing or null but, when present, must be text.
        QTest::addRow("state code a number") << QStringLiteral("/state/code") << QByteArray("3");
        QTest::addRow("grant without reason") << QStringLiteral("/state/grant/reason") << QByteArray();
        QTest::addRow("grant without grantedUntil") << QStringLiteral("/state/grant/grantedUntil") << QByteArray();
        QTest::addRow("grant without scheduledWakeArmed") << QStringLiteral("/state/grant/scheduledWakeArmed")
                                                          << QByteArray();
        QTest::addRow("grant scheduledWakeArmed null") << QStringLiteral("/state/grant/scheduledWakeArmed")
                                                       << QByteArray("null");
        QTest::addRow("grant an array") << QStringLiteral("/state/grant") << QByteArray("[]");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<KeepAwakeView>(test::withMember(keepAwakeView(), pointer, replacement)));
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // completeView is used so that both optional members are present in the text the breakages
        // start from.
        test::addBreakages(completeView(),
                           {"/machineId", "/revision", "/state", "/state/kind", "/state/observedAt",
                            "/state/grant/grantedUntil", "/state/grant/scheduledWakeArmed", "/state/grant/reason",
                            "/minDurationSeconds", "/maxDurationSeconds", "/keepAwakeSupported",
                            "/scheduledWakeSupported"},
                           {"/state/grant", "/state/code"});
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<KeepAwakeView>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addRow("grant") << QStringLiteral("/state/grant");
        QTest::addRow("code") << QStringLiteral("/state/code");
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        QVERIFY(test::isOptionalMember<KeepAwakeView>(dec::parse(completeView()), pointer));
    }

    void unknownKindDecodesUnchanged() {
        // A kind outside those in the sample is kept as the given text, not rejected.
        const auto view = dec::value<KeepAwakeView>(test::withMember(keepAwakeView(), "/state/kind", R"("paused")"));
        QCOMPARE(view.state.kind, QStringLiteral("paused"));
    }

    void equalityReachesTheGrant() {
        const auto view = dec::value<KeepAwakeView>(keepAwakeView());
        // Changing only the nested scheduledWakeArmed, or dropping the grant, must make the views
        // differ, so == reaches the grant's fields and its presence.
        QVERIFY(view != dec::value<KeepAwakeView>(test::withMember(keepAwakeView(), "/state/grant/scheduledWakeArmed", "true")));
        QVERIFY(view != dec::value<KeepAwakeView>(test::withMember(keepAwakeView(), "/state/grant", QByteArray())));
    }
};

QTEST_GUILESS_MAIN(KeepAwakeViewTest)
#include "tst_KeepAwakeView.moc"
