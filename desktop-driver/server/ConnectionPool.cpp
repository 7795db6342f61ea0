#include "desktop-driver/server/ConnectionPool.h"

#include <new>
#include <thread>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace veltrune::driver {

ConnectionPool::ConnectionPool(std::function<void(int)> handler, std::chrono::milliseconds idleLifetime,
                               std::size_t maxConnections)
    : m_handler(std::move(handler)), m_idleLifetime(idleLifetime), m_maxConnections(maxConnections) {}

void ConnectionPool::submit(int connection) {
    bool needsThread = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_held >= m_maxConnections) {
            ::close(connection);
            return;
        }
        try {
            m_pending.push_back(connection);
        } catch (const std::bad_alloc&) {
            // Out of memory: this connection is dropped, the accept thread goes on.
            ::close(connection);
            return;
        }
        ++m_held;
        m_trimmed = false;
        // Every waiting thread takes at most one connection; start another one when they
        // are all spoken for.
        needsThread = m_pending.size() > m_waiting;
        if (needsThread) {
            ++m_threads;
        }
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
        std::lock_guard lock(m_mutex);
        --m_threads;
    }
}

std::size_t ConnectionPool::threads() const {
    std::lock_guard lock(m_mutex);
    return m_threads;
}

std::size_t ConnectionPool::connections() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

void ConnectionPool::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_pending.empty()) {
            ++m_waiting;
            const bool hasWork = m_wake.wait_for(lock, m_idleLifetime, [this] { return !m_pending.empty(); });
            --m_waiting;
            if (!hasWork) {
                break;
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
        --m_held;
    }
    --m_threads;
    // The first thread to end once every connection is gone hands the memory the requests
    // took back to the system; the allocator would otherwise keep it for good.
    const bool trim = m_held == 0 && !m_trimmed;
    m_trimmed = m_trimmed || trim;
    lock.unlock();
    if (trim) {
        ::malloc_trim(0);
    }
}

} // namespace veltrune::driver
