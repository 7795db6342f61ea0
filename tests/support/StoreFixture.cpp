/*
 * Builds the fakes, the hosted client and, lazily, a TestStore for store tests. The default
 * constructor keeps a raw pointer to the FakeTransport the HostedAPI owns; the loopback
 * constructor leaves it null. That pointer guards transport() and tells settle() whether answers
 * come from a socket. environment() copies the public fields into a fresh Environment, and store()
 * builds the store from it once. Fields changed afterwards therefore reach only a store built
 * after discardStore().
 */
#include "tests/support/StoreFixture.h"

#include "hosted/client/Sleep.h"
#include "tests/support/LoopbackAPI.h"
#include "tests/support/TaskRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdexcept>

namespace veltrune::test {

namespace {

const QUrl fakeOrigin(QStringLiteral("https://api.veltrune.test"));

// A fixed answer wrapped in a task, for the relocate hook.
QCoro::Task<bool> answer(bool value) {
    co_return value;
}

} // namespace

StoreFixture::StoreFixture() {
    auto transport = std::make_unique<FakeTransport>();
    // The pointer is taken before the unique_ptr is moved into HostedAPI, which then holds the
    // transport.
    m_transport = transport.get();
    api = std::make_shared<HostedAPI>(fakeOrigin, std::move(transport), vault, defaults, clock.function());
}

StoreFixture::StoreFixture(const LoopbackHTTPServer& server) {
    // In the body: the clock is built after `api`.
    api = loopbackAPI(server, vault, defaults, clock.function());
}

StoreFixture::~StoreFixture() = default;

FakeTransport& StoreFixture::transport() {
    // Only the default constructor sets m_transport, so a loopback fixture throws here instead of
    // dereferencing null.
    if (m_transport == nullptr) {
        throw std::logic_error("StoreFixture: this fixture runs over the loopback server");
    }
    return *m_transport;
}

Environment StoreFixture::environment() {
    Environment environment;
    environment.api = api;
    // realAgent replaces the fake agent whenever it is set.
    environment.agent = realAgent ? realAgent : std::shared_ptr<AgentControlling>(agent);
    environment.defaults = defaults;
    environment.passkeys = passkeys;
    environment.loginItem = loginItem;
    environment.releases = releases;
    environment.runtime = runtime;
    // The lambda captures the current value of relocates, so changing the field after the store is
    // built has no effect.
    environment.relocate = [relocates = relocates] { return answer(relocates); };
    environment.macName = macName;
    environment.appVersion = appVersion;
    environment.now = clock.function();
    environment.sleep = sleep.function();
    environment.openURL = opener.function();
    environment.autoPoll = autoPoll;
    environment.terminal = terminal;
    return environment;
}

TestStore& StoreFixture::store() {
    // Built once from environment() on first use; later calls return the same store.
    if (!m_store) {
        m_store = std::make_unique<TestStore>(environment());
    }
    return *m_store;
}

void StoreFixture::discardStore() {
    m_store.reset();
}

HostedUser StoreFixture::defaultUser() {
    return HostedUser{QStringLiteral("user-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")};
}

HostedSession StoreFixture::session(const HostedUser& user) {
    HostedSession session;
    session.accessToken = QStringLiteral("access-token");
    session.refreshToken = QStringLiteral("refresh-token");
    session.accessExpiresAt = QStringLiteral("2100-01-01T00:00:00Z");
    session.sessionId = QStringLiteral("session-1");
    session.user = user;
    return session;
}

void StoreFixture::signIn(const HostedUser& user) {
    // The session is adopted before store() may build the store, so a store built here starts with
    // it.
    api->adopt(session(user));
    store().setUser(user);
}

void StoreFixture::settle() {
    // Each turn lets zero-delay timers, queued calls and finished futures run once.
    for (int turn = 0; turn < 200; ++turn) {
        runTask(veltrune::sleep(0));
        QCoreApplication::sendPostedEvents();
        // At least ten turns always run, so work queued by timers fired in early turns can still
        // start; 200 turns is the limit.
        if (turn >= 10 && (!m_store || m_store->runningTasks() == 0)) {
            return;
        }
    }
    // Over the loopback server the answers come from a socket, not from a queue: a busy machine
    // can take longer than the turns above, so wait for the work in real time (bounded).
    if (m_transport != nullptr) {
        // With the fake transport, answers come from its queue, so the turns above are the whole
        // wait.
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms for at most 10 s; tasks still running then are left running, with no
    // error.
    while (m_store && m_store->runningTasks() > 0 && waited.elapsed() < 10'000) {
        runTask(veltrune::sleep(0.01));
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace veltrune::test
