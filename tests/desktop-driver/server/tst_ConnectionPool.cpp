#include "desktop-driver/server/ConnectionPool.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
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

    QTemporaryDir m_root;
    sockaddr_un m_address{};
    std::vector<int> m_callers;

    // A new listening socket for a pool; it stays open for the pool's threads.
    int listen() {
        static int count = 0;
        const QByteArray path = QFile::encodeName(m_root.path() + "/s" + QString::number(++count));
        m_address = {};
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, path.constData(), std::size_t(path.size()) + 1);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0 ||
            ::listen(listener, 16) != 0) {
            return -1;
        }
        return listener;
    }

    // Connects a new caller to the pool's listener; the caller's end is kept for the test.
    void connect() {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QCOMPARE(::connect(socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address), 0);
        m_callers.push_back(socket);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_root.isValid()); }

    void cleanup() {
        for (const int socket : m_callers) {
            ::close(socket);
        }
        m_callers.clear();
    }

    void connectionPastTheBoundIsClosedAtOnce() {
        Gate gate;
        // The pool must outlive its threads, and one of them waits for connections for good.
        ConnectionPool& pool = *new ConnectionPool([&](int) { gate.hold(); }, std::chrono::milliseconds(100), 3);
        const auto releaseOnFailure = qScopeGuard([&] { gate.release(); });
        pool.start(listen());
        for (int index = 0; index < 3; ++index) {
            connect();
        }
        QTRY_COMPARE(gate.count(&Gate::serving), 3);
        connect();
        QVERIFY(closedByThePool(m_callers.back()));
        // Three serving and the one waiting for the next connection.
        QCOMPARE(pool.threads(), std::size_t(4));

        gate.release();
        QTRY_COMPARE(pool.connections(), std::size_t(0));
        // Room again once the held connections are closed.
        connect();
        QTRY_COMPARE(gate.count(&Gate::served), 4);
        // Only the thread that waits for the next connection stays.
        QTRY_COMPARE(pool.threads(), std::size_t(1));
    }

    void idleThreadsEnd() {
        Gate gate;
        gate.release();
        ConnectionPool& pool = *new ConnectionPool([&](int) { gate.hold(); }, std::chrono::milliseconds(50), 16);
        pool.start(listen());
        for (int index = 0; index < 5; ++index) {
            connect();
        }
        QTRY_COMPARE(gate.count(&Gate::served), 5);
        QTRY_COMPARE(pool.threads(), std::size_t(1));
        for (const int socket : m_callers) {
            QVERIFY(closedByThePool(socket));
        }
    }
};

QTEST_GUILESS_MAIN(ConnectionPoolTest)
#include "tst_ConnectionPool.moc"
