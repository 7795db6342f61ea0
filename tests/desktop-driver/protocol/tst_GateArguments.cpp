/*
 * Checks how GateArguments::from turns request arguments into the settings of a gate: a deadline,
 * an idle threshold, a message, a detail and whether the automatic decision approves. Every case
 * is computed against one fixed now, so deadlines are written as millisecond offsets from it and
 * checked as whole seconds after it. Members of the wrong JSON type are treated as missing and
 * fall back to their defaults.
 */
#include "desktop-driver/protocol/GateArguments.h"

#include <QtTest>

using veltrune::driver::Arguments;
using veltrune::driver::GateArguments;
using nlohmann::json;
using namespace std::chrono;

// Lets QTest columns carry nlohmann::json argument objects.
Q_DECLARE_METATYPE(json)

namespace {

// A fixed "now": 2024-05-01 12:00:00 UTC.
const system_clock::time_point now{milliseconds(1714564800000)};

} // namespace

class GateArgumentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deadlineIsClampedToBetweenFiveAndNineHundredSeconds_data() {
        QTest::addColumn<json>("args");
        QTest::addColumn<qint64>("secondsFromNow");
        // Same millisecond count as now above, so each row's deadlineMs is a plain offset from the
        // test clock.
        const qint64 nowMs = 1714564800000;
        // Without deadlineMs the gate waits 60 seconds; a given deadline is clamped to 5 through
        // 900 seconds from now, so now + 1000 ms gives 5 s and now + 3600000 ms gives 900 s.
        QTest::addRow("missing: one minute") << json::object() << qint64(60);
        QTest::addRow("one second away: five") << json{{"deadlineMs", nowMs + 1000}} << qint64(5);
        QTest::addRow("exactly five") << json{{"deadlineMs", nowMs + 5000}} << qint64(5);
        QTest::addRow("in the past: five") << json{{"deadlineMs", nowMs - 60000}} << qint64(5);
        QTest::addRow("two minutes") << json{{"deadlineMs", nowMs + 120000}} << qint64(120);
        QTest::addRow("exactly nine hundred") << json{{"deadlineMs", nowMs + 900000}} << qint64(900);
        QTest::addRow("an hour away: nine hundred") << json{{"deadlineMs", nowMs + 3600000}} << qint64(900);
        // A deadline sent as text is ignored like a missing one, giving the 60 s default rather
        // than the 120 s it spells.
        QTest::addRow("as text: one minute") << json{{"deadlineMs", std::to_string(nowMs + 120000)}} << qint64(60);
        // Zero is a time long past, so it clamps up to 5 s.
        QTest::addRow("zero: five") << json{{"deadlineMs", 0}} << qint64(5);
        // 1e300 and -1e300 ms lie far outside what the clock can hold; they must still clamp to
        // 900 and 5 s.
        QTest::addRow("far beyond the clock: nine hundred") << json{{"deadlineMs", 1e300}} << qint64(900);
        QTest::addRow("far before the clock: five") << json{{"deadlineMs", -1e300}} << qint64(5);
    }
    void deadlineIsClampedToBetweenFiveAndNineHundredSeconds() {
        QFETCH(json, args);
        QFETCH(qint64, secondsFromNow);
        const GateArguments gate = GateArguments::from(Arguments(args), now);
        // Compared in milliseconds, so a deadline off by any part of a second fails.
        QCOMPARE(duration_cast<milliseconds>(gate.deadline - now).count(), secondsFromNow * 1000);
    }

    void textsThresholdAndAutomaticDecision_data() {
        QTest::addColumn<json>("args");
        QTest::addColumn<double>("idleThreshold");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("autoApprove");
        // Defaults: a 120 s idle threshold, the built-in message, an empty detail and an automatic
        // decision that approves.
        QTest::addRow("defaults") << json::object() << 120.0 << "Send phone message now?" << "" << true;
        QTest::addRow("given") << json{{"idleSeconds", 30}, {"message", "Send?"}, {"detail", "to “Fix”"},
                                       {"autoDecision", "reject"}}
                               << 30.0 << "Send?" << "to “Fix”" << false;
        // An empty message is treated as none and replaced by the default text.
        QTest::addRow("empty message gets the default")
            << json{{"message", ""}} << 120.0 << "Send phone message now?" << "" << true;
        // Only the exact lowercase "reject" turns auto-approval off; "Reject" and "approve" both
        // approve.
        QTest::addRow("Reject approves") << json{{"autoDecision", "Reject"}} << 120.0 << "Send phone message now?" << ""
                                         << true;
        QTest::addRow("approve approves") << json{{"autoDecision", "approve"}} << 120.0 << "Send phone message now?" << ""
                                          << true;
        // idleSeconds given as text is ignored, but 0 is kept as a real threshold rather than
        // replaced by 120.
        QTest::addRow("threshold as text is ignored") << json{{"idleSeconds", "5"}} << 120.0 << "Send phone message now?"
                                                      << "" << true;
        QTest::addRow("zero threshold") << json{{"idleSeconds", 0}} << 0.0 << "Send phone message now?" << "" << true;
    }
    void textsThresholdAndAutomaticDecision() {
        QFETCH(json, args);
        QFETCH(double, idleThreshold);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(bool, autoApprove);
        const GateArguments gate = GateArguments::from(Arguments(args), now);
        QCOMPARE(gate.idleThreshold, idleThreshold);
        QCOMPARE(QString::fromStdString(gate.message), message);
        QCOMPARE(QString::fromStdString(gate.detail), detail);
        QCOMPARE(gate.autoApprove, autoApprove);
    }
};

QTEST_GUILESS_MAIN(GateArgumentsTest)
#include "tst_GateArguments.moc"
