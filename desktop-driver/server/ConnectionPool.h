#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>

namespace veltrune::driver {

// Accepts connections on a listening socket and serves each on a thread of its own. The
// threads accept for themselves: the thread that takes a connection serves it, so nothing is
// handed from one thread to another. While a thread serves, another one waits in accept; when
// the last waiting thread takes a connection it first starts a new one. A connection thus
// never waits behind another, and a gate that holds its thread for minutes starves no one.
// A thread that waits `idleLifetime` without a connection ends, unless it is the only one
// waiting.
//
// At most `maxConnections` connections are held at once; one past that is closed at once
// without a word, so that slow callers cannot take every thread, descriptor and byte of
// memory the process has.
class ConnectionPool {
public:
    // `handler` serves one connection; the pool closes the descriptor afterwards.
    ConnectionPool(std::function<void(int)> handler, std::chrono::milliseconds idleLifetime,
                   std::size_t maxConnections);
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Starts accepting on `listener` (a bound, listening socket). Call once; the pool's
    // threads use the listener and the pool until the process ends.
    void start(int listener);

    // Threads alive, serving or waiting.
    std::size_t threads() const;
    // Connections held, being served.
    std::size_t connections() const;

private:
    void work();
    // Starts one more thread; false when none could be had.
    bool startThread();

    std::function<void(int)> m_handler;
    std::chrono::milliseconds m_idleLifetime;
    std::size_t m_maxConnections;
    int m_listener = -1;
    mutable std::mutex m_mutex;
    std::size_t m_held = 0;       // connections accepted and not yet closed
    std::size_t m_threads = 0;
    std::size_t m_accepting = 0;  // threads waiting in accept
    bool m_trimmed = true;        // memory handed back since the last connection
};

} // namespace veltrune::driver
