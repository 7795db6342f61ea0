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
class ConnectionPool {
public:
    // `handler` serves one connection; the pool closes the descriptor afterwards.
    ConnectionPool(std::function<void(int)> handler, std::chrono::milliseconds idleLifetime);
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    void submit(int connection);

private:
    void work();

    std::function<void(int)> m_handler;
    std::chrono::milliseconds m_idleLifetime;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int> m_pending;
    std::size_t m_waiting = 0;
};

} // namespace veltrune::driver
