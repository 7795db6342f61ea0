#pragma once

#include "hosted/client/HostedAPI.h"
#include "hosted/client/MemoryKeyValueStore.h"
#include "hosted/client/MemorySessionVault.h"
#include "tests/support/ControllableSleep.h"
#include "tests/support/FakeAgentControl.h"
#include "tests/support/FakeLoginItem.h"
#include "tests/support/FakePasskeys.h"
#include "tests/support/FakeReleases.h"
#include "tests/support/FakeRuntime.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/RecordingTerminalLauncher.h"
#include "tests/support/TestStore.h"

#include <memory>

namespace veltrune::test {

// A setup store on fakes. Arrange the fakes (queued answers, defaults, the login item, ...)
// first; the store is built on the first call of store(), so its initialiser reads what was
// arranged. Build and use it on the main thread.
//
// By default the hosted client is the real HostedAPI over a FakeTransport (transport());
// given a LoopbackHTTPServer, it runs over the real URLSessionTransport against that server.
class StoreFixture {
public:
    StoreFixture();
    explicit StoreFixture(const LoopbackHTTPServer& server);
    ~StoreFixture();

    // The hosted client's transport (the fake one; not for a loopback fixture).
    FakeTransport& transport();

    // The environment as the store receives it (autoPoll false, "Test Mac", "1.0.0").
    Environment environment();
    TestStore& store();
    // Destroys the store (to prove that work still in flight copes with its absence); the
    // next store() builds a new one.
    void discardStore();

    // A session that lasts (access token expiring in 2100) for the user.
    static HostedSession session(const HostedUser& user = defaultUser());
    static HostedUser defaultUser();
    // Saves and adopts a lasting session and makes its user the store's user.
    void signIn(const HostedUser& user = defaultUser());

    // Runs the event loop until the store's detached tasks have ended and nothing that is
    // already due is left (at most a few hundred turns; a task waiting at a sleep or latch
    // stays waiting). Over the loopback server it also waits up to 10 s for answers in flight.
    void settle();

    std::shared_ptr<MemorySessionVault> vault = std::make_shared<MemorySessionVault>();
    std::shared_ptr<MemoryKeyValueStore> defaults = std::make_shared<MemoryKeyValueStore>();
    std::shared_ptr<HostedAPI> api;
    std::shared_ptr<FakeAgentControl> agent = std::make_shared<FakeAgentControl>();
    // When set, the store gets this agent instead of the fake (for example the real control
    // of a ScriptedAgentHome: `fixture.realAgent = home.control();`).
    std::shared_ptr<AgentControlling> realAgent;
    std::shared_ptr<FakePasskeys> passkeys = std::make_shared<FakePasskeys>();
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeReleases> releases = std::make_shared<FakeReleases>();
    std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
    std::shared_ptr<RecordingTerminalLauncher> terminal = std::make_shared<RecordingTerminalLauncher>();
    RecordingOpener opener;
    ManualClock clock;
    ControllableSleep sleep;

    // Read by environment(): change them before the store is built.
    QString macName = QStringLiteral("Test Mac");
    QString appVersion = QStringLiteral("1.0.0");
    bool autoPoll = false;
    // What `relocate` answers.
    bool relocates = false;

private:
    FakeTransport* m_transport = nullptr;
    std::unique_ptr<TestStore> m_store;
};

} // namespace veltrune::test
