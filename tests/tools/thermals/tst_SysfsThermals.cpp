// The whole probe over fake sensor trees laid out as the kernel lays out /sys.
#include "tools/thermals/ThermalsProbe.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using veltrune::thermals::probeThermals;

namespace {

// One file of a fake tree: its path under the root and its content, or one of the markers
// "@dir" (a folder where a file should be), "@dangling" (a symbolic link to nothing) and
// "@link:<target>" (a symbolic link, as /sys/class uses them).
using Tree = QList<QPair<QString, QByteArray>>;

// Lays the tree out under root entry by entry, making each parent folder first, and returns false
// at the first entry it cannot create so the caller's QVERIFY stops before probing a half-built
// tree.
bool build(const QString& root, const Tree& tree)
{
    for (const auto& [relative, content] : tree) {
        const QString path = root + '/' + relative;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        bool made = false;
        if (content == "@dir") {
            made = QDir().mkpath(path);
        } else if (content == "@dangling") {
            // No tree here has an entry named nowhere, so this link points at nothing and any read
            // through it fails.
            made = QFile::link(root + "/nowhere", path);
        } else if (content.startsWith("@link:")) {
            // mid(6) drops the six-character "@link:" prefix; a relative target resolves from the
            // link's own folder, so ../../devices/... placed in class/hwmon/ leads back to
            // root/devices/....
            made = QFile::link(QString::fromUtf8(content.mid(6)), path);
        } else {
            QFile file(path);
            // A short write counts as failure; empty content writes 0 of 0 bytes and leaves an
            // empty file, which the unreadable-files row uses.
            made = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        }
        if (!made)
            return false;
    }
    return true;
}

QByteArray line(const char* celsius, const char* pressure)
{
    // Both values are pasted in unquoted, so "null" becomes a JSON null and "52.1" a JSON number,
    // matching the probe's output byte for byte including the newline.
    return QByteArray("{\"celsius\":") + celsius + ",\"pressure\":" + pressure + "}\n";
}

// A thermal zone with the trips passive 80, hot 90 and critical 100 degrees at `milliCelsius`.
Tree judgedZone(const QByteArray& milliCelsius)
{
    const QString zone = "class/thermal/thermal_zone0/";
    return {{zone + "type", "acpitz\n"},
            {zone + "temp", milliCelsius + '\n'},
            {zone + "trip_point_0_type", "passive\n"},
            {zone + "trip_point_0_temp", "80000\n"},
            {zone + "trip_point_1_type", "hot\n"},
            {zone + "trip_point_1_temp", "90000\n"},
            {zone + "trip_point_2_type", "critical\n"},
            {zone + "trip_point_2_temp", "100000\n"}};
}

} // namespace

Q_DECLARE_METATYPE(Tree)

