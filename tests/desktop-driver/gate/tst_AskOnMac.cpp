/*
 * Checks the approval gate that, called from worker threads, either answers at once or shows a
 * banner built on a main-thread object and returns a GateDecision. Fakes supply the idle time, a
 * manually advanced clock and a banner factory whose banners record themselves in a BannerLog.
 * gateAsync runs each gate on its own std::async thread while the test thread answers banners and
 * polls with QTRY_ macros, which process events as they wait so work aimed at m_mainThread can
 * run. Covered rules: an idle user is not asked, one banner shows at a time, a choice decides, no
 * choice before the deadline gives the automatic decision, and a missed deadline shows no banner.
 */
#include "desktop-driver/gate/AskOnMac.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <vector>

using namespace veltrune::driver;
using namespace std::chrono_literals;

// Registers GateDecision with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(GateDecision)

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Idle time the test sets directly; atomic because gate threads read it while the test thread
// writes it.
class SettableIdleTime final : public IdleTimeSource {
public:
    double idleSeconds() const override { return seconds.load(); }
    std::atomic<double> seconds{0.0};
};

class ManualClock {
public:
    // Time is a millisecond count that changes only through advance, so a deadline passes only
    // when a test moves the clock.
    TimePoint now() const { return TimePoint(std::chrono::milliseconds(m_ms.load())); }
    void advance(std::chrono::milliseconds by) { m_ms += by.count(); }

private:
    std::atomic<long long> m_ms{1'800'000'000'000};
};

struct FakeBanner;

// Every banner the gate made, on the main thread only.
struct BannerLog {
    // Banners currently shown: show adds one and the destructor removes it; made counts
    // constructions and mostAtOnce the largest size live ever reached.
    std::vector<FakeBanner*> live;
    int made = 0;
    int mostAtOnce = 0;
    // A choice that arrives just as the gate closes the banner.
    std::optional<bool> chooseWhileClosing;
};

struct FakeBanner final : ApprovalBanner {
    FakeBanner(BannerLog& bannerLog, Request bannerRequest, Completion bannerCompletion)
        : log(bannerLog), request(std::move(bannerRequest)), completion(std::move(bannerCompletion)) {
        ++log.made;
    }
    ~FakeBanner() override { std::erase(log.live, this); }

    void show() override {
        log.live.push_back(this);
        log.mostAtOnce = std::max(log.mostAtOnce, int(log.live.size()));
    }
    // When chooseWhileClosing is set, close fires that choice through the completion before
    // dropping it, imitating a choice racing the close; choose moves the completion out first, so
    // its own close cannot fire it a second time.
    void close() override {
        if (log.chooseWhileClosing && completion) {
            completion(*log.chooseWhileClosing);
        }
        completion = nullptr;
        closed = true;
    }
    void choose(bool approved) {
        Completion taken = std::move(completion);
        close();
        if (taken) {
            taken(approved);
        }
    }

    BannerLog& log;
    Request request;
    Completion completion;
    bool closed = false;
};

} // namespace

class AskOnMacTest : public QObject {
    Q_OBJECT

    QObject m_mainThread;
    std::shared_ptr<SettableIdleTime> m_idleTime;
    std::shared_ptr<ManualClock> m_clock;
    BannerLog m_log;
    std::unique_ptr<AskOnMac> m_gate;

    // The deadline is taken from the manual clock on the test thread; the lambda copies everything
    // but this, and a std::async future blocks in its destructor until the gate returns.
    std::future<GateDecision> gateAsync(std::chrono::milliseconds left, bool autoApprove = true,
                                        double threshold = 120.0, std::string message = "Send phone message now?") {
        const TimePoint deadline = m_clock->now() + left;
        return std::async(std::launch::async, [this, deadline, autoApprove, threshold, message] {
            return m_gate->gate(threshold, message, "detail", deadline, autoApprove);
        });
    }

