/*
 * Data-driven Qt tests pin how VTStatus turns machine telemetry, provider health and sign-in
 * states, platform codes, setup-command states and risk signal codes into display values. Each
 * check is a pair: a _data slot fills a table of named rows, and the matching slot fetches the
 * columns and compares what VTStatus returns with the expected VTStatusValue. Readings come from
 * ReadingBuilder, which sets only the chosen measurements and converts to an optional reading.
 * Across the tables, missing input expects unknown, while a capitalised or unlisted word expects
 * updateRequired, so matching is exact and case-sensitive.
 */
#include "StatusPrinting.h"

#include "hosted/format/VTFormat.h"
#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"

#include <QtTest>

#include <cstdint>
#include <vector>

using namespace veltrune;

using Reading = std::optional<MachineTelemetry>;
// Declaring these types lets QTest table columns hold an optional reading and a vector of strings,
// which QFETCH then copies out.
Q_DECLARE_METATYPE(Reading)
Q_DECLARE_METATYPE(std::vector<QString>)

namespace {

// Separator placed between the parts of a label; expected labels are built by joining pieces with
// it, as in "Hot" + dot + the formatted degrees.
const QString dot = QStringLiteral(" \u00B7 ");

// Builds an expected value with no detail. live stays false unless a row passes it, and only the
// pending setup-command row does.
VTStatusValue status(const QString& label, VTRole role, const char* symbol, bool live = false) {
    return VTStatusValue(label, role, QString::fromUtf8(symbol), std::nullopt, live);
}

// Wraps a literal as an engaged optional so the thermal rows can tell a given state apart from the
// disengaged "absent" row.
std::optional<QString> text(const char* literal) { return QString::fromUtf8(literal); }

// A reading with only the given measurements.
struct ReadingBuilder {
    // Starts default-constructed, so every measurement not set by a chained call keeps its default
    // and the rows can test each missing field.
    MachineTelemetry telemetry;
    // Each setter returns *this, so a row can chain calls such as
    // reading().source("battery").battery(19).
    ReadingBuilder& source(const char* value) {
        telemetry.powerSource = QString::fromUtf8(value);
        return *this;
    }
    ReadingBuilder& battery(std::int64_t percent) {
        telemetry.batteryPercent = percent;
        return *this;
    }
    ReadingBuilder& charging(bool value) {
        telemetry.charging = value;
        return *this;
    }
    ReadingBuilder& diskFree(std::int64_t bytes) {
        telemetry.diskFreeBytes = bytes;
        return *this;
    }
    ReadingBuilder& diskTotal(std::int64_t bytes) {
        telemetry.diskTotalBytes = bytes;
        return *this;
    }
    ReadingBuilder& thermal(const char* state) {
        telemetry.thermalState = QString::fromUtf8(state);
        return *this;
    }
    ReadingBuilder& celsius(double degrees) {
        telemetry.temperatureCelsius = degrees;
        return *this;
    }
    ReadingBuilder& uptime(std::int64_t seconds) {
        telemetry.uptimeSeconds = seconds;
        return *this;
    }
    // Implicit conversion that wraps the built telemetry in an engaged optional; the plain
    // Reading() in the "no reading" rows is the disengaged case.
    operator Reading() const { return telemetry; }
};

// Entry point for a chain that starts with no measurements at all.
ReadingBuilder reading() { return {}; }

} // namespace

class VTStatusHealthTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the four lowercase states map to a label: nominal and fair stay neutral, serious is a
    // warning and critical is danger, all with the same symbol. A missing state gives unknown, but
    // "Critical" or any other word gives updateRequired.
    void thermal_data() {
        QTest::addColumn<std::optional<QString>>("state");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("absent") << std::optional<QString>() << VTStatusValue::unknown();
        QTest::addRow("nominal") << text("nominal") << status("Normal", VTRole::neutral, "thermometer.medium");
        QTest::addRow("fair") << text("fair") << status("Warm", VTRole::neutral, "thermometer.medium");
        QTest::addRow("serious") << text("serious") << status("Hot", VTRole::warning, "thermometer.medium");
        QTest::addRow("critical") << text("critical") << status("Very hot", VTRole::danger, "thermometer.medium");
        QTest::addRow("Critical capitalised") << text("Critical") << VTStatusValue::updateRequired();
        QTest::addRow("new word") << text("melting") << VTStatusValue::updateRequired();
    }
    void thermal() {
        QFETCH(std::optional<QString>, state);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::thermal(state), expected);
    }

    // The degrees text is made once with VTFormat::celsius, so these rows follow that formatter
    // instead of a fixed string. The "degree sign" row instead pins the exact text "40 °C" for a
    // whole number. With no state the temperature alone stays neutral, and an unknown state yields
    // updateRequired even when a temperature is present.
    void temperature_data() {
        const QString degrees = VTFormat::celsius(71.6);
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("no reading") << Reading() << VTStatusValue::unknown();
        QTest::addRow("neither field") << Reading(reading()) << VTStatusValue::unknown();
        QTest::addRow("state and temperature")
            << Reading(reading().thermal("serious").celsius(71.6))
            << status(QStringLiteral("Hot") + dot + degrees, VTRole::warning, "thermometer.medium");
        QTest::addRow("temperature without state")
            << Reading(reading().celsius(71.6)) << status(degrees, VTRole::neutral, "thermometer.medium");
        QTest::addRow("state without temperature")
            << Reading(reading().thermal("serious")) << status(QStringLiteral("Hot"), VTRole::warning, "thermometer.medium");
        QTest::addRow("unknown state hides the temperature")
            << Reading(reading().thermal("melting").celsius(71.6)) << VTStatusValue::updateRequired();
        QTest::addRow("degree sign") << Reading(reading().thermal("nominal").celsius(40))
                                     << status(QStringLiteral("Normal") + dot + QStringLiteral("40 \u00B0C"),
                                               VTRole::neutral, "thermometer.medium");
    }
    void temperature() {
        QFETCH(Reading, reading);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::temperature(reading), expected);
    }

    // On battery, 19 % is a warning and 20 % is neutral, so the low mark is below 20; 0 % is a
    // warning even while charging. The charging words appear only when a percentage is present.
    // The battery.75 symbol is the same at 0, 19 and 20 %. On AC, 5 % stays neutral. With no
    // source the label reads "Power unknown" with the powerplug symbol but still lists percentage
    // and charging.
    void power_data() {
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("no reading") << Reading() << VTStatusValue::unknown();
        QTest::addRow("nothing known") << Reading(reading())
                                       << status(QStringLiteral("Power unknown"), VTRole::neutral, "powerplug");
        // QTest::addRow takes a printf-style format, so "%%" in a row name prints a single percent
        // sign.
        QTest::addRow("battery 19 %% is low")
            << Reading(reading().source("battery").battery(19).charging(false))
            << status(QStringLiteral("On battery") + dot + QStringLiteral("19 %") + dot + QStringLiteral("not charging"),
                      VTRole::warning, "battery.75");
        QTest::addRow("battery 20 %% is not")
            << Reading(reading().source("battery").battery(20))
            << status(QStringLiteral("On battery") + dot + QStringLiteral("20 %"), VTRole::neutral, "battery.75");
        QTest::addRow("battery 0 %%") << Reading(reading().source("battery").battery(0).charging(true))
                                     << status(QStringLiteral("On battery") + dot + QStringLiteral("0 %") + dot +
                                                   QStringLiteral("charging"),
                                               VTRole::warning, "battery.75");
        QTest::addRow("battery without percentage hides charging")
            << Reading(reading().source("battery").charging(true))
            << status(QStringLiteral("On battery"), VTRole::neutral, "battery.75");
        QTest::addRow("no source, 50 %%, charging")
            << Reading(reading().battery(50).charging(true))
            << status(QStringLiteral("Power unknown") + dot + QStringLiteral("50 %") + dot + QStringLiteral("charging"),
                      VTRole::neutral, "powerplug");
        // A low percentage is only a warning on battery; the same 5 % on AC keeps the neutral
        // role.
        QTest::addRow("AC with a low battery is calm")
            << Reading(reading().source("ac").battery(5).charging(true))
            << status(QStringLiteral("On AC") + dot + QStringLiteral("5 %") + dot + QStringLiteral("charging"),
                      VTRole::neutral, "powerplug");
        QTest::addRow("AC without percentage")
            << Reading(reading().source("ac").charging(false)) << status(QStringLiteral("On AC"), VTRole::neutral, "powerplug");
        // An unlisted source, or a known one spelled with a capital, replaces the whole value with
        // updateRequired and hides the percentage and charging parts.
        QTest::addRow("new source") << Reading(reading().source("solar").battery(80).charging(true))
                                    << VTStatusValue::updateRequired();
        QTest::addRow("Battery capitalised") << Reading(reading().source("Battery").battery(10))
                                             << VTStatusValue::updateRequired();
    }
    void power() {
        QFETCH(Reading, reading);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::power(reading), expected);
    }

    // The warning applies when free space is below a tenth of the total: 9 of 100 warns, while
    // exactly 10 of 100 stays neutral, so the comparison is strict. A total of 0 or below drops
    // the " free of" part and shows free space alone. A total without free space gives unknown.
    void disk_data() {
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("no reading") << Reading() << VTStatusValue::unknown();
        QTest::addRow("total without free") << Reading(reading().diskTotal(100)) << VTStatusValue::unknown();
        QTest::addRow("9 of 100 is low")
            << Reading(reading().diskFree(9).diskTotal(100))
            << status(QStringLiteral("9 B free of 100 B"), VTRole::warning, "internaldrive");
        QTest::addRow("10 of 100 is exactly 0.1")
            << Reading(reading().diskFree(10).diskTotal(100))
            << status(QStringLiteral("10 B free of 100 B"), VTRole::neutral, "internaldrive");
        // The expected text for large sizes comes from VTFormat::bytes, so these rows check the
        // layout of the label, not the unit arithmetic.
        QTest::addRow("large disk")
            << Reading(reading().diskFree(250'000'000'000).diskTotal(1'000'000'000'000))
            << status(VTFormat::bytes(250'000'000'000) + QStringLiteral(" free of ") + VTFormat::bytes(1'000'000'000'000),
                      VTRole::neutral, "internaldrive");
        QTest::addRow("total 0") << Reading(reading().diskFree(0).diskTotal(0))
                                 << status(QStringLiteral("0 B free"), VTRole::neutral, "internaldrive");
        QTest::addRow("negative total") << Reading(reading().diskFree(5).diskTotal(-1))
                                        << status(QStringLiteral("5 B free"), VTRole::neutral, "internaldrive");
        // 1500 bytes shows as "1.5 KB", which points to decimal units of 1000 in VTFormat::bytes.
        QTest::addRow("no total") << Reading(reading().diskFree(1500))
                                  << status(QStringLiteral("1.5 KB free"), VTRole::neutral, "internaldrive");
    }
    void disk() {
        QFETCH(Reading, reading);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::disk(reading), expected);
    }

    // The expected two-day text comes from VTTime::duration; the 59-second row pins a short value
    // as "59 s". A reading that has other fields but no uptime still gives unknown.
    void uptime_data() {
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("no reading") << Reading() << VTStatusValue::unknown();
        QTest::addRow("no uptime") << Reading(reading().diskFree(1)) << VTStatusValue::unknown();
        QTest::addRow("two days") << Reading(reading().uptime(2 * 86400 + 5))
                                  << status(VTTime::duration(2 * 86400 + 5), VTRole::neutral, "timer");
        QTest::addRow("seconds") << Reading(reading().uptime(59)) << status(QStringLiteral("59 s"), VTRole::neutral, "timer");
    }
    void uptime() {
        QFETCH(Reading, reading);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::uptime(reading), expected);
    }

    // Only the three lowercase health words get their own label. The literal word "unknown" maps
    // to the shared unknown value, while "Ready" or any new word gives updateRequired.
    void provider_data() {
        QTest::addColumn<QString>("health");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("ready") << QStringLiteral("ready") << status(QStringLiteral("Ready"), VTRole::success, "checkmark.circle");
        QTest::addRow("auth required") << QStringLiteral("auth_required")
                                       << status(QStringLiteral("Signed out"), VTRole::warning, "key.horizontal");
        QTest::addRow("unavailable") << QStringLiteral("unavailable")
                                     << status(QStringLiteral("Unavailable"), VTRole::neutral, "minus.circle");
        QTest::addRow("unknown") << QStringLiteral("unknown") << VTStatusValue::unknown();
        QTest::addRow("Ready capitalised") << QStringLiteral("Ready") << VTStatusValue::updateRequired();
        QTest::addRow("new word") << QStringLiteral("degraded") << VTStatusValue::updateRequired();
    }
    void provider() {
        QFETCH(QString, health);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::provider(health), expected);
    }

    // providerAuth returns an optional: "authenticated" yields nothing to show, "expired" uses the
    // same "Signed out" look as provider auth_required, and "unknown" has its own neutral wording.
    // An unrecognised word comes back as an engaged optional holding updateRequired, not as
    // nothing.
    void providerAuth_data() {
        QTest::addColumn<QString>("authStatus");
        QTest::addColumn<std::optional<VTStatusValue>>("expected");
        QTest::addRow("authenticated shows nothing") << QStringLiteral("authenticated") << std::optional<VTStatusValue>();
        QTest::addRow("expired") << QStringLiteral("expired")
                                 << std::optional(status(QStringLiteral("Signed out"), VTRole::warning, "key.horizontal"));
        QTest::addRow("unknown has its own words")
            << QStringLiteral("unknown")
            << std::optional(status(QStringLiteral("Sign-in status unknown \u2014 this provider doesn't report it"),
                                    VTRole::neutral, "questionmark.circle"));
        QTest::addRow("Authenticated capitalised") << QStringLiteral("Authenticated")
                                                   << std::optional(VTStatusValue::updateRequired());
        QTest::addRow("new word") << QStringLiteral("locked") << std::optional(VTStatusValue::updateRequired());
    }
    void providerAuth() {
        QFETCH(QString, authStatus);
        QFETCH(std::optional<VTStatusValue>, expected);
        QCOMPARE(VTStatus::providerAuth(authStatus), expected);
    }

    // Exactly five lowercase platform codes have labels; "iOS" spelled otherwise and an unlisted
    // code such as "linux" both give updateRequired.
    void platform_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("ios") << QStringLiteral("ios") << status(QStringLiteral("iPhone or iPad"), VTRole::neutral, "iphone");
        QTest::addRow("android") << QStringLiteral("android")
                                 << status(QStringLiteral("Android"), VTRole::neutral, "candybarphone");
        QTest::addRow("web") << QStringLiteral("web") << status(QStringLiteral("Web browser"), VTRole::neutral, "globe");
        QTest::addRow("macos") << QStringLiteral("macos") << status(QStringLiteral("Mac"), VTRole::neutral, "laptopcomputer");
        QTest::addRow("telegram") << QStringLiteral("telegram")
                                  << status(QStringLiteral("Telegram"), VTRole::neutral, "paperplane");
        QTest::addRow("iOS spelled otherwise") << QStringLiteral("iOS") << VTStatusValue::updateRequired();
        QTest::addRow("linux") << QStringLiteral("linux") << VTStatusValue::updateRequired();
    }
    void platform() {
        QFETCH(QString, code);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::platform(code), expected);
    }

    // Only the pending state is marked live and uses the info role; the other three known states
    // are not live.
    void setupCommand_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<VTStatusValue>("expected");
        QTest::addRow("pending is live") << QStringLiteral("pending")
                                         << status(QStringLiteral("Waiting"), VTRole::info, "hourglass", true);
        QTest::addRow("redeemed") << QStringLiteral("redeemed")
                                  << status(QStringLiteral("Used"), VTRole::success, "checkmark.circle");
        QTest::addRow("expired") << QStringLiteral("expired")
                                 << status(QStringLiteral("Expired"), VTRole::neutral, "clock.badge.xmark");
        QTest::addRow("revoked") << QStringLiteral("revoked")
                                 << status(QStringLiteral("Revoked"), VTRole::neutral, "xmark.circle");
        QTest::addRow("Pending capitalised") << QStringLiteral("Pending") << VTStatusValue::updateRequired();
        QTest::addRow("new word") << QStringLiteral("paused") << VTStatusValue::updateRequired();
    }
    void setupCommand() {
        QFETCH(QString, state);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::setupCommand(state), expected);
    }

    // riskChips keeps the input order, drops codes it does not know and does not remove
    // duplicates. Two different codes, never_used_second_factor and
    // delegated_without_second_factor, both become "No second factor", so one input can show that
    // chip twice. new_platform and tor_exit yield no chip, and so does a capitalised code.
    void riskChips_data() {
        QTest::addColumn<std::vector<QString>>("signalCodes");
        QTest::addColumn<std::vector<QString>>("chips");
        QTest::addRow("empty") << std::vector<QString>() << std::vector<QString>();
        QTest::addRow("order kept, unknown dropped, duplicates kept")
            << std::vector<QString>{QStringLiteral("new_device"), QStringLiteral("new_platform"),
                                    QStringLiteral("never_used_second_factor"),
                                    QStringLiteral("delegated_without_second_factor"), QStringLiteral("tor_exit")}
            << std::vector<QString>{QStringLiteral("New device"), QStringLiteral("No second factor"),
                                    QStringLiteral("No second factor")};
        QTest::addRow("every chip")
            << std::vector<QString>{QStringLiteral("inactive_for_30_days"), QStringLiteral("expiring_soon"),
                                    QStringLiteral("new_device"), QStringLiteral("new_device")}
            << std::vector<QString>{QStringLiteral("Inactive for 30 days"), QStringLiteral("Expires soon"),
                                    QStringLiteral("New device"), QStringLiteral("New device")};
        QTest::addRow("capitalised signal has no chip")
            << std::vector<QString>{QStringLiteral("New_device")} << std::vector<QString>();
    }
    void riskChips() {
        QFETCH(std::vector<QString>, signalCodes);
        QFETCH(std::vector<QString>, chips);
        QCOMPARE(VTStatus::riskChips(signalCodes), chips);
    }
};

// Runs the test object without a GUI application; the moc include follows because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(VTStatusHealthTest)
#include "tst_VTStatusHealth.moc"
