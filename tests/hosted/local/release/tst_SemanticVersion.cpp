/*
 * Table-driven tests pin down how SemanticVersion reads version text into numbers and compares two
 * versions. components() yields the numeric pieces, or an empty list when the text cannot be read.
 * isNewer() builds on that reading, so the rows for unreadable or overflowing text in the first
 * table decide the outcome of the matching rows in the second.
 */
#include "hosted/local/SemanticVersion.h"

#include <QtTest>

#include <cstdint>
#include <vector>

using namespace veltrune;

using Components = std::vector<std::int64_t>;
// Registers the vector type so QFETCH can carry it as a column.
Q_DECLARE_METATYPE(Components)

class SemanticVersionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void components_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Components>("expected");
        QTest::addRow("three numbers") << QStringLiteral("1.4.2") << Components{1, 4, 2};
        // A single lower-case "v" may lead the text; "V" and "vv" (rows below) make it unreadable.
        QTest::addRow("lower-case v") << QStringLiteral("v1.4") << Components{1, 4};
        // The text from a '-' or '+' onward is dropped, so a pre-release tag or build metadata
        // never reaches the numbers.
        QTest::addRow("pre-release tag") << QStringLiteral("1.4.2-beta.1") << Components{1, 4, 2};
        QTest::addRow("build metadata") << QStringLiteral("1.4.2+77") << Components{1, 4, 2};
        QTest::addRow("both") << QStringLiteral("v2.0.0-rc.1+build.5") << Components{2, 0, 0};
        // Empty pieces between dots are skipped, not read as zero: "1..4." gives {1, 4}.
        QTest::addRow("empty pieces dropped") << QStringLiteral("1..4.") << Components{1, 4};
        QTest::addRow("leading separator") << QStringLiteral("-1.2") << Components{1, 2};
        QTest::addRow("only separators") << QStringLiteral("+-") << Components{};
        QTest::addRow("upper-case V") << QStringLiteral("V1.4") << Components{};
        QTest::addRow("two v") << QStringLiteral("vv1") << Components{};
        // One piece that is not all digits empties the whole result rather than being skipped; the
        // space and Arabic-Indic digit rows show the same.
        QTest::addRow("letter piece") << QStringLiteral("1.4.x") << Components{};
        QTest::addRow("empty") << QString() << Components{};
        QTest::addRow("only v") << QStringLiteral("v") << Components{};
        // The '+' ends the readable part, so only "1." is left and it gives {1}.
        QTest::addRow("sign inside a piece") << QStringLiteral("1.+2") << Components{1};
        QTest::addRow("space") << QStringLiteral("1. 2") << Components{};
        // Leading zeros are read as decimal: "01" is 1 and "002" is 2.
        QTest::addRow("leading zeros") << QStringLiteral("01.002") << Components{1, 2};
        QTest::addRow("largest 64-bit") << QStringLiteral("9223372036854775807") << Components{9223372036854775807};
        // A piece above the 64-bit signed maximum makes the whole text unreadable, even when
        // earlier pieces were fine.
        QTest::addRow("past 64 bits") << QStringLiteral("1.9223372036854775808") << Components{};
        QTest::addRow("far past 64 bits") << QStringLiteral("99999999999999999999999") << Components{};
        QTest::addRow("Arabic-Indic digits") << QStringLiteral("\u0661.\u0662") << Components{};
    }
    void components() {
        QFETCH(QString, text);
        QFETCH(Components, expected);
        QCOMPARE(SemanticVersion::components(text), expected);
    }

    void isNewer_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // Pieces compare as numbers, not as text: 10 is greater than 9, so 1.10 is newer.
        QTest::addRow("1.10 than 1.9") << QStringLiteral("1.10") << QStringLiteral("1.9") << true;
        QTest::addRow("1.9 than 1.10") << QStringLiteral("1.9") << QStringLiteral("1.10") << false;
        QTest::addRow("2 than 1.9.9") << QStringLiteral("2") << QStringLiteral("1.9.9") << true;
        // Missing trailing pieces act as zero, so 1.4 and 1.4.0 are equal in both directions,
        // while 1.4.1 beats 1.4.
        QTest::addRow("1.4 than 1.4.0") << QStringLiteral("1.4") << QStringLiteral("1.4.0") << false;
        QTest::addRow("1.4.0 than 1.4") << QStringLiteral("1.4.0") << QStringLiteral("1.4") << false;
        QTest::addRow("1.2.0 than 1.2") << QStringLiteral("1.2.0") << QStringLiteral("1.2") << false;
        QTest::addRow("1.2.1 than 1.2") << QStringLiteral("1.2.1") << QStringLiteral("1.2") << true;
        QTest::addRow("1.4.1 than 1.4") << QStringLiteral("1.4.1") << QStringLiteral("1.4") << true;
        QTest::addRow("v2.0 than 1.9.9") << QStringLiteral("v2.0") << QStringLiteral("1.9.9") << true;
        // The tag is dropped before comparing, so 2.0-rc1 reads as 2.0 and is not newer than 2.0.
        QTest::addRow("2.0-rc1 than 2.0") << QStringLiteral("2.0-rc1") << QStringLiteral("2.0") << false;
        QTest::addRow("equal") << QStringLiteral("1.4.2") << QStringLiteral("1.4.2") << false;
        QTest::addRow("no digits than 1.0") << QStringLiteral("latest") << QStringLiteral("1.0") << false;
        // An unreadable current version loses to any readable candidate, even "0".
        QTest::addRow("1.0 than empty") << QStringLiteral("1.0") << QString() << true;
        QTest::addRow("0 than empty") << QStringLiteral("0") << QString() << true;
        QTest::addRow("both unreadable") << QStringLiteral("x") << QStringLiteral("y") << false;
        // The overflowing candidate reads as empty, and an unreadable candidate is never newer.
        QTest::addRow("overflowing candidate") << QStringLiteral("99999999999999999999") << QStringLiteral("1")
                                               << false;
        QTest::addRow("than the app's missing version") << QStringLiteral("0.0.1") << QStringLiteral("0.0.0") << true;
        QTest::addRow("largest numbers") << QStringLiteral("9223372036854775807")
                                         << QStringLiteral("9223372036854775806") << true;
    }
    void isNewer() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(SemanticVersion::isNewer(candidate, current), newer);
    }
};

QTEST_GUILESS_MAIN(SemanticVersionTest)
#include "tst_SemanticVersion.moc"
