/*
 * Tests how the local agent's status line and its install record are decoded, without starting any
 * process. `statusLine` passes raw output bytes to `LocalAgentStatus::fromOutput`. Each row
 * expects either a status with no scopes and no machine id, or a `DecodingError`. `installRecord`
 * checks `decoding::value<InstallRecord>` on parsed JSON objects that are well formed, empty, or
 * wrongly typed.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/local/InstallRecord.h"
#include "hosted/local/LocalAgentStatus.h"

#include <QtTest>

using namespace veltrune;

// The records' own decoding, apart from any process.
class LocalAgentRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusLine_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("decodes");
        // The base line carries each field these rows treat as required, with an empty
        // connectivity string and no scopes, so every row that decodes must yield zero scopes.
        const QByteArray line = R"({"installed":false,"loaded":false,"enrolled":false,"connectivity":"","browseAll":false,"scopes":[]})";
        QTest::addRow("the line alone") << line << true;
        // Log lines before the object, blank lines after it and surrounding spaces are all
        // accepted, as long as the object itself sits on one line.
        QTest::addRow("after logs") << "a\nb\n" + line << true;
        QTest::addRow("followed by empty lines") << line + "\n\n\n" << true;
        QTest::addRow("surrounded by spaces") << "  " + line + "  \n" << true;
        // A newline inserted at byte 10 splits the object across two lines, so no single line
        // holds a whole object and decoding fails.
        QTest::addRow("split over two lines") << QByteArray(line).insert(10, '\n') << false;
        // Two objects on one line are rejected rather than reduced to the first one.
        QTest::addRow("two objects on the line") << line + line << false;
        QTest::addRow("a scope id that is a number")
            << QByteArray(R"({"installed":false,"loaded":false,"enrolled":false,"connectivity":"","browseAll":false,"scopes":[{"id":1,"label":"x"}]})")
            << false;
        QTest::addRow("machineId a number")
            << QByteArray(R"({"installed":false,"loaded":false,"enrolled":false,"connectivity":"","browseAll":false,"scopes":[],"machineId":7})")
            << false;
        QTest::addRow("connectivity missing")
            << QByteArray(R"({"installed":false,"loaded":false,"enrolled":false,"browseAll":false,"scopes":[]})") << false;
    }
    void statusLine() {
        QFETCH(QByteArray, output);
        QFETCH(bool, decodes);
        // Only success and `DecodingError` are expected; any other exception escapes and fails the
        // row.
        try {
            const auto status = LocalAgentStatus::fromOutput(output);
            QVERIFY(decodes);
            // Every decodable row has an empty scopes array and no `machineId`, so these two
            // checks hold for all of them.
            QCOMPARE(status.scopes.size(), std::size_t(0));
            QCOMPARE(status.machineId, std::optional<QString>());
        } catch (const DecodingError&) {
            QVERIFY(!decodes);
        }
    }

    void installRecord() {
        QCOMPARE(decoding::value<InstallRecord>(decoding::parse(R"({"repoRoot":"/opt/agent","version":3})")).repoRoot,
                 QStringLiteral("/opt/agent"));
        // An object that also carries `version` decodes, but an empty object lacks `repoRoot` and
        // must throw, as must a `repoRoot` given as an array.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoding::value<InstallRecord>(decoding::parse("{}")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoding::value<InstallRecord>(decoding::parse(R"({"repoRoot":["/a"]})")));
    }
};

QTEST_GUILESS_MAIN(LocalAgentRecordsTest)
#include "tst_LocalAgentRecords.moc"
