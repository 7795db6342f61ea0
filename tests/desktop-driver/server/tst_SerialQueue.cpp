/*
 * Checks SerialQueue::run, which runs a function returning JSON and hands its result back to the
 * calling thread. Eight threads submit work at once. The test counts both any overlap between two
 * running functions and any result that reaches the wrong caller, and another slot checks that
 * exceptions pass through.
 */
#include "desktop-driver/server/SerialQueue.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using veltrune::driver::SerialQueue;

class SerialQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workFromManyThreadsNeverOverlaps() {
        SerialQueue queue;
        std::atomic<int> running{0};
        std::atomic<int> overlaps{0};
        std::vector<std::thread> callers;
        for (int index = 0; index < 8; ++index) {
            callers.emplace_back([&, index] {
                const auto result = queue.run([&, index] {
                    // fetch_add returns the count before this job, so any value other than 0 means
                    // another job was still running.
                    if (running.fetch_add(1) != 0) {
                        ++overlaps;
                    }
                    // The sleep keeps each job running long enough that an overlap would be seen.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    running.fetch_sub(1);
                    return nlohmann::json(index);
                });
                // Each caller must get back its own index, so results are never handed to the
                // wrong thread.
                if (result != index) {
                    ++overlaps;
                }
            });
        }
        for (auto& caller : callers) {
            caller.join();
        }
        QCOMPARE(overlaps.load(), 0);
    }

    void errorsReachTheCaller() {
        SerialQueue queue;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 queue.run([]() -> nlohmann::json { throw std::runtime_error("failed"); }));
        // After a job throws, the queue still runs the next one and returns its result.
        QCOMPARE(queue.run([] { return nlohmann::json("next"); }), nlohmann::json("next"));
    }
};

QTEST_GUILESS_MAIN(SerialQueueTest)
#include "tst_SerialQueue.moc"
