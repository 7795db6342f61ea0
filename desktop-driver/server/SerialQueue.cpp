/*
 * A mutex-guarded deque feeds one worker thread. run() wraps the work in a task that settles a
 * promise, wakes the worker and blocks on the future; loop() pops tasks in order and runs each
 * with the lock released.
 */
#include "desktop-driver/server/SerialQueue.h"

#include <exception>
#include <future>

namespace veltrune::driver {

// The thread is the last member, so the mutex, condition and deque exist before loop() starts.
SerialQueue::SerialQueue() : m_thread([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

nlohmann::json SerialQueue::run(const std::function<nlohmann::json()>& work) {
    std::promise<nlohmann::json> outcome;
    auto future = outcome.get_future();
    {
        std::lock_guard lock(m_mutex);
        // Capturing `work` and `outcome` by reference holds because run() does not return until
        // the task has settled the promise.
        m_tasks.emplace_back([&work, &outcome] {
            try {
                outcome.set_value(work());
            } catch (...) {
                outcome.set_exception(std::current_exception());
            }
        });
    }
    m_wake.notify_one();
    return future.get();
}

void SerialQueue::loop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        // The stop flag is checked before the queue, so after the destructor sets it the loop
        // returns without running tasks still queued.
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_stopping) {
            return;
        }
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Unlocked while a task runs, so other callers can enqueue meanwhile.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace veltrune::driver
