#pragma once

#include "hosted/client/HTTPTransport.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/HostedSession.h"
#include "hosted/records/LoginSecondFactorChallenge.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace veltrune::test::account {

// The device identity the fixtures store, so the device fields of a body are known.
inline const QString deviceIdentity = QStringLiteral("7f1c6a52-3b0e-4d35-9a56-1e2f3c4d5e6f");

// The device fields every sign-in body carries, for the fixture's computer.
nlohmann::json deviceFields();

// A fixture whose store has a known device identity.
void prepare(StoreFixture& fixture);

// Answers of the hosted service.
QByteArray sessionAnswer(const HostedUser& user = StoreFixture::defaultUser());
HostedSession sessionFor(const HostedUser& user = StoreFixture::defaultUser());
QByteArray challengeAnswer(const QString& challengeId = QStringLiteral("challenge-1"));
LoginSecondFactorChallenge challenge(const QString& challengeId = QStringLiteral("challenge-1"));
QByteArray problemAnswer(int status, const QString& code);
HostedError problem(int status, const QString& code);

// What a request sent: its path, and its body as JSON (null without one).
QString path(const URLRequest& request);
nlohmann::json body(const URLRequest& request);
// The requests sent to one path, in order.
std::vector<URLRequest> requestsTo(const FakeTransport& transport, const QString& path);

// Checks that a request is one of the account step's: POST, no bearer token, no idempotency
// key, no receipt, a 20-second time-out. Returns a description of the first difference.
std::optional<QString> unauthenticatedPost(const URLRequest& request);

// A transport that holds every request at a gate until the test opens it, then passes it on to
// a FakeTransport; lets a test act while a request is in flight.
class GatedTransport : public HTTPTransport {
public:
    explicit GatedTransport(std::shared_ptr<FakeTransport> inner) : m_inner(std::move(inner)) {}

    // Requests from now on wait until this latch opens.
    void close() { m_gate = Latch(); }
    void open() { m_gate.open(); }
    // Requests waiting at the gate.
    int held() const { return *m_held; }

    QCoro::Task<Result> send(URLRequest request, CancelToken token) override;

private:
    static QCoro::Task<Result> pass(std::shared_ptr<FakeTransport> inner, Latch gate, std::shared_ptr<int> held,
                                    URLRequest request, CancelToken token);

    std::shared_ptr<FakeTransport> m_inner;
    Latch m_gate = opened();
    std::shared_ptr<int> m_held = std::make_shared<int>(0);

    static Latch opened() {
        Latch latch;
        latch.open();
        return latch;
    }
};

// Puts the fixture's hosted client on a gated transport (before the store is built). The
// returned fake takes the answers; the gate starts open.
struct Gated {
    std::shared_ptr<FakeTransport> transport;
    GatedTransport* gate = nullptr;
};
Gated gate(StoreFixture& fixture);

} // namespace veltrune::test::account
