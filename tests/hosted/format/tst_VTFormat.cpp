/*
 * Data-driven QtTest cases pin the text that VTFormat produces for temperatures and byte counts.
 * Each slot named X_data fills a table of inputs and expected strings. QtTest then runs slot X
 * once per row, and X reads the columns back by name with QFETCH, so names and types must match in
 * each pair. The rows fix rounding, unit changes and what happens with negative, non-finite or
 * out-of-range input.
 */
#include "hosted/format/VTFormat.h"

#include <QtTest>

#include <cstdint>
#include <limits>

using namespace veltrune;

class VTFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows require rounding half away from zero on both signs, with no "-0" for small
    // negatives. NaN, infinities and anything outside the signed 64-bit range give "Unknown".
    // -2^63 is exactly representable as a double and fits, while 2^63 is one past the largest
    // value.
    void celsius_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("expected");
        QTest::addRow("half rounds up") << 41.5 << QStringLiteral("42 °C");
        QTest::addRow("below half rounds down") << 41.49 << QStringLiteral("41 °C");
        QTest::addRow("2.5") << 2.5 << QStringLiteral("3 °C");
        QTest::addRow("-2.5 away from zero") << -2.5 << QStringLiteral("-3 °C");
        QTest::addRow("-0.4 shows no negative zero") << -0.4 << QStringLiteral("0 °C");
        QTest::addRow("-0.5") << -0.5 << QStringLiteral("-1 °C");
        QTest::addRow("zero") << 0.0 << QStringLiteral("0 °C");
        QTest::addRow("large but representable") << 9.2e18 << QStringLiteral("9200000000000000000 °C");
        QTest::addRow("lowest 64-bit value") << -9223372036854775808.0 << QStringLiteral("-9223372036854775808 °C");
        QTest::addRow("2^63 does not fit") << 9223372036854775808.0 << QStringLiteral("Unknown");
        QTest::addRow("huge") << 1e300 << QStringLiteral("Unknown");
        QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("Unknown");
        QTest::addRow("+inf") << std::numeric_limits<double>::infinity() << QStringLiteral("Unknown");
        QTest::addRow("-inf") << -std::numeric_limits<double>::infinity() << QStringLiteral("Unknown");
    }
    void celsius() {
        QFETCH(double, degrees);
        QFETCH(QString, expected);
        QCOMPARE(VTFormat::celsius(degrees), expected);
    }

    // The expected text is built from the code point U+00B0 rather than a literal, so this check
    // does not rely on how the source text is encoded.
    void celsiusUsesTheDegreeSign() {
        QCOMPARE(VTFormat::celsius(20.0), QString(QStringLiteral("20 ") + QChar(0x00B0) + QLatin1Char('C')));
    }

    // Units step by 1000, not 1024. Below 10 a unit shows one decimal, dropped when it is zero:
    // 1049 is 1.049 KB, rounded to 1.0 and printed "1 KB", and 9950 rounds to 10.0, printed as a
    // whole "10 KB". From 10 up the value rounds half up to a whole. Reaching 1000 moves to the
    // next unit (999500 gives "1 MB"), but PB is the last unit, so 10^18 reads "1000 PB" and the
    // qint64 maximum, about 9223.37 PB, reads "9223 PB".
    void bytes_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::addRow("lowest") << std::numeric_limits<qint64>::min() << QStringLiteral("0 B");
        QTest::addRow("negative") << qint64(-1) << QStringLiteral("0 B");
        QTest::addRow("zero") << qint64(0) << QStringLiteral("0 B");
        QTest::addRow("one") << qint64(1) << QStringLiteral("1 B");
        QTest::addRow("999") << qint64(999) << QStringLiteral("999 B");
        QTest::addRow("1000") << qint64(1000) << QStringLiteral("1 KB");
        QTest::addRow("1049: tenths round to a whole") << qint64(1049) << QStringLiteral("1 KB");
        QTest::addRow("1050") << qint64(1050) << QStringLiteral("1.1 KB");
        QTest::addRow("1500") << qint64(1500) << QStringLiteral("1.5 KB");
        QTest::addRow("9949") << qint64(9949) << QStringLiteral("9.9 KB");
        QTest::addRow("9950: tenths reach 10") << qint64(9950) << QStringLiteral("10 KB");
        QTest::addRow("12345") << qint64(12345) << QStringLiteral("12 KB");
        QTest::addRow("12500 rounds half up") << qint64(12500) << QStringLiteral("13 KB");
        QTest::addRow("999499") << qint64(999499) << QStringLiteral("999 KB");
        QTest::addRow("999500 moves up a unit") << qint64(999500) << QStringLiteral("1 MB");
        QTest::addRow("999999") << qint64(999999) << QStringLiteral("1 MB");
        QTest::addRow("1000000") << qint64(1000000) << QStringLiteral("1 MB");
        QTest::addRow("1250000 rounds half up") << qint64(1250000) << QStringLiteral("1.3 MB");
        QTest::addRow("1 GB") << qint64(1000000000) << QStringLiteral("1 GB");
        QTest::addRow("999.5 GB") << qint64(999500000000) << QStringLiteral("1 TB");
        QTest::addRow("2.5 TB") << qint64(2500000000000) << QStringLiteral("2.5 TB");
        QTest::addRow("1 PB") << qint64(1000000000000000) << QStringLiteral("1 PB");
        QTest::addRow("PB is the last unit") << qint64(1000000000000000000) << QStringLiteral("1000 PB");
        QTest::addRow("highest") << std::numeric_limits<qint64>::max() << QStringLiteral("9223 PB");
    }
    void bytes() {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(VTFormat::bytes(count), expected);
    }

    // The spoken form rounds half up to a whole number, with no decimals, and always uses the
    // plural. Unlike bytes(), a value that rounds up to 1000 stays in its unit: 999999 is 999.999
    // KB and reads "1000 kilobytes", not "1 megabytes".
    void spokenBytes_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::addRow("negative") << qint64(-1) << QStringLiteral("0 bytes");
        QTest::addRow("zero") << qint64(0) << QStringLiteral("0 bytes");
        QTest::addRow("no singular") << qint64(1) << QStringLiteral("1 bytes");
        QTest::addRow("999") << qint64(999) << QStringLiteral("999 bytes");
        QTest::addRow("1000") << qint64(1000) << QStringLiteral("1 kilobytes");
        QTest::addRow("1499") << qint64(1499) << QStringLiteral("1 kilobytes");
        QTest::addRow("1500 rounds half up, no decimals") << qint64(1500) << QStringLiteral("2 kilobytes");
        QTest::addRow("999999 stays in kilobytes") << qint64(999999) << QStringLiteral("1000 kilobytes");
        QTest::addRow("1000000") << qint64(1000000) << QStringLiteral("1 megabytes");
        QTest::addRow("gigabytes") << qint64(2400000000) << QStringLiteral("2 gigabytes");
        QTest::addRow("terabytes") << qint64(3500000000000) << QStringLiteral("4 terabytes");
        QTest::addRow("PB is the last unit") << qint64(1000000000000000000) << QStringLiteral("1000 petabytes");
        QTest::addRow("highest") << std::numeric_limits<qint64>::max() << QStringLiteral("9223 petabytes");
    }
    void spokenBytes() {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(VTFormat::spokenBytes(count), expected);
    }
};

// Runs the tests under a QCoreApplication with no GUI; the .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(VTFormatTest)
#include "tst_VTFormat.moc"