class tst_SysfsThermals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void probe_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QByteArray>("expected");

        // Paths are relative to the temporary root the probe is given in place of /sys, so
        // class/hwmon stands for /sys/class/hwmon.
        const QString hw = "class/hwmon/";
        const QString tz = "class/thermal/";

        // Only the k10temp Tctl is tiered; Tccd1, nvme Composite and amdgpu edge are tier 0, so
        // 52.125 rounds to 52.1, and with no thermal zones pressure is null.
        QTest::addRow("AMD desktop without zones")
            << Tree{{hw + "hwmon0/name", "k10temp\n"},
                    {hw + "hwmon0/temp1_label", "Tctl\n"},
                    {hw + "hwmon0/temp1_input", "52125\n"},
                    {hw + "hwmon0/temp3_label", "Tccd1\n"},
                    {hw + "hwmon0/temp3_input", "49000\n"},
                    {hw + "hwmon1/name", "nvme\n"},
                    {hw + "hwmon1/temp1_label", "Composite\n"},
                    {hw + "hwmon1/temp1_input", "38850\n"},
                    {hw + "hwmon2/name", "amdgpu\n"},
                    {hw + "hwmon2/temp1_label", "edge\n"},
                    {hw + "hwmon2/temp1_input", "41000\n"}}
            << line("52.1", "null");

        // Tdie 45.25 wins and its own Tctl is dropped, giving 45.3; the ACPI zone at 27.8 with
        // only a critical trip at 105 is still judged, at level 0.
        QTest::addRow("AMD with zenpower and an ACPI zone")
            << Tree{{hw + "hwmon0/name", "zenpower\n"},
                    {hw + "hwmon0/temp1_label", "Tdie\n"},
                    {hw + "hwmon0/temp1_input", "45250\n"},
                    {hw + "hwmon0/temp2_label", "Tctl\n"},
                    {hw + "hwmon0/temp2_input", "55250\n"},
                    {tz + "thermal_zone0/type", "acpitz\n"},
                    {tz + "thermal_zone0/temp", "27800\n"},
                    {tz + "thermal_zone0/trip_point_0_type", "critical\n"},
                    {tz + "thermal_zone0/trip_point_0_temp", "105000\n"}}
            << line("45.3", "0");

        // Tdie and its offset Tctl on one chip, Tctl alone on the other: Tdie and the lone Tctl.
        QTest::addRow("two AMD chips, one with an offset Tctl")
            << Tree{{hw + "hwmon0/name", "k10temp\n"},
                    {hw + "hwmon0/temp1_label", "Tctl\n"},
                    {hw + "hwmon0/temp1_input", "60000\n"},
                    {hw + "hwmon0/temp2_label", "Tdie\n"},
                    {hw + "hwmon0/temp2_input", "40000\n"},
                    {hw + "hwmon1/name", "k10temp\n"},
                    {hw + "hwmon1/temp1_label", "Tctl\n"},
                    {hw + "hwmon1/temp1_input", "52000\n"}}
            << line("46.0", "null");

        // The coretemp folder is reachable from class/hwmon only through a link into
        // devices/platform. Package id 0 (61) and the x86_pkg_temp zone (62) are both tier 1,
        // giving (61 + 62) / 2 = 61.5; Core 0 is ignored and the ACPI zone's critical trip at 119
        // gives pressure 0.
        QTest::addRow("Intel laptop")
            << Tree{{"devices/platform/coretemp.0/hwmon/hwmon3/name", "coretemp\n"},
                    {"devices/platform/coretemp.0/hwmon/hwmon3/temp1_label", "Package id 0\n"},
                    {"devices/platform/coretemp.0/hwmon/hwmon3/temp1_input", "61000\n"},
                    {"devices/platform/coretemp.0/hwmon/hwmon3/temp2_label", "Core 0\n"},
                    {"devices/platform/coretemp.0/hwmon/hwmon3/temp2_input", "58000\n"},
                    {hw + "hwmon3", "@link:../../devices/platform/coretemp.0/hwmon/hwmon3"},
                    {hw + "hwmon0/name", "acpitz\n"},
                    {hw + "hwmon0/temp1_input", "27800\n"},
                    {tz + "cooling_device0/type", "Processor\n"},
                    {tz + "thermal_zone0/type", "acpitz\n"},
                    {tz + "thermal_zone0/temp", "27800\n"},
                    {tz + "thermal_zone0/trip_point_0_type", "critical\n"},
                    {tz + "thermal_zone0/trip_point_0_temp", "119000\n"},
                    // unset thresholds read as 0, invalid ones below absolute zero: neither judges
                    {tz + "thermal_zone1/type", "x86_pkg_temp\n"},
                    {tz + "thermal_zone1/temp", "62000\n"},
                    {tz + "thermal_zone1/trip_point_0_type", "passive\n"},
                    {tz + "thermal_zone1/trip_point_0_temp", "0\n"},
                    {tz + "thermal_zone1/trip_point_1_type", "passive\n"},
                    {tz + "thermal_zone1/trip_point_1_temp", "0\n"},
                    {tz + "thermal_zone2/type", "iwlwifi_1\n"},
                    {tz + "thermal_zone2/temp", "40000\n"},
                    {tz + "thermal_zone2/trip_point_0_type", "passive\n"},
                    {tz + "thermal_zone2/trip_point_0_temp", "-274000\n"}}
            << line("61.5", "0");

        // The unlabelled soc_thermal chip and the soc-thermal zone both read 47.222, tier 2, so
        // the result rounds to 47.2; gpu-thermal is untiered. Pressure is 1 because gpu-thermal at
        // 66 lies within 10 degrees of its passive 70, outranking the SoC zone's 0.
        QTest::addRow("ARM system on chip")
            << Tree{{hw + "hwmon0/name", "soc_thermal\n"},
                    {hw + "hwmon0/temp1_input", "47222\n"},
                    {tz + "thermal_zone0/type", "soc-thermal\n"},
                    {tz + "thermal_zone0/temp", "47222\n"},
                    {tz + "thermal_zone0/trip_point_0_type", "passive\n"},
                    {tz + "thermal_zone0/trip_point_0_temp", "70000\n"},
                    {tz + "thermal_zone0/trip_point_1_type", "passive\n"},
                    {tz + "thermal_zone0/trip_point_1_temp", "85000\n"},
                    {tz + "thermal_zone0/trip_point_2_type", "critical\n"},
                    {tz + "thermal_zone0/trip_point_2_temp", "115000\n"},
                    {tz + "thermal_zone1/type", "gpu-thermal\n"},
                    {tz + "thermal_zone1/temp", "66000\n"},
                    {tz + "thermal_zone1/trip_point_0_type", "passive\n"},
                    {tz + "thermal_zone1/trip_point_0_temp", "70000\n"}}
            << line("47.2", "1");

        // cpu_thermal and cpu-thermal are tier 1, so the hotter soc-thermal at 70 is ignored and
        // 51.54 rounds to 51.5; zone1 has no trips, so only zone0's critical 110 judges, giving 0.
        QTest::addRow("ARM board with a CPU zone")
            << Tree{{hw + "hwmon0/name", "cpu_thermal\n"},
                    {hw + "hwmon0/temp1_input", "51540\n"},
                    {tz + "thermal_zone0/type", "cpu-thermal\n"},
                    {tz + "thermal_zone0/temp", "51540\n"},
                    {tz + "thermal_zone0/trip_point_0_type", "critical\n"},
                    {tz + "thermal_zone0/trip_point_0_temp", "110000\n"},
                    {tz + "thermal_zone1/type", "soc-thermal\n"},
                    {tz + "thermal_zone1/temp", "70000\n"}}
            << line("51.5", "0");

        // Empty class folders and absent ones both yield the all-null line rather than a failure.
        QTest::addRow("nothing at all") << Tree{{"class/hwmon", "@dir"}, {"class/thermal", "@dir"}}
                                        << line("null", "null");
        QTest::addRow("no class folders") << Tree{} << line("null", "null");

        // Each entry fails to read in its own way: an input that is a folder, a dangling name or
        // chip link, non-numeric text, an empty file, a label that is a folder, a temperature with
        // trailing text, and trip files that are folders or of an unknown type. The all-null line
        // shows none yields a reading or a level, including zone1, whose soc-thermal type is tier
        // 2 but whose "45000 mC" is rejected.
        QTest::addRow("unreadable files")
            << Tree{{hw + "hwmon0/name", "k10temp\n"},
                    {hw + "hwmon0/temp1_label", "Tctl\n"},
                    {hw + "hwmon0/temp1_input", "@dir"},
                    {hw + "hwmon1/name", "@dangling"},
                    {hw + "hwmon1/temp1_label", "Tdie\n"},
                    {hw + "hwmon1/temp1_input", "50000\n"},
                    {hw + "hwmon2/name", "coretemp\n"},
                    {hw + "hwmon2/temp1_label", "Package id 0\n"},
                    {hw + "hwmon2/temp1_input", "garbage\n"},
                    {hw + "hwmon3/name", "cpu_thermal\n"},
                    {hw + "hwmon3/temp1_input", ""},
                    {hw + "hwmon4", "@dangling"},
                    {hw + "hwmon5/name", "k10temp\n"},
                    {hw + "hwmon5/temp1_label", "@dir"},
                    {hw + "hwmon5/temp1_input", "50000\n"},
                    {tz + "thermal_zone0/type", "x86_pkg_temp\n"},
                    {tz + "thermal_zone0/temp", "@dangling"},
                    {tz + "thermal_zone0/trip_point_0_type", "critical\n"},
                    {tz + "thermal_zone0/trip_point_0_temp", "100000\n"},
                    {tz + "thermal_zone1/type", "soc-thermal\n"},
                    {tz + "thermal_zone1/temp", "45000 mC\n"},
                    {tz + "thermal_zone2/type", "acpitz\n"},
                    {tz + "thermal_zone2/temp", "30000\n"},
                    {tz + "thermal_zone2/trip_point_0_type", "@dir"},
                    {tz + "thermal_zone2/trip_point_0_temp", "10000\n"},
                    {tz + "thermal_zone2/trip_point_1_type", "critical\n"},
                    {tz + "thermal_zone2/trip_point_1_temp", "@dir"},
                    {tz + "thermal_zone2/trip_point_2_type", "unknown\n"},
                    {tz + "thermal_zone2/trip_point_2_temp", "10000\n"}}
            << line("null", "null");

        QTest::addRow("unlabelled input of a labelled chip")
            << Tree{{hw + "hwmon0/name", "k10temp\n"}, {hw + "hwmon0/temp1_input", "50000\n"}}
            << line("null", "null");
        // Tctl at 150 and the soc_thermal zone at -1 are both out of range, so only soc-thermal at
        // 44 remains; no zone has trips, so pressure is null.
        QTest::addRow("out-of-range die sensor falls back to SoC")
            << Tree{{hw + "hwmon0/name", "k10temp\n"},
                    {hw + "hwmon0/temp1_label", "Tctl\n"},
                    {hw + "hwmon0/temp1_input", "150000\n"},
                    {tz + "thermal_zone0/type", "soc_thermal\n"},
                    {tz + "thermal_zone0/temp", "-1000\n"},
                    {tz + "thermal_zone1/type", "soc-thermal\n"},
                    {tz + "thermal_zone1/temp", "44000\n"}}
            << line("44.0", "null");
    }

    void probe()
    {
        QFETCH(Tree, tree);
        QFETCH(QByteArray, expected);

        // QTemporaryDir removes the tree when the row ends, so each row probes a fresh root.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(build(root.path(), tree));
        // The returned length, not a terminator, bounds the compared bytes.
        char text[128];
        const std::size_t length = probeThermals(QFile::encodeName(root.path()).constData(), text, sizeof text);
        QCOMPARE(QByteArray(text, qsizetype(length)), expected);
    }

    void pressure_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QByteArray>("pressure");

        // Against judgedZone's trips at 80, 90 and 100: below 70 gives 0, from 70 (10 under
        // passive) gives 1, from passive 2, from hot 3 and from critical 4, each bound inclusive,
        // as 69999 giving 0 and 70000 giving 1 show.
        QTest::addRow("far below passive") << judgedZone("20000") << QByteArray("0");
        QTest::addRow("just over 10 degrees below passive") << judgedZone("69999") << QByteArray("0");
        QTest::addRow("10 degrees below passive") << judgedZone("70000") << QByteArray("1");
        QTest::addRow("just below passive") << judgedZone("79999") << QByteArray("1");
        QTest::addRow("at passive") << judgedZone("80000") << QByteArray("2");
        QTest::addRow("at hot") << judgedZone("90000") << QByteArray("3");
        QTest::addRow("just below critical") << judgedZone("99999") << QByteArray("3");
        QTest::addRow("at critical") << judgedZone("100000") << QByteArray("4");
        QTest::addRow("above critical") << judgedZone("130000") << QByteArray("4");
        QTest::addRow("below zero") << judgedZone("-5000") << QByteArray("0");

        const QString zone = "class/thermal/thermal_zone0/";
        const QString other = "class/thermal/thermal_zone7/";
        // At 95 degrees with only an active trip at 60, the result is 0, neither null nor higher:
        // an active trip raises no level.
        QTest::addRow("only active trip points")
            << Tree{{zone + "type", "acpitz\n"},
                    {zone + "temp", "95000\n"},
                    {zone + "trip_point_0_type", "active\n"},
                    {zone + "trip_point_0_temp", "60000\n"}}
            << QByteArray("0");
        // Without a passive trip there is no 10-degree band below it, so 85 degrees, 5 under hot,
        // still gives 0.
        QTest::addRow("hot without passive")
            << Tree{{zone + "type", "acpitz\n"},
                    {zone + "temp", "85000\n"},
                    {zone + "trip_point_0_type", "hot\n"},
                    {zone + "trip_point_0_temp", "90000\n"}}
            << QByteArray("0");
        // A zone with no trip points gives null, not 0.
        QTest::addRow("no trip points") << Tree{{zone + "type", "acpitz\n"}, {zone + "temp", "95000\n"}}
                                        << QByteArray("null");
        // A missing type file does not stop judging: 85 is past the passive 80, giving 2.
        QTest::addRow("zone without a type still judged")
            << Tree{{zone + "temp", "85000\n"},
                    {zone + "trip_point_0_type", "passive\n"},
                    {zone + "trip_point_0_temp", "80000\n"}}
            << QByteArray("2");
        // Zone0 at 85 gives 2 and zone7 at 50 under a critical 120 gives 0; the higher level, 2,
        // is reported.
        QTest::addRow("the hottest zone counts")
            << judgedZone("85000")
                   + Tree{{other + "type", "pch\n"},
                          {other + "temp", "50000\n"},
                          {other + "trip_point_0_type", "critical\n"},
                          {other + "trip_point_0_temp", "120000\n"}}
            << QByteArray("2");
    }

    void pressure()
    {
        QFETCH(Tree, tree);
        QFETCH(QByteArray, pressure);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(build(root.path(), tree));
        char text[128];
        const std::size_t length = probeThermals(QFile::encodeName(root.path()).constData(), text, sizeof text);
        // Every pressure tree holds only untiered or typeless zones, so the expected celsius is
        // always null and only the pressure field varies.
        QCOMPARE(QByteArray(text, qsizetype(length)), line("null", pressure.constData()));
    }
};

QTEST_GUILESS_MAIN(tst_SysfsThermals)
#include "tst_SysfsThermals.moc"
