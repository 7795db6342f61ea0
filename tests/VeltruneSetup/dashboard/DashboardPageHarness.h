/*
 * Builds a signed-in screen harness whose hosted API sends every request through a GatedTransport.
 * The transport shares its state with the test, so the test can script answers by path and hold
 * any path back with gate(). The constructor sets the clock before it creates the API. It then
 * signs in and seeds the device and token paths with empty lists. The security path gets no answer
 * here, so a test that loads it must add one first.
 */
#pragma once

// A screen harness whose hosted service answers through a GatedTransport, signed in.
#include "tests/support/screens/ScreenHarness.h"
#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"
#include "tests/VeltruneSetup/dashboard/GatedTransport.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/json/JSONValue.h"

namespace veltrune::test::dashboard {

inline const QString devicesPath = QStringLiteral("/v1/account/sessions/detail");
inline const QString tokensPath = QStringLiteral("/v1/machine-enrollments/tokens");
inline const QString securityPath = QStringLiteral("/v1/account/security");

struct GatedHarness {
    // The same state object is handed to the transport inside the API, so answers and gates that a
    // test adds after construction still take effect.
    std::shared_ptr<GatedTransport::Shared> hosted = std::make_shared<GatedTransport::Shared>();
    ScreenHarness h;

    GatedHarness() {
        // Set before the API is built, because the API receives the clock's function at
        // construction.
        h.fixture.clock.set(referenceNow());
        h.fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.example.test")),
                                                    std::make_unique<GatedTransport>(hosted), h.fixture.vault,
                                                    h.fixture.defaults, h.fixture.clock.function());
        h.fixture.signIn();
        hosted->answers.insert(devicesPath, QByteArrayLiteral(R"({"revision":"d","sessions":[],"truncated":false})"));
        hosted->answers.insert(tokensPath, QByteArrayLiteral(R"({"revision":"t","tokens":[]})"));
    }

    // Holds every answer of `path` back until the returned latch opens.
    Latch gate(const QString& path) {
        // The latch goes into the gate table by value and is returned to the caller; the test
        // opens it through the returned copy.
        Latch latch;
        hosted->gates.insert(path, latch);
        return latch;
    }
    TestStore& store() { return h.store(); }
};

} // namespace veltrune::test::dashboard
