/*
 * Checks decoding of MintedSetupCommand, the answer that carries a new machine enrollment's setup
 * command. minted() rebuilds the sample for each use, and test::withMember swaps or removes one
 * member per case. The cases check the full decode, check that the command's whitespace survives,
 * and check that each of the four members must be a present, non-null string.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/MintedSetupCommand.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// Links in the answers below write their slashes as "\/" (a JSON escape for "/"): moc reads
// raw strings as plain ones and would take a "//" inside them for a comment.
// POST "/v1/machine-enrollments/tokens".
dec::Json minted() {
    // scope has no field in MintedSetupCommand and is skipped. The escaped slashes in command come
    // back as plain "/" in the expected value.
    return dec::parse(R"({"id":"enr_8Kd","revision":"1","expiresAt":"2024-05-02T10:00:00Z",
      "command":"curl -fsSL https:\/\/get.example.com\/install.sh | sh -s -- --token vt_enr_8Kd.0123456789abcdef",
      "scope":{"machineName":"Build box"}})");
}

} // namespace

class MintedSetupCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        const MintedSetupCommand expected{
            .id = QStringLiteral("enr_8Kd"),
            .command = QStringLiteral(
                "curl -fsSL https://get.example.com/install.sh | sh -s -- --token vt_enr_8Kd.0123456789abcdef"),
            .expiresAt = QStringLiteral("2024-05-02T10:00:00Z"),
            .revision = QStringLiteral("1"),
        };
        QVERIFY(dec::value<MintedSetupCommand>(minted()) == expected);
    }

    void theCommandKeepsItsWhitespace() {
        // Leading and trailing spaces, a tab and a newline all stay, so decoding does no trimming.
        const auto command = dec::value<MintedSetupCommand>(test::withMember(minted(), "/command", R"("  run\tonce \n")"));
        QCOMPARE(command.command, QStringLiteral("  run\tonce \n"));
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // revision is a string too: the number 1 is refused, as are arrays holding a string.
        for (const char* key : {"id", "command", "expiresAt", "revision"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
            QTest::addRow("%s an array", key) << pointer << QByteArray(R"(["x"])");
            QTest::addRow("%s a number", key) << pointer << QByteArray("1");
        }
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<MintedSetupCommand>(test::withMember(minted(), pointer, replacement)));
    }
};

QTEST_GUILESS_MAIN(MintedSetupCommandTest)
#include "tst_MintedSetupCommand.moc"
