/*
 * Provides the canned service answers, the client values they should decode to, and request checks
 * shared by the account-step tests. Each answer has a twin built from the same values:
 * sessionAnswer and sessionFor, challengeAnswer and challenge, problemAnswer and problem. A test
 * can queue the bytes and then compare the store's result with the twin. path, body and requestsTo
 * read back what a FakeTransport recorded, and unauthenticatedPost checks the header shape of the
 * account step's requests. gate swaps fixture.api for a client that sends through a
 * GatedTransport, while the returned FakeTransport takes the scripted answers.
 */
#include "tests/hosted/store/account/AccountTesting.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedProblem.h"

namespace veltrune::test::account {

namespace {

// dump() with no arguments gives compact output, and nlohmann::json keeps object keys sorted, so
// the bytes do not depend on insertion order.
QByteArray bytes(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

} // namespace

nlohmann::json deviceFields() {
    return {{"deviceId", deviceIdentity.toStdString()}, {"deviceName", "Test Mac"}, {"platform", "macos"}};
}

void prepare(StoreFixture& fixture) {
    // Stores deviceIdentity under the hosted device-id defaults key, so sign-in bodies can be
    // compared against deviceFields().
    fixture.defaults->setText(deviceIdentity, QStringLiteral("veltrune.hosted.deviceId"));
}

// Every token is the user id with a prefix, for example id "u1" gives "access-u1". The expiry is
// fixed, so two calls for the same user compare equal.
HostedSession sessionFor(const HostedUser& user) {
    HostedSession session;
    session.accessToken = QStringLiteral("access-") + user.id;
    session.refreshToken = QStringLiteral("refresh-") + user.id;
    session.accessExpiresAt = QStringLiteral("2100-01-01T00:00:00Z");
    session.sessionId = QStringLiteral("session-") + user.id;
    session.user = user;
    return session;
}

QByteArray sessionAnswer(const HostedUser& user) {
    const HostedSession session = sessionFor(user);
    // Built from sessionFor, so a client that decodes this answer should end up with exactly
    // sessionFor(user).
    return bytes({
        {"accessToken", session.accessToken.toStdString()},
        {"refreshToken", session.refreshToken.toStdString()},
        {"accessExpiresAt", session.accessExpiresAt.toStdString()},
        {"sessionId", session.sessionId->toStdString()},
        {"user",
         {{"id", user.id.toStdString()}, {"email", user.email.toStdString()},
          {"displayName", user.displayName.toStdString()}}},
        // Members the session does not model are ignored.
        {"expiresIn", 900},
    });
}

// Mirrors challengeAnswer field for field, except passkeyOptions, which the answer sends as null.
LoginSecondFactorChallenge challenge(const QString& challengeId) {
    LoginSecondFactorChallenge challenge;
    challenge.code = QStringLiteral("second_factor_required");
    challenge.challengeId = challengeId;
    challenge.requirement.required = true;
    challenge.requirement.accepted = {QStringLiteral("totp"), QStringLiteral("recovery_code")};
    challenge.requirement.reason = QStringLiteral("new_device");
    challenge.expiresAt = QStringLiteral("2025-01-01T00:05:00Z");
    return challenge;
}

QByteArray challengeAnswer(const QString& challengeId) {
    return bytes({
        {"code", "second_factor_required"},
        {"challengeId", challengeId.toStdString()},
        {"requirement", {{"required", true}, {"accepted", {"totp", "recovery_code"}}, {"reason", "new_device"}}},
        {"passkeyOptions", nullptr},
        {"expiresAt", "2025-01-01T00:05:00Z"},
    });
}

// Carries only status and code, the least a problem body needs for problem(status, code) to match
// what the client decodes.
QByteArray problemAnswer(int status, const QString& code) {
    return bytes({{"status", status}, {"code", code.toStdString()}});
}

HostedError problem(int status, const QString& code) {
    return HostedError::problem(HostedProblem::withCode(status, code));
}

QString path(const URLRequest& request) {
    return request.url.path();
}

// A request without a body gives JSON null. A body that is not JSON makes parse throw, which fails
// the calling test.
nlohmann::json body(const URLRequest& request) {
    if (!request.body) {
        return nullptr;
    }
    return nlohmann::json::parse(request.body->toStdString());
}

// Keeps send order and returns an empty vector when nothing went to that path.
std::vector<URLRequest> requestsTo(const FakeTransport& transport, const QString& wanted) {
    std::vector<URLRequest> found;
    for (const URLRequest& request : transport.requests()) {
        if (path(request) == wanted) {
            found.push_back(request);
        }
    }
    return found;
}

// The checks run in a fixed order and only the first mismatch is reported, so a GET carrying a
// bearer token yields "method GET". A timeout other than exactly 20 is reported with its value.
std::optional<QString> unauthenticatedPost(const URLRequest& request) {
    if (request.method != QStringLiteral("POST")) {
        return QStringLiteral("method ") + request.method;
    }
    if (request.headers.value("Authorization")) {
        return QStringLiteral("a bearer token was sent");
    }
    if (request.headers.value("Idempotency-Key")) {
        return QStringLiteral("an idempotency key was sent");
    }
    if (request.headers.value(HostedAPI::stepUpHeader)) {
        return QStringLiteral("a step-up receipt was sent");
    }
    if (request.timeoutInterval != 20) {
        return QStringLiteral("time-out %1").arg(request.timeoutInterval);
    }
    if (request.url.hasQuery()) {
        return QStringLiteral("a query was sent");
    }
    return std::nullopt;
}

// Hands copies of the members to a static coroutine. The latch is the one current at send time, so
// a later close() does not hold back requests already sent.
QCoro::Task<HTTPTransport::Result> GatedTransport::send(URLRequest request, CancelToken token) {
    return pass(m_inner, m_gate, m_held, std::move(request), std::move(token));
}

QCoro::Task<HTTPTransport::Result> GatedTransport::pass(std::shared_ptr<FakeTransport> inner, Latch gate,
                                                        std::shared_ptr<int> held, URLRequest request,
                                                        CancelToken token) {
    // The counter rises before the wait and falls before the inner send, so held() counts only
    // requests still stopped at the gate.
    ++*held;
    co_await gate.wait();
    --*held;
    co_return co_await inner->send(std::move(request), std::move(token));
}

// The raw handle is taken before the unique_ptr moves into HostedAPI. The gate starts open because
// m_gate defaults to an opened latch.
Gated gate(StoreFixture& fixture) {
    auto inner = std::make_shared<FakeTransport>();
    auto gated = std::make_unique<GatedTransport>(inner);
    GatedTransport* handle = gated.get();
    fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.veltrune.test")), std::move(gated),
                                              fixture.vault, fixture.defaults, fixture.clock.function());
    return Gated{inner, handle};
}

} // namespace veltrune::test::account
