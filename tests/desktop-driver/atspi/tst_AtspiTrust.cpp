// The trust check answers at once from its last answer and asks the registry again off the
// caller's path, one question at a time; only the first answer is waited for.
#include "desktop-driver/atspi/AtspiTrust.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace veltrune::driver;
using Clock = std::chrono::steady_clock;

namespace {

// A registry question that answers `answer`, and, once held, waits until released.
struct Registry {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
    bool answer = true;
    std::atomic<int> questions{0};
    std::atomic<int> waiting{0};

    bool ask() {
        ++questions;
        std::unique_lock guard(lock);
        ++waiting;
        released.wait(guard, [this] { return !held; });
        --waiting;
        return answer;
    }
    void hold() {
        const std::lock_guard guard(lock);
        held = true;
    }
    void release(bool newAnswer) {
        {
            const std::lock_guard guard(lock);
            held = false;
            answer = newAnswer;
        }
        released.notify_all();
    }
};

} // namespace

class AtspiTrustTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstAnswerIsWaitedFor() {
        auto registry = std::make_shared<Registry>();
        registry->answer = false;
        const AtspiTrust trust([registry] { return registry->ask(); });
        QCOMPARE(trust.isTrusted(), false);
        QCOMPARE(registry->questions.load(), 1);
        // Within its lifetime the answer is not asked again.
        QCOMPARE(trust.isTrusted(), false);
        QCOMPARE(registry->questions.load(), 1);
    }

    void aHungRegistryHoldsNobody() {
        auto registry = std::make_shared<Registry>();
        auto trust = std::make_unique<AtspiTrust>([registry] { return registry->ask(); });
        QCOMPARE(trust->isTrusted(), true);

        registry->hold();
        std::this_thread::sleep_for(AtspiTrust::answerLifetime + std::chrono::milliseconds(50));
        // Many callers at once after the answer expired: each gets the last answer at once,
        // and one question is on its way.
        std::vector<std::thread> callers;
        std::atomic<int> trusted{0};
        std::atomic<long long> slowest{0};
        for (int caller = 0; caller < 16; ++caller) {
            callers.emplace_back([&] {
                const auto start = Clock::now();
                trusted += trust->isTrusted() ? 1 : 0;
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                long long seen = slowest.load();
                while (took > seen && !slowest.compare_exchange_weak(seen, took)) {
                }
            });
        }
        for (auto& caller : callers) {
            caller.join();
        }
        QCOMPARE(trusted.load(), 16);
        QVERIFY2(slowest.load() < 500, qPrintable(QString::number(slowest.load())));
        QTRY_COMPARE(registry->waiting.load(), 1);
        QCOMPARE(registry->questions.load(), 2);

        // The answer that comes in the end is the one given from then on.
        registry->release(false);
        QTRY_COMPARE(trust->isTrusted(), false);
        QCOMPARE(registry->questions.load(), 2);

        // A trust object that ends while its question hangs leaves the question to finish alone.
        registry->hold();
        std::this_thread::sleep_for(AtspiTrust::answerLifetime + std::chrono::milliseconds(50));
        QCOMPARE(trust->isTrusted(), false);
        trust.reset();
        registry->release(true);
        QTRY_COMPARE(registry->waiting.load(), 0);
    }
};

QTEST_GUILESS_MAIN(AtspiTrustTest)
#include "tst_AtspiTrust.moc"