    // Zero-length wait: tells whether the gate has returned without blocking.
    static bool ready(const std::future<GateDecision>& decision) {
        return decision.wait_for(0s) == std::future_status::ready;
    }

private Q_SLOTS:
    // Fresh fakes and gate for each test; the time source captures the clock's shared_ptr, so it
    // stays valid as long as the gate.
    void init() {
        m_idleTime = std::make_shared<SettableIdleTime>();
        m_clock = std::make_shared<ManualClock>();
        m_log = {};
        m_gate = std::make_unique<AskOnMac>(
            m_idleTime,
            [this](const ApprovalBanner::Request& request, ApprovalBanner::Completion completion) {
                return std::make_unique<FakeBanner>(m_log, request, std::move(completion));
            },
            &m_mainThread, [clock = m_clock] { return clock->now(); });
    }

    // Idle time at or above the threshold counts as away: 120 against 120 and 0 against 0 both
    // skip the banner, as does a negative threshold.
    void idleUserIsNotAsked_data() {
        QTest::addColumn<double>("idle");
        QTest::addColumn<double>("threshold");
        QTest::addRow("away for 200 s, threshold 120 s") << 200.0 << 120.0;
        QTest::addRow("exactly the threshold") << 120.0 << 120.0;
        QTest::addRow("threshold 0") << 0.0 << 0.0;
        QTest::addRow("negative threshold") << 0.0 << -5.0;
    }
    void idleUserIsNotAsked() {
        QFETCH(double, idle);
        QFETCH(double, threshold);
        m_idleTime->seconds = idle;
        // With autoApprove false a timeout would give autoRejected, so getting idle shows the idle
        // check decided.
        auto decision = gateAsync(30s, false, threshold);
        QTRY_VERIFY_WITH_TIMEOUT(ready(decision), 20000);
        QCOMPARE(decision.get(), GateDecision::idle);
        QCOMPARE(m_log.made, 0);
    }

    // The idle check does not queue behind a banner already up: the second gate returns idle while
    // the first still shows, and made stays 1.
    void idleUserIsNotAskedWhileAnotherBannerShows() {
        auto first = gateAsync(30s);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.live.size(), std::size_t(1), 20000);

        m_idleTime->seconds = 200.0;
        auto second = gateAsync(30s);
        QTRY_VERIFY_WITH_TIMEOUT(ready(second), 20000);
        QCOMPARE(second.get(), GateDecision::idle);
        QCOMPARE(m_log.made, 1);

