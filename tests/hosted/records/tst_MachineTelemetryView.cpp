/*
 * Checks decoding of MachineTelemetryView and its optional MachineTelemetry reading, member by
 * member. telemetryView gives a realistic answer with a null expectedWakeAt and some unknown
 * members. completeView adds expectedWakeAt so that every optional member is present for the type
 * checks. Cases test the full decode, a reading with only observedAt, how JSON numbers map to
 * integer and floating-point fields, and a table of breakages that must throw DecodingError.
 * Others test which members may be missing or null, and that equality tells absent, false and
 * changed values apart.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/MachineTelemetryView.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

dec::Json telemetryView() {
    // fanRpm and region have no field in the records and are skipped, and the null expectedWakeAt
    // decodes to nullopt.
    return dec::parse(R"({
      "machineId":"mac_7Q2c","machineName":"Studio Mac","revision":"t-88","powerState":"online",
      "expectedWakeAt":null,"lastSeenAt":"2024-05-02T09:14:03.512Z","stale":false,"telemetrySupported":true,
      "telemetry":{"powerSource":"battery","batteryPercent":83,"charging":true,
                   "diskFreeBytes":412316860416,"diskTotalBytes":994662584320,"thermalState":"nominal",
                   "temperatureCelsius":47.25,"cpuPercent":12.5,"memoryPercent":61,"uptimeSeconds":392211,
                   "observedAt":"2024-05-02T09:14:00Z","fanRpm":1200},
      "region":"eu"})");
}

// The same answer with every optional member present.
QByteArray completeView() {
    return QByteArray::fromStdString(
        test::withMember(telemetryView(), "/expectedWakeAt", R"("2024-05-02T10:00:00Z")").dump());
}

// The optional members of the view and its reading. The floating-point measurements stand
// apart: a whole number is a valid value for them, so they get their own wrong types.
const char* const optionalMembers[] = {
    "/expectedWakeAt",        "/lastSeenAt",          "/telemetry",
    "/telemetry/powerSource", "/telemetry/batteryPercent", "/telemetry/charging",
    "/telemetry/diskFreeBytes", "/telemetry/diskTotalBytes", "/telemetry/thermalState",
    "/telemetry/uptimeSeconds"};
// Though kept apart, the measurements are optional too: optionalMembersMayBeMissingOrNull checks
// them with the rest.
const char* const measurements[] = {"/telemetry/temperatureCelsius", "/telemetry/cpuPercent",
                                    "/telemetry/memoryPercent"};

} // namespace

class MachineTelemetryViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        const auto view = dec::value<MachineTelemetryView>(telemetryView());
        // memoryPercent is 61 on the wire and 61.0 here, so a whole JSON number fills a double
        // field.
        const MachineTelemetry reading{
            .powerSource = QStringLiteral("battery"),
            .batteryPercent = 83,
            .charging = true,
            .diskFreeBytes = 412316860416,
            .diskTotalBytes = 994662584320,
            .thermalState = QStringLiteral("nominal"),
            .temperatureCelsius = 47.25,
            .cpuPercent = 12.5,
            .memoryPercent = 61.0,
            .uptimeSeconds = 392211,
            .observedAt = QStringLiteral("2024-05-02T09:14:00Z"),
        };
        const MachineTelemetryView expected{
            .machineId = QStringLiteral("mac_7Q2c"),
            .machineName = QStringLiteral("Studio Mac"),
            .revision = QStringLiteral("t-88"),
            .powerState = QStringLiteral("online"),
            .expectedWakeAt = std::nullopt,
            .lastSeenAt = QStringLiteral("2024-05-02T09:14:03.512Z"),
            .telemetry = reading,
            .stale = false,
            .telemetrySupported = true,
        };
        QVERIFY(view == expected);
    }

    void aReadingWithOnlyObservedAtHasNoMeasurements() {
        // Only observedAt is required in a reading. A default-constructed MachineTelemetry with
        // just that member set stands for every measurement being absent.
        const auto reading = dec::value<MachineTelemetry>(dec::parse(R"({"observedAt":"2024-05-02T09:14:00Z"})"));
        MachineTelemetry expected;
        expected.observedAt = QStringLiteral("2024-05-02T09:14:00Z");
        QVERIFY(reading == expected);
    }

    void telemetryMissingOrNullIsNoReading_data() {
        QTest::addColumn<QByteArray>("replacement");
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("null") << QByteArray("null");
    }
    void telemetryMissingOrNullIsNoReading() {
        QFETCH(QByteArray, replacement);
        const auto view = dec::value<MachineTelemetryView>(test::withMember(telemetryView(), "/telemetry", replacement));
        // Missing and null both give no reading, rather than an empty one.
        QCOMPARE(view.telemetry, std::nullopt);
    }

    void integralDoublesAndWholeNumberIntegersDecode() {
        // 61 for a percentage and 83.0 for a battery level are both plain numbers on the wire.
        auto json = test::withMember(telemetryView(), "/telemetry/batteryPercent", "83.0");
        // After the edit, the integer field takes 83.0 as 83, and the double field takes the whole
        // number 61 as 61.0.
        QCOMPARE(dec::value<MachineTelemetryView>(json).telemetry->batteryPercent, std::optional<std::int64_t>(83));
        QCOMPARE(dec::value<MachineTelemetryView>(json).telemetry->memoryPercent, std::optional<double>(61.0));
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // Each required member throws both when missing and when null.
        for (const char* key : {"machineId", "machineName", "revision", "powerState", "stale", "telemetrySupported"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
        }
        // There is no coercion between types: the text "false" and the number 0 are both refused
        // for the boolean stale.
        QTest::addRow("stale as text") << QStringLiteral("/stale") << QByteArray(R"("false")");
        QTest::addRow("stale as number") << QStringLiteral("/stale") << QByteArray("0");
        QTest::addRow("powerState a number") << QStringLiteral("/powerState") << QByteArray("1");
        QTest::addRow("lastSeenAt a number") << QStringLiteral("/lastSeenAt") << QByteArray("1");
        QTest::addRow("telemetry an array") << QStringLiteral("/telemetry") << QByteArray("[]");
        QTest::addRow("reading without observedAt") << QStringLiteral("/telemetry/observedAt") << QByteArray();
        QTest::addRow("reading observedAt null") << QStringLiteral("/telemetry/observedAt") << QByteArray("null");
        // An integer field refuses a number with a fraction, and a quoted number as well.
        QTest::addRow("batteryPercent fractional") << QStringLiteral("/telemetry/batteryPercent") << QByteArray("83.5");
        QTest::addRow("batteryPercent as text") << QStringLiteral("/telemetry/batteryPercent") << QByteArray(R"("83")");
        // 18446744073709551615 fits an unsigned 64-bit value but lies above the int64 maximum of
        // 9223372036854775807, so decoding must throw.
        QTest::addRow("diskFreeBytes past 64 bits") << QStringLiteral("/telemetry/diskFreeBytes")
                                                    << QByteArray("18446744073709551615");
        QTest::addRow("charging as number") << QStringLiteral("/telemetry/charging") << QByteArray("1");
        QTest::addRow("temperature as text") << QStringLiteral("/telemetry/temperatureCelsius") << QByteArray(R"("47")");
        QTest::addRow("thermalState a bool") << QStringLiteral("/telemetry/thermalState") << QByteArray("true");
        // -0.5 has a fraction, so it fails the integer uptime field.
        QTest::addRow("uptime negative fraction") << QStringLiteral("/telemetry/uptimeSeconds") << QByteArray("-0.5");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<MachineTelemetryView>(test::withMember(telemetryView(), pointer, replacement)));
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // Starting from completeView means every optional member is present, so the rows can break
        // the optional ones too; the third argument lists those apart from the required ones.
        test::addBreakages(completeView(), {"/machineId", "/machineName", "/revision", "/powerState", "/stale",
                                            "/telemetrySupported", "/telemetry/observedAt"},
                           optionalMembers);
        // Each measurement gets three rows; the text "12.5" holds a value that would be a valid
        // number if it were not quoted.
        for (const char* pointer : measurements) {
            QTest::addRow("%s as text", pointer) << test::replacing(completeView(), pointer, "12.5");
            QTest::addRow("%s as boolean", pointer) << test::replacing(completeView(), pointer, true);
            QTest::addRow("%s as array", pointer) << test::replacing(completeView(), pointer, dec::Json::array({12.5}));
        }
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        // These rows decode from text through decodeRecord, unlike the earlier rows, which edit
        // parsed JSON.
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<MachineTelemetryView>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        test::addPointerRows(optionalMembers);
        test::addPointerRows(measurements);
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        // The pointer names one member of the full answer, which the test name says decoding must
        // accept when missing or null.
        QVERIFY(test::isOptionalMember<MachineTelemetryView>(dec::parse(completeView()), pointer));
    }

    void readingsDifferingOnlyInObservedAtAreNotEqual() {
        const auto first = dec::value<MachineTelemetryView>(telemetryView());
        const auto second = dec::value<MachineTelemetryView>(
            test::withMember(telemetryView(), "/telemetry/observedAt", R"("2024-05-02T09:15:00Z")"));
        // Two readings that differ only in observedAt compare unequal, and the difference carries
        // up to the views.
        QVERIFY(first.telemetry != second.telemetry);
        QVERIFY(first != second);
    }

    void absentAndPresentMeasurementsDiffer() {
        const auto first = dec::value<MachineTelemetryView>(telemetryView());
        const auto second = dec::value<MachineTelemetryView>(test::withMember(telemetryView(), "/telemetry/charging", "false"));
        const auto third = dec::value<MachineTelemetryView>(test::withMember(telemetryView(), "/telemetry/charging", "null"));
        // Setting charging to true, false and null gives three views. The second check shows that
        // false and absent are not treated as the same value.
        QVERIFY(first != second);
        QVERIFY(second != third);
    }
};

QTEST_GUILESS_MAIN(MachineTelemetryViewTest)
#include "tst_MachineTelemetryView.moc"
