#include "desktop-driver/server/ConnectionPool.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using veltrune::driver::ConnectionPool;

namespace {

// Handlers that hold their connection until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int serving = 0;
    int served = 0;
    bool open = false;

    void hold() {
        std::unique_lock lock(mutex);
        ++serving;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        --serving;
        ++served;
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    int count(int Gate::*field) {
        std::lock_guard lock(mutex);
        return this->*field;
    }
};

// Whether the pool closed the other end of `socket`.
bool closedByThePool(int socket) {
    pollfd waiting{socket, POLLIN, 0};
    char byte = 0;
    return ::poll(&waiting, 1, 10000) == 1 && ::recv(socket, &byte, 1, MSG_DONTWAIT) == 0;
}

} // namespace

class ConnectionPoolTest : public QObject {
    Q_OBJECT

    std::vector<int> m_callers;

    // Submits a new connection; its caller's end is kept for the test.
    void connect(ConnectionPool& pool) {
        int ends[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        m_callers.push_back(ends[0]);
        pool.submit(ends[1]);
    }

private Q_SLOTS:
    void cleanup() {
        for (const int socket : m_callers) {
            ::close(socket);
        }
        m_callers.clear();
    }

    void connectionPastTheBoundIsClosedAtOnce() {
        Gate gate;
        // The pool must outlive its threads: they end `idleLifetime` after their last connection.
        ConnectionPool pool([&](int) { gate.hold(); }, std::chrono::milliseconds(100), 3);
        const auto releaseOnFailure = qScopeGuard([&] { gate.release(); });
        for (int index = 0; index < 3; ++index) {
            connect(pool);
        }
        QTRY_COMPARE(gate.count(&Gate::serving), 3);
        connect(pool);
        QVERIFY(closedByThePool(m_callers.back()));
        QCOMPARE(pool.threads(), std::size_t(3));

        gate.release();
        QTRY_COMPARE(pool.connections(), std::size_t(0));
        // Room again once the held connections are closed.
        connect(pool);
        QTRY_COMPARE(gate.count(&Gate::served), 4);
        QTRY_COMPARE(pool.threads(), std::size_t(0));
    }

    void idleThreadsEnd() {
        Gate gate;
        gate.release();
        ConnectionPool pool([&](int) { gate.hold(); }, std::chrono::milliseconds(50), 16);
        for (int index = 0; index < 5; ++index) {
            connect(pool);
        }
        QTRY_COMPARE(gate.count(&Gate::served), 5);
        QTRY_COMPARE(pool.threads(), std::size_t(0));
        for (const int socket : m_callers) {
            QVERIFY(closedByThePool(socket));
        }
    }
};

QTEST_GUILESS_MAIN(ConnectionPoolTest)
#include "tst_ConnectionPool.moc"
