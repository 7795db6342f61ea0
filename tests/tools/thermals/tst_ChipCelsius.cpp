/*
 * Table-driven Qt tests for two functions: sensorTier, which maps a sensor name to a tier, and
 * chipCelsius, which reduces a list of named readings to one optional temperature. The tier rows
 * fix which case-sensitive names count as die or package sensors (1), SoC sensors (2) or neither
 * (0). The chipCelsius rows show how those tiers steer the result: the mean of the valid readings
 * of the best tier present, with out-of-range values dropped, a Tctl dropped beside its chip's
 * Tdie, and the mean rounded to one decimal.
 */
#include "tools/thermals/ChipCelsius.h"
#include "tools/thermals/SensorTier.h"

#include <QtTest>

#include <limits>
#include <vector>

using namespace veltrune::thermals;

using Readings = QList<QPair<QByteArray, double>>;
// Declares the list as a meta-type so QTest data columns can carry it.
Q_DECLARE_METATYPE(Readings)

class tst_ChipCelsius : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sensorTier_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("tier");

        QTest::addRow("AMD Tdie") << QByteArray("k10temp/Tdie") << 1;
        QTest::addRow("AMD Tctl") << QByteArray("k10temp/Tctl") << 1;
        QTest::addRow("zenpower Tdie") << QByteArray("zenpower/Tdie") << 1;
        QTest::addRow("zenpower Tctl") << QByteArray("zenpower/Tctl") << 1;
        QTest::addRow("Intel package") << QByteArray("coretemp/Package id 0") << 1;
        QTest::addRow("Intel second package") << QByteArray("coretemp/Package id 1") << 1;
        QTest::addRow("Intel package zone") << QByteArray("x86_pkg_temp") << 1;
        QTest::addRow("ARM CPU zone") << QByteArray("cpu-thermal") << 1;
        QTest::addRow("ARM CPU monitor") << QByteArray("cpu_thermal") << 1;
        QTest::addRow("SoC zone") << QByteArray("soc-thermal") << 2;
        QTest::addRow("SoC monitor") << QByteArray("soc_thermal") << 2;

        // All these rows must get tier 0: other sensors of the same chips, changed case, a longer
        // zone name, a label without its chip prefix and an empty name.
        QTest::addRow("AMD die complex") << QByteArray("k10temp/Tccd1") << 0;
        QTest::addRow("Intel core") << QByteArray("coretemp/Core 0") << 0;
        QTest::addRow("drive") << QByteArray("nvme/Composite") << 0;
        QTest::addRow("ACPI zone") << QByteArray("acpitz") << 0;
        QTest::addRow("label in capitals") << QByteArray("k10temp/TDIE") << 0;
        QTest::addRow("chip in capitals") << QByteArray("K10TEMP/Tdie") << 0;
        QTest::addRow("package in lower case") << QByteArray("coretemp/package id 0") << 0;
        QTest::addRow("zone in capitals") << QByteArray("X86_PKG_TEMP") << 0;
        QTest::addRow("SoC in capitals") << QByteArray("SOC_THERMAL") << 0;
        QTest::addRow("longer zone name") << QByteArray("cpu-thermal-2") << 0;
        QTest::addRow("label on its own") << QByteArray("Tdie") << 0;
        QTest::addRow("empty") << QByteArray() << 0;
    }

    void sensorTier()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, tier);
        QCOMPARE(veltrune::thermals::sensorTier(name.constData()), tier);
    }

    void chipCelsius_data()
    {
        // NaN and infinities let rows show that non-finite readings are dropped just as
        // out-of-range ones are.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<double>("celsius"); // -1 for none

        QTest::addRow("no readings") << Readings{} << -1.0;
        QTest::addRow("only untiered sensors") << Readings{{"nvme/Composite", 40}, {"acpitz", 30}} << -1.0;
        // Tier 1 beats tier 2: the SoC 60 is ignored and the result is the mean of the two Tdie
        // readings, (45 + 46) / 2 = 45.5.
        QTest::addRow("die readings win over SoC")
            << Readings{{"k10temp/Tdie", 45}, {"soc-thermal", 60}, {"zenpower/Tdie", 46}} << 45.5;
        // Tctl carries a fixed offset on chips that also show Tdie.
        QTest::addRow("Tctl left out beside its chip's Tdie")
            << Readings{{"k10temp/Tdie", 45}, {"soc-thermal", 60}, {"k10temp/Tctl", 55}} << 45.0;
        // Order does not matter: the Tctl of 72 listed before its Tdie is still dropped, and 45.25
        // rounds to 45.3.
        QTest::addRow("Tctl left out beside its chip's Tdie listed later")
            << Readings{{"zenpower/Tctl", 72}, {"zenpower/Tdie", 45.25}} << 45.3;
        // The Tctl is dropped only for a chip that also has a Tdie; k10temp has only Tctl here, so
        // the mean is (52 + 40) / 2 = 46.0.
        QTest::addRow("Tctl of a chip without Tdie kept")
            << Readings{{"k10temp/Tctl", 52}, {"zenpower/Tdie", 40}} << 46.0;
        QTest::addRow("only Tctl") << Readings{{"k10temp/Tctl", 52.125}} << 52.1;
        // No tier-1 reading, so both SoC spellings are averaged, (50.0 + 50.5) / 2 = 50.25,
        // rounding up to 50.3; the nvme 90 is untiered and never counts.
        QTest::addRow("SoC readings when no die reading")
            << Readings{{"soc_thermal", 50.0}, {"nvme/Composite", 90}, {"soc-thermal", 50.5}} << 50.3;
        QTest::addRow("half rounds away from zero") << Readings{{"cpu-thermal", 50.25}} << 50.3;
        QTest::addRow("below half rounds down") << Readings{{"cpu-thermal", 50.24}} << 50.2;
        // Core 0 at 90 is tier 0, so the result is (61 + 64) / 2 = 62.5.
        QTest::addRow("mean of packages") << Readings{{"coretemp/Package id 0", 61}, {"coretemp/Package id 1", 64},
                                                      {"coretemp/Core 0", 90}} << 62.5;
        QTest::addRow("whole degrees") << Readings{{"x86_pkg_temp", 45}} << 45.0;
        // The accepted band is open at both ends, above 1.0 and below 150.0: exactly 150.0 and
        // exactly 1.0 give no value, while 149.9 and 1.05 (rounded to 1.1) pass.
        QTest::addRow("150.0 excluded") << Readings{{"k10temp/Tdie", 150.0}} << -1.0;
        QTest::addRow("1.0 excluded") << Readings{{"k10temp/Tdie", 1.0}} << -1.0;
        QTest::addRow("149.9 used") << Readings{{"k10temp/Tdie", 149.9}} << 149.9;
        QTest::addRow("just above 1.0 used") << Readings{{"k10temp/Tdie", 1.05}} << 1.1;
        QTest::addRow("negative excluded") << Readings{{"k10temp/Tdie", -5}} << -1.0;
        // A non-finite Tdie does not count as present, so the same chip's Tctl of 40 is kept
        // rather than dropped.
        QTest::addRow("NaN excluded") << Readings{{"k10temp/Tdie", nan}, {"k10temp/Tctl", 40}} << 40.0;
        QTest::addRow("infinity excluded") << Readings{{"k10temp/Tdie", inf}, {"k10temp/Tctl", 40}} << 40.0;
        QTest::addRow("minus infinity excluded") << Readings{{"k10temp/Tdie", -inf}} << -1.0;
        QTest::addRow("out-of-range die readings fall back to SoC")
            << Readings{{"k10temp/Tdie", 150.0}, {"k10temp/Tctl", nan}, {"soc-thermal", 55}} << 55.0;
        // TDIE in capitals is tier 0, so tier 1 stays empty and the SoC reading wins.
        QTest::addRow("capitals do not count as die")
            << Readings{{"k10temp/TDIE", 80}, {"soc-thermal", 55}} << 55.0;
    }

    void chipCelsius()
    {
        QFETCH(Readings, readings);
        QFETCH(double, celsius);

        // Builds a plain array of Reading, one per table row in the same order, because
        // chipCelsius takes a pointer and a count.
        std::vector<Reading> list(std::size_t(readings.size()));
        for (qsizetype i = 0; i < readings.size(); ++i) {
            list[std::size_t(i)].setName(readings[i].first.constData(), nullptr);
            list[std::size_t(i)].celsius = readings[i].second;
        }
        const std::optional<double> chosen = veltrune::thermals::chipCelsius(list.data(), list.size());
        // A negative expected value marks rows where nothing may be chosen; QCOMPARE on doubles
        // compares fuzzily, so a computed 62.5 need not be bit-identical to the literal.
        if (celsius < 0) {
            QVERIFY(!chosen);
        } else {
            QVERIFY(chosen);
            QCOMPARE(*chosen, celsius);
        }
    }
};

// Runs the tests with a QCoreApplication since no widgets are needed; the moc include below
// supplies meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(tst_ChipCelsius)
#include "tst_ChipCelsius.moc"
