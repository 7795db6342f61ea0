#include "desktop-driver/server/ConnectionPool.h"

#include <cerrno>
#include <thread>
#include <utility>

#include <malloc.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace veltrune::driver {

namespace {

bool isResourceShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

ConnectionPool::ConnectionPool(std::function<void(int)> handler, std::chrono::milliseconds idleLifetime,
                               std::size_t maxConnections)
    : m_handler(std::move(handler)), m_idleLifetime(idleLifetime), m_maxConnections(maxConnections) {}

void ConnectionPool::start(int listener) {
    m_listener = listener;
    // accept() gives up after this long without a connection, so that idle threads can end.
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(m_idleLifetime).count();
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(microseconds / 1000000);
    timeout.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    {
        std::lock_guard lock(m_mutex);
        ++m_threads;
    }
    // The first thread must be there: without it nothing is ever accepted.
    while (!startThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(m_mutex);
        ++m_threads;
    }
}

bool ConnectionPool::startThread() {
    try {
        std::thread([this] { work(); }).detach();
        return true;
    } catch (...) {
        std::lock_guard lock(m_mutex);
        --m_threads;
        return false;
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
        ++m_accepting;
        lock.unlock();
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int error = errno;
        lock.lock();
        --m_accepting;
        if (connection < 0) {
            // Idle for its whole lifetime while another thread waits as well: this one ends.
            if ((error == EAGAIN || error == EWOULDBLOCK) && m_accepting > 0) {
                break;
            }
            // Out of descriptors or memory: give the connections being served a moment to
            // finish rather than spinning.
            if (isResourceShortage(error)) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                lock.lock();
            }
            continue;
        }
        if (m_held >= m_maxConnections) {
            lock.unlock();
            ::close(connection);
            lock.lock();
            continue;
        }
        ++m_held;
        m_trimmed = false;
        // Someone must wait for the next connection while this one is served.
        const bool needsThread = m_accepting == 0;
        if (needsThread) {
            ++m_threads;
        }
        lock.unlock();
        if (needsThread) {
            // Without a new thread, the next connection waits until a thread is free.
            startThread();
        }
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
