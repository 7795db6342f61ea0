#include "desktop-driver/server/ConnectionPool.h"

#include <new>
#include <thread>
#include <utility>

#include <unistd.h>

namespace veltrune::driver {

ConnectionPool::ConnectionPool(std::function<void(int)> handler, std::chrono::milliseconds idleLifetime)
    : m_handler(std::move(handler)), m_idleLifetime(idleLifetime) {}

void ConnectionPool::submit(int connection) {
    bool needsThread = false;
    try {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(connection);
        // Every waiting thread takes at most one connection; start another one when they
        // are all spoken for.
        needsThread = m_pending.size() > m_waiting;
    } catch (const std::bad_alloc&) {
        // Out of memory: this connection is dropped, the accept thread goes on.
        ::close(connection);
        return;
    }
    if (!needsThread) {
        m_wake.notify_one();
        return;
    }
    try {
        std::thread([this] { work(); }).detach();
    } catch (...) {
        // No thread to be had: the connection stays queued for the next thread that
        // becomes free.
    }
}

void ConnectionPool::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_pending.empty()) {
            ++m_waiting;
            const bool hasWork = m_wake.wait_for(lock, m_idleLifetime, [this] { return !m_pending.empty(); });
            --m_waiting;
            if (!hasWork) {
                return;
            }
        }
        const int connection = m_pending.front();
        m_pending.pop_front();
        lock.unlock();
        try {
            m_handler(connection);
        } catch (...) {
            // A handler failure ends only its own connection.
        }
        ::close(connection);
        lock.lock();
    }
}

} // namespace veltrune::driver
