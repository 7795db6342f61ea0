/*
 * Checks how AutomaticGate turns an idle time, a threshold and an auto-approve flag into a
 * GateDecision, and that every decision's text converts both ways. Each row gives the gate a
 * FixedIdleTime stub through a shared_ptr, so the row alone fixes the idle seconds the gate reads.
 * The table shows that an idle time at or past the threshold gives idle whatever the flag. A
 * shorter idle time lets the flag pick between autoApproved and autoRejected.
 */
#include "desktop-driver/gate/AutomaticGate.h"

#include <QtTest>

using namespace veltrune::driver;

// Registering GateDecision as a metatype is what lets it be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(GateDecision)

namespace {

// Stub idle source that reports the seconds given at construction on every call, so the gate's
// idle reading is fixed per row.
class FixedIdleTime final : public IdleTimeSource {
public:
    explicit FixedIdleTime(double seconds) : m_seconds(seconds) {}
    double idleSeconds() const override { return m_seconds; }

private:
    double m_seconds;
};

} // namespace

class AutomaticGateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decision_data() {
        QTest::addColumn<double>("idle");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("autoApprove");
        QTest::addColumn<GateDecision>("decision");
        QTest::addRow("away long enough") << 200.0 << 120.0 << false << GateDecision::idle;
        // Idle equal to the threshold (120 against 120) already counts as away, so the gate
        // compares with at-least, not strictly greater.
        QTest::addRow("exactly the threshold") << 120.0 << 120.0 << false << GateDecision::idle;
        // With a zero threshold any idle time qualifies: 0 against 0 gives idle even though
        // autoApprove is true.
        QTest::addRow("zero threshold") << 0.0 << 0.0 << true << GateDecision::idle;
        // Idle 3 s is under the 120 s threshold, so the flag decides: true gives autoApproved here
        // and false gives autoRejected in the next row.
        QTest::addRow("present, approve") << 3.0 << 120.0 << true << GateDecision::autoApproved;
        QTest::addRow("present, reject") << 3.0 << 120.0 << false << GateDecision::autoRejected;
    }
    void decision() {
        QFETCH(double, idle);
        QFETCH(double, threshold);
        QFETCH(bool, autoApprove);
        QFETCH(GateDecision, decision);
        AutomaticGate gate(std::make_shared<FixedIdleTime>(idle));
        // The remaining arguments are the same in every row, so only idle, threshold and the flag
        // can change the outcome.
        QCOMPARE(gate.gate(threshold, "m", "", std::chrono::system_clock::now(), autoApprove), decision);
    }

    void decisionTexts() {
        const std::pair<GateDecision, const char*> texts[] = {{GateDecision::idle, "idle"},
                                                              {GateDecision::approved, "approved"},
                                                              {GateDecision::rejected, "rejected"},
                                                              {GateDecision::autoApproved, "auto-approved"},
                                                              {GateDecision::autoRejected, "auto-rejected"}};
        for (const auto& [decision, name] : texts) {
            QCOMPARE(text(decision), std::string(name));
            // Round trip: parsing each decision's text must give back the same decision.
            QCOMPARE(gateDecision(name), std::optional(decision));
        }
        // Parsing is case-sensitive: "Approved" with a capital matches nothing and yields nullopt.
        QCOMPARE(gateDecision("Approved"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AutomaticGateTest)
#include "tst_AutomaticGate.moc"