        m_log.live.front()->choose(true);
        QTRY_VERIFY_WITH_TIMEOUT(ready(first), 20000);
        QCOMPARE(first.get(), GateDecision::approved);
    }

    // Each row sets autoApprove opposite to the choice, so the result can only come from the
    // choice.
    void choiceIsTheDecision_data() {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<bool>("autoApprove");
        QTest::addColumn<GateDecision>("decision");
        QTest::addRow("approve") << true << false << GateDecision::approved;
        QTest::addRow("reject") << false << true << GateDecision::rejected;
    }
    void choiceIsTheDecision() {
        QFETCH(bool, approve);
        QFETCH(bool, autoApprove);
        QFETCH(GateDecision, decision);
        auto gated = gateAsync(60s, autoApprove, 120.0, "Send it?");
        QTRY_COMPARE_WITH_TIMEOUT(m_log.live.size(), std::size_t(1), 20000);
        FakeBanner* banner = m_log.live.front();
        QCOMPARE(banner->request.message, std::string("Send it?"));
        QCOMPARE(banner->request.detail, std::string("detail"));
        QCOMPARE(banner->request.autoApprove, autoApprove);
        // The request carries the absolute deadline; the clock has not moved since gateAsync, so
        // it equals now plus 60 s.
        QCOMPARE(banner->request.deadline, m_clock->now() + 60s);

        // Moving 3 s of the 60 s keeps the choice before the deadline.
        m_clock->advance(3s);
        banner->choose(approve);
        QTRY_VERIFY_WITH_TIMEOUT(ready(gated), 20000);
        QCOMPARE(gated.get(), decision);
        // The gate closed and dropped its banner.
        QVERIFY(m_log.live.empty());
    }

    void noChoiceUntilTheDeadlineIsTheAutomaticDecision_data() {
        QTest::addColumn<bool>("autoApprove");
        QTest::addColumn<GateDecision>("decision");
        QTest::addRow("reject") << false << GateDecision::autoRejected;
        QTest::addRow("approve") << true << GateDecision::autoApproved;
    }
    void noChoiceUntilTheDeadlineIsTheAutomaticDecision() {
        QFETCH(bool, autoApprove);
        QFETCH(GateDecision, decision);
        auto gated = gateAsync(200ms, autoApprove);
        QTRY_VERIFY_WITH_TIMEOUT(ready(gated), 20000);
        QCOMPARE(gated.get(), decision);
        QCOMPARE(m_log.made, 1);
        QVERIFY(m_log.live.empty());
    }

    // A choice fired while the gate closes the banner at its deadline does not replace the
    // automatic decision.
    void choiceAsTheWaitEndsIsIgnored() {
        m_log.chooseWhileClosing = true;
        auto gated = gateAsync(200ms, false);
        QTRY_VERIFY_WITH_TIMEOUT(ready(gated), 20000);
        QCOMPARE(gated.get(), GateDecision::autoRejected);
    }

    // A deadline already past returns autoRejected without building a banner.
    void deadlineAlreadyPastShowsNoBanner() {
        auto gated = gateAsync(-1s, false);
        QTRY_VERIFY_WITH_TIMEOUT(ready(gated), 20000);
        QCOMPARE(gated.get(), GateDecision::autoRejected);
        QCOMPARE(m_log.made, 0);
    }

    // A gate queued behind another banner stays pending past its own deadline until that banner
    // closes, then returns autoRejected without ever showing a banner.
    void secondGateWaitsForTheFirstAndThenForItsOwnDeadline() {
        auto first = gateAsync(30s);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.live.size(), std::size_t(1), 20000);
        auto second = gateAsync(30s, false);

        // The first banner stays up past the second gate's deadline.
        m_clock->advance(31s);
        QVERIFY(!ready(second));
        m_log.live.front()->choose(false);

        QTRY_VERIFY_WITH_TIMEOUT(ready(first) && ready(second), 20000);
        QCOMPARE(first.get(), GateDecision::rejected);
        QCOMPARE(second.get(), GateDecision::autoRejected);
        QCOMPARE(m_log.made, 1);
    }

    // Three gates share one banner slot; answers alternate approve, reject, approve, so two gates
    // end approved.
    void gatesShowOneBannerAtATime() {
        std::vector<std::future<GateDecision>> gates;
        for (int index = 0; index < 3; ++index) {
            gates.push_back(gateAsync(60s));
        }
        for (int answered = 0; answered < 3; ++answered) {
            QTRY_COMPARE_WITH_TIMEOUT(m_log.live.size(), std::size_t(1), 20000);
            m_log.live.front()->choose(answered % 2 == 0);
            // made minus live counts banners already closed, so this waits until answered + 1 have
            // gone before answering the next.
            QTRY_COMPARE_WITH_TIMEOUT(m_log.made - int(m_log.live.size()), answered + 1, 20000);
        }
        int approved = 0;
        for (auto& gated : gates) {
            QTRY_VERIFY_WITH_TIMEOUT(ready(gated), 20000);
            approved += gated.get() == GateDecision::approved ? 1 : 0;
        }
        QCOMPARE(approved, 2);
        QCOMPARE(m_log.mostAtOnce, 1);
        QCOMPARE(m_log.made, 3);
    }
};

// Same Qt test entry point as the submit tests, without a GUI application.
QTEST_GUILESS_MAIN(AskOnMacTest)
#include "tst_AskOnMac.moc"
