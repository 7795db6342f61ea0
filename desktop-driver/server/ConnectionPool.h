#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace veltrune::driver {

// Runs each accepted connection on a thread of its own. Threads are reused while they are
// idle and end after `idleLifetime` without work; a connection never waits behind another,
// so a gate that holds its thread for minutes starves no one.
//
// At most `maxConnections` connections are held at once, waiting or being served; one past
// that is closed at once without a word, so that slow callers cannot take every thread,
// descriptor and byte of memory the process has.
class ConnectionPool {
public:
    // `handler` serves one connection; the pool closes the descriptor afterwards.
    ConnectionPool(std::function<void(int)> handler, std::chrono::milliseconds idleLifetime,
                   std::size_t maxConnections);
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    void submit(int connection);

    // Threads alive, busy or idle.
    std::size_t threads() const;
    // Connections held, waiting or being served.
    std::size_t connections() const;

private:
    void work();

    std::function<void(int)> m_handler;
    std::chrono::milliseconds m_idleLifetime;
    std::size_t m_maxConnections;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int> m_pending;
    std::size_t m_held = 0;     // connections submitted and not yet closed
    std::size_t m_threads = 0;
    std::size_t m_waiting = 0;  // threads idle, waiting for a connection
    bool m_trimmed = true;      // memory handed back since the last connection
};

} // namespace veltrune::driver
