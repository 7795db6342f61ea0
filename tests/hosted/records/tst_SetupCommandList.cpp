/*
 * Checks that a setup-command list answer decodes into a SetupCommandList: the realistic sample
 * below, optional members left out or null, an empty token list, and answers broken one member at
 * a time. commandList() is the base for every case. Each test edits one member through
 * test::withMember and then decodes with dec::value, or builds raw text for test::decodeRecord.
 * The breakage and optional-member tables use completeList(), where token 1 carries every optional
 * member, so all their pointers point into token 1.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/SetupCommandList.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// GET "/v1/machine-enrollments/tokens".
dec::Json commandList() {
    // Token 0 has no redeemedMachineId. Token 1 has a null platform and a "note" member inside
    // scope, and the top level has a "limit" member. The record models neither of those two
    // members, so a passing decode shows that unknown members are ignored.
    return dec::parse(R"({
      "revision":"sc-31",
      "tokens":[
        {"id":"enr_5Hq","revision":"1","state":"pending","scope":{"machineName":"Build box","platform":"linux"},
         "createdAt":"2024-05-02T08:00:00Z","expiresAt":"2024-05-02T09:00:00Z","createdBy":"user_1"},
        {"id":"enr_2Zx","revision":"4","state":"redeemed","scope":{"machineName":"Mini","platform":null,"note":"x"},
         "createdAt":"2024-04-28T08:00:00Z","expiresAt":"2024-04-28T09:00:00Z","redeemedMachineId":"mac_99"}],
      "limit":10})");
}

// The same answer with every optional member present.
QByteArray completeList() {
    // Only token 1's null platform is replaced with a string. Token 1 already has
    // redeemedMachineId, so after this edit both of its optional members are present. That is what
    // the removal and null checks in the tables need.
    return QByteArray::fromStdString(test::withMember(commandList(), "/tokens/1/scope/platform", R"("macos")").dump());
}

} // namespace

class SetupCommandListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        // The null platform of token 1 and the missing redeemedMachineId of token 0 both come out
        // as std::nullopt. The "note" and "limit" members leave no trace in the expected value.
        const SetupCommandList expected{
            .revision = QStringLiteral("sc-31"),
            .tokens = {
                SetupCommandSummary{"enr_5Hq", "1", "pending", {"Build box", QStringLiteral("linux")}, "2024-05-02T08:00:00Z",
                                    "2024-05-02T09:00:00Z", std::nullopt},
                SetupCommandSummary{"enr_2Zx", "4", "redeemed", {"Mini", std::nullopt}, "2024-04-28T08:00:00Z",
                                    "2024-04-28T09:00:00Z", QStringLiteral("mac_99")},
            },
        };
        QVERIFY(dec::value<SetupCommandList>(commandList()) == expected);
    }

    void scopeWithoutPlatformDecodes() {
        // An empty QByteArray as the replacement removes the member instead of writing a value, as
        // the "missing" rows in breakagesFail_data rely on.
        const auto list = dec::value<SetupCommandList>(test::withMember(commandList(), "/tokens/0/scope/platform", QByteArray()));
        QCOMPARE(list.tokens[0].scope.machineName, QStringLiteral("Build box"));
        QCOMPARE(list.tokens[0].scope.platform, std::nullopt);
    }

    void withoutRedeemedMachineIdDecodes() {
        const auto list = dec::value<SetupCommandList>(test::withMember(commandList(), "/tokens/1/redeemedMachineId", QByteArray()));
        QCOMPARE(list.tokens[1].redeemedMachineId, std::nullopt);
    }

    void noTokensDecodes() {
        // An empty array is still an array, so the list decodes with zero tokens instead of
        // failing.
        QVERIFY(dec::value<SetupCommandList>(test::withMember(commandList(), "/tokens", "[]")).tokens.empty());
    }

    // Each row pairs a JSON pointer with replacement text: empty removes the member, "null" writes
    // a JSON null, and anything else is written in as JSON. The per-token required members are
    // broken on token 1, which is the only token with redeemedMachineId.
    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        for (const char* key : {"revision", "tokens"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
        }
        // "tokens" has to be an array, and an empty object in its place fails.
        QTest::addRow("tokens an object") << QStringLiteral("/tokens") << QByteArray("{}");
        for (const char* key : {"id", "revision", "state", "scope", "createdAt", "expiresAt"}) {
            const QString pointer = QStringLiteral("/tokens/1/") + QLatin1String(key);
            QTest::addRow("token %s missing", key) << pointer << QByteArray();
            QTest::addRow("token %s null", key) << pointer << QByteArray("null");
        }
        // A token's revision must be a JSON string, so the number 1 fails even though its text
        // would match.
        QTest::addRow("revision a number") << QStringLiteral("/tokens/0/revision") << QByteArray("1");
        QTest::addRow("scope without machineName") << QStringLiteral("/tokens/0/scope/machineName") << QByteArray();
        QTest::addRow("scope platform a number") << QStringLiteral("/tokens/0/scope/platform") << QByteArray("2");
        QTest::addRow("scope a string") << QStringLiteral("/tokens/0/scope") << QByteArray(R"("Build box")");
        QTest::addRow("redeemedMachineId a bool") << QStringLiteral("/tokens/1/redeemedMachineId") << QByteArray("true");
        // A null element inside "tokens" fails the whole list. It is not skipped.
        QTest::addRow("a token null") << QStringLiteral("/tokens/0") << QByteArray("null");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<SetupCommandList>(test::withMember(commandList(), pointer, replacement)));
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // The first pointer list names required members and the second names optional ones. Only
        // wrong types are expected to fail for the optional ones, since leaving them out or
        // setting them to null is allowed.
        test::addBreakages(completeList(),
                           {"/revision", "/tokens", "/tokens/1", "/tokens/1/id", "/tokens/1/revision", "/tokens/1/state",
                            "/tokens/1/scope", "/tokens/1/scope/machineName", "/tokens/1/createdAt",
                            "/tokens/1/expiresAt"},
                           {"/tokens/1/scope/platform", "/tokens/1/redeemedMachineId"});
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<SetupCommandList>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addRow("platform") << QStringLiteral("/tokens/1/scope/platform");
        QTest::addRow("redeemedMachineId") << QStringLiteral("/tokens/1/redeemedMachineId");
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        // The check runs on completeList(), so each optional member is present before it is taken
        // out or set to null.
        QVERIFY(test::isOptionalMember<SetupCommandList>(dec::parse(completeList()), pointer));
    }

    void unknownStateDecodesUnchanged() {
        // State is kept as plain text, so a word outside the usual set survives decoding
        // unchanged.
        const auto list = dec::value<SetupCommandList>(test::withMember(commandList(), "/tokens/0/state", R"("suspended")"));
        QCOMPARE(list.tokens[0].state, QStringLiteral("suspended"));
    }

    // Two lists with the same tokens in reverse order are unequal, and so are lists differing only
    // in one nested optional.
    void equalityComparesTokensInOrder() {
        const auto list = dec::value<SetupCommandList>(commandList());
        auto reversed = list;
        std::reverse(reversed.tokens.begin(), reversed.tokens.end());
        QVERIFY(list != reversed);
        QVERIFY(list != dec::value<SetupCommandList>(test::withMember(commandList(), "/tokens/0/scope/platform", "null")));
    }
};

QTEST_GUILESS_MAIN(SetupCommandListTest)
#include "tst_SetupCommandList.moc"
