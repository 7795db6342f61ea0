/*
 * Checks decoding of a sentinel status view, with its optional last command and that command's
 * optional result. A full sample goes through dec::value, and completeView fills in the one
 * optional member the sample leaves null, so every optional pointer can be tested for removal.
 * Required members must throw DecodingError when missing, null or mistyped, while optional ones
 * may be absent or null. Unknown state texts pass through unchanged, and equality must notice
 * nested changes.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/SentinelStatusView.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

dec::Json sentinelView() {
    // result.reason is null here, and attempt is not part of the expected result.
    return dec::parse(R"({
      "machineId":"mac_7Q2c","revision":"s-5","presence":"running","version":"1.4.2",
      "lastStartedAt":"2024-05-01T22:00:07Z","observedAt":"2024-05-02T09:13:58Z",
      "supportedCommands":["restart_agent","self_update"],
      "lastCommand":{"id":"cmd_41","kind":"restart_agent","state":"applied",
                     "requestedAt":"2024-05-02T08:59:00Z","settledAt":"2024-05-02T08:59:04Z",
                     "result":{"kind":"restarted","code":"ok","detail":"Agent restarted in 3.1 s","reason":null,
                               "observedAt":"2024-05-02T08:59:04Z","attempt":1}}})");
}

// The same answer with every optional member present.
QByteArray completeView() {
    // Fills result/reason, the only optional member that is null in the sample, so every listed
    // optional member is present.
    return QByteArray::fromStdString(
        test::withMember(sentinelView(), "/lastCommand/result/reason", R"("agent_unresponsive")").dump());
}

// lastCommand and result are optional as wholes, and their inner optional members are listed too.
const char* const optionalMembers[] = {"/version", "/lastStartedAt", "/observedAt", "/lastCommand",
                                       "/lastCommand/settledAt", "/lastCommand/result", "/lastCommand/result/code",
                                       "/lastCommand/result/detail", "/lastCommand/result/reason"};

} // namespace

class SentinelStatusViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        const SentinelResult result{
            .kind = QStringLiteral("restarted"),
            .code = QStringLiteral("ok"),
            .detail = QStringLiteral("Agent restarted in 3.1 s"),
            .reason = std::nullopt,
            .observedAt = QStringLiteral("2024-05-02T08:59:04Z"),
        };
        // version, lastStartedAt and observedAt are optional members. reason stays empty because
        // the sample has null.
        const SentinelStatusView expected{
            .machineId = QStringLiteral("mac_7Q2c"),
            .revision = QStringLiteral("s-5"),
            .presence = QStringLiteral("running"),
            .version = QStringLiteral("1.4.2"),
            .lastStartedAt = QStringLiteral("2024-05-01T22:00:07Z"),
            .observedAt = QStringLiteral("2024-05-02T09:13:58Z"),
            .supportedCommands = {QStringLiteral("restart_agent"), QStringLiteral("self_update")},
            .lastCommand = SentinelStatusView::LastCommand{
                .id = QStringLiteral("cmd_41"),
                .kind = QStringLiteral("restart_agent"),
                .state = QStringLiteral("applied"),
                .requestedAt = QStringLiteral("2024-05-02T08:59:00Z"),
                .settledAt = QStringLiteral("2024-05-02T08:59:04Z"),
                .result = result,
            },
        };
        QVERIFY(dec::value<SentinelStatusView>(sentinelView()) == expected);
    }

    void theSmallestAnswerDecodes() {
        // Only machineId, revision, presence and supportedCommands are required. Every optional
        // member comes back empty, and an empty command list is accepted.
        const auto view = dec::value<SentinelStatusView>(dec::parse(
            R"({"machineId":"mac_7Q2c","revision":"s-1","presence":"not_installed","supportedCommands":[]})"));
        QVERIFY(view.supportedCommands.empty());
        QCOMPARE(view.version, std::nullopt);
        QCOMPARE(view.lastStartedAt, std::nullopt);
        QCOMPARE(view.observedAt, std::nullopt);
        QCOMPARE(view.lastCommand, std::nullopt);
    }

    void aPendingCommandHasNoSettlementYet() {
        // Each withMember call builds on the previous result. A command with settledAt nulled and
        // result removed still decodes, with both empty while the command itself stays present.
        auto json = test::withMember(sentinelView(), "/lastCommand/settledAt", "null");
        json = test::withMember(json, "/lastCommand/result", QByteArray());
        json = test::withMember(json, "/lastCommand/state", R"("pending")");
        const auto command = dec::value<SentinelStatusView>(json).lastCommand;
        QVERIFY(command.has_value());
        QCOMPARE(command->settledAt, std::nullopt);
        QCOMPARE(command->result, std::nullopt);
    }

    void supportedCommandsKeepTheirOrder() {
        // Order and duplicates are kept, so the list is neither sorted nor deduplicated.
        const auto view = dec::value<SentinelStatusView>(
            test::withMember(sentinelView(), "/supportedCommands", R"(["self_update","restart_agent","self_update"])"));
        QCOMPARE(view.supportedCommands, (std::vector<QString>{"self_update", "restart_agent", "self_update"}));
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // Four required members, each missing and null, give 8 rows.
        for (const char* key : {"machineId", "revision", "presence", "supportedCommands"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
        }
        QTest::addRow("supportedCommands a string") << QStringLiteral("/supportedCommands") << QByteArray(R"("self_update")");
        QTest::addRow("supportedCommands with a number") << QStringLiteral("/supportedCommands/1") << QByteArray("2");
        // Each command name must be a string, so a number or a null element fails the whole view.
        QTest::addRow("supportedCommands with null") << QStringLiteral("/supportedCommands/0") << QByteArray("null");
        QTest::addRow("version a number") << QStringLiteral("/version") << QByteArray("1.4");
        // Inside lastCommand, id, kind, state and requestedAt are required. settledAt must be text
        // when given, so false fails.
        for (const char* key : {"id", "kind", "state", "requestedAt"}) {
            const QString pointer = QStringLiteral("/lastCommand/") + QLatin1String(key);
            QTest::addRow("lastCommand %s missing", key) << pointer << QByteArray();
            QTest::addRow("lastCommand %s null", key) << pointer << QByteArray("null");
        }
        QTest::addRow("lastCommand settledAt a bool") << QStringLiteral("/lastCommand/settledAt") << QByteArray("false");
        // Inside result, kind and observedAt are required, and result itself must be an object.
        QTest::addRow("result without kind") << QStringLiteral("/lastCommand/result/kind") << QByteArray();
        QTest::addRow("result without observedAt") << QStringLiteral("/lastCommand/result/observedAt") << QByteArray();
        QTest::addRow("result detail an object") << QStringLiteral("/lastCommand/result/detail") << QByteArray("{}");
        QTest::addRow("result a string") << QStringLiteral("/lastCommand/result") << QByteArray(R"("ok")");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<SentinelStatusView>(test::withMember(sentinelView(), pointer, replacement)));
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // Required pointers, including the first command name, go first and the optional ones
        // second, on the complete view.
        test::addBreakages(completeView(),
                           {"/machineId", "/revision", "/presence", "/supportedCommands", "/supportedCommands/0",
                            "/lastCommand/id", "/lastCommand/kind", "/lastCommand/state", "/lastCommand/requestedAt",
                            "/lastCommand/result/kind", "/lastCommand/result/observedAt"},
                           optionalMembers);
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<SentinelStatusView>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        test::addPointerRows(optionalMembers);
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        QVERIFY(test::isOptionalMember<SentinelStatusView>(dec::parse(completeView()), pointer));
    }

    void unknownStatesDecodeUnchanged() {
        // presence and the command state stay raw text, so values outside the sample's set decode
        // as written.
        auto json = test::withMember(sentinelView(), "/presence", R"("quarantined")");
        json = test::withMember(json, "/lastCommand/state", R"("superseded")");
        const auto view = dec::value<SentinelStatusView>(json);
        QCOMPARE(view.presence, QStringLiteral("quarantined"));
        QCOMPARE(view.lastCommand->state, QStringLiteral("superseded"));
    }

    void equalityReachesTheResult() {
        const auto view = dec::value<SentinelStatusView>(sentinelView());
        // An empty-string reason differs from null, and a duplicated command name differs from the
        // original list, so equality reaches nested and array members.
        QVERIFY(view != dec::value<SentinelStatusView>(test::withMember(sentinelView(), "/lastCommand/result/reason", R"("")")));
        QVERIFY(view != dec::value<SentinelStatusView>(test::withMember(sentinelView(), "/supportedCommands/1", R"("restart_agent")")));
    }
};

QTEST_GUILESS_MAIN(SentinelStatusViewTest)
#include "tst_SentinelStatusView.moc"
