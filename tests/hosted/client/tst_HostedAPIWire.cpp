/*
 * Tests HostedAPI end to end through URLSessionTransport against a LoopbackHTTPServer, checking
 * the bytes that actually reach the wire. Each test scripts the server's answers per path with
 * answer, answerOnce, redirect or holdOnce. It then builds a HostedAPI from a SwitchableVault
 * session, a MemoryKeyValueStore and a ManualClock, calls restore, drives one send and inspects
 * server.received(). The tests rely on a one-shot answer being served before the standing answer
 * registered for the same path. They cover renewal before a call, renewal after a 401, the step-up
 * repeat with its receipt, refusing redirects, and a late 401 arriving after the session was
 * replaced.
 */
#include "tests/hosted/client/HostedAPIFixture.h"

#include "hosted/client/URLSessionTransport.h"
#include "tests/support/LoopbackHTTPServer.h"

#include <QtTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Session the refresh endpoint hands back; a later request carrying "Bearer new-access" shows the
// client adopted it.
const QByteArray renewed =
    sessionJSON(QStringLiteral("new-access"), QStringLiteral("new-refresh"), QStringLiteral("2025-01-01T02:00:00Z"));

// The step-up handler's result; "receipt-9" is the value the tests expect in the x-step-up-receipt
// header of the repeated call.
QCoro::Task<QString> grantReceipt() { co_return QStringLiteral("receipt-9"); }

HostedSession userSession(const QString& user, const QString& expiresAt) {
    HostedSession result = session(user + QStringLiteral("-access"), user + QStringLiteral("-refresh"), expiresAt);
    result.user.id = user;
    return result;
}

// A call whose task runs on while the test acts; its failure is read when it has ended.
template <typename T>
struct Running : veltrune::test::RunningTask<T> {
    using veltrune::test::RunningTask<T>::RunningTask;
    // Read only once done() is true. A call that succeeded yields an agent error with a fixed
    // message, so a QCOMPARE against the expected error fails with readable text instead of
    // dereferencing an empty error.
    HostedError failure() const {
        if (!this->outcome->error) {
            return HostedError::agent(QStringLiteral("the call did not fail"));
        }
        return HostedError::from(this->outcome->error);
    }
};

} // namespace

// The client over the real transport and a real HTTP server on 127.0.0.1.
class HostedAPIWireTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The stored session's expiry is old enough that the client renews before the first PUT, so
    // the refresh is the first request seen. The first PUT is then refused for step-up, and the
    // handler's receipt rides on the repeat.
    void renewalAndStepUpOnTheWire() {
        LoopbackHTTPServer server;
        // Standing answer: every refresh succeeds with the renewed session and a JSON content
        // type.
        server.answer("/v1/account/refresh", 200, renewed, {{"Content-Type", "application/json"}});
        // Registered before the standing 200, so only the first PUT is refused with a step-up
        // requirement for machine.rename.
        server.answerOnce("/v1/machines/m%2F1", 403,
                          "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.rename\","
                          "\"accepted\":[\"totp\"],\"windowSeconds\":300,\"elevates\":false}}");
        server.answer("/v1/machines/m%2F1", 200, "{\"ok\":true}");

        ManualClock clock;
        auto vault = std::make_shared<SwitchableVault>();
        vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"), QStringLiteral("2024-12-31T00:00:00Z"));
        auto defaults = std::make_shared<MemoryKeyValueStore>();
        // An empty path to url() gives the loopback server's base, so every send goes to this
        // server through the real transport.
        HostedAPI api(server.url(QString()), std::make_unique<URLSessionTransport>(), vault, defaults, clock.function());
        api.restore();
        QStringList confirmations;
        // Records operation, method and path, so the test can check the handler ran exactly once
        // and for which call.
        api.stepUpHandler = [&confirmations](StepUpRequirement requirement, QString method, QString path,
                                             std::optional<JSONValue>) {
            confirmations << requirement.operation + u' ' + method + u' ' + path;
            return grantReceipt();
        };

        // The right single quotation mark checks UTF-8 on the wire. Keys are given as name then
        // expectedRevision, but they arrive sorted (expectedRevision first, see the body
        // comparison below).
        const JSONValue body = JSONValue::object({{QStringLiteral("name"), QStringLiteral("Ada\u2019s Mac")},
                                                  {QStringLiteral("expectedRevision"), QStringLiteral("r-1")}});
        // The query value "a b&c=d" must arrive percent-encoded as a%20b%26c%3Dd. The nullopt
        // value for flag makes it a bare "flag" with no "=". "idem-1" must arrive as the
        // Idempotency-Key header.
        const QByteArray answer = runTask(api.send(
            QStringLiteral("PUT"), QStringLiteral("/v1/machines/m%2F1"),
            {{QStringLiteral("q"), QStringLiteral("a b&c=d")}, {QStringLiteral("flag"), std::nullopt}}, body, true,
            QStringLiteral("idem-1"), std::nullopt, true, 20));
        QCOMPARE(answer, QByteArray("{\"ok\":true}"));
        QCOMPARE(confirmations, QStringList{QStringLiteral("machine.rename PUT /v1/machines/m%2F1")});

        const auto& received = server.received();
        // Exactly three requests: the renewal, the refused PUT and the repeated PUT.
        QCOMPARE(received.size(), std::size_t(3));

        const auto& renewal = received[0];
        QCOMPARE(renewal.method, QByteArray("POST"));
        QCOMPARE(renewal.target, QByteArray("/v1/account/refresh"));
        // The renewal carries no bearer token; the refresh token travels only in the JSON body.
        QCOMPARE(renewal.header("Authorization"), QByteArray());
        QCOMPARE(renewal.header("Content-Type"), QByteArray("application/json"));
        // A renewal that succeeded leaves no operation key behind.
        QVERIFY(!defaults->text(HostedAPI::refreshOperationKey));
        // The operation key between prefix and suffix is generated, so only the fixed ends of the
        // body are compared.
        QVERIFY(renewal.body.startsWith("{\"operationKey\":\""));
        QVERIFY(renewal.body.endsWith("\",\"refreshToken\":\"old-refresh\"}"));

        // Both PUTs must be identical apart from the receipt header: same encoded target, headers,
        // renewed token and body.
        for (std::size_t index : {std::size_t(1), std::size_t(2)}) {
            const auto& put = received[index];
            QCOMPARE(put.method, QByteArray("PUT"));
            // The path's %2F stays encoded rather than becoming a slash.
            QCOMPARE(put.target, QByteArray("/v1/machines/m%2F1?q=a%20b%26c%3Dd&flag"));
            QCOMPARE(put.header("Accept"), QByteArray("application/json"));
            QCOMPARE(put.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(put.header("Authorization"), QByteArray("Bearer new-access"));
            QCOMPARE(put.header("Idempotency-Key"), QByteArray("idem-1"));
            QCOMPARE(put.body, QByteArray("{\"expectedRevision\":\"r-1\",\"name\":\"Ada\xe2\x80\x99s Mac\"}"));
        }
        // The first PUT goes out without a receipt; only the repeat after the 403 carries the one
        // the handler returned.
        QCOMPARE(received[1].header("x-step-up-receipt"), QByteArray());
        QCOMPARE(received[2].header("x-step-up-receipt"), QByteArray("receipt-9"));
        // The renewed session is also written back to the vault, not only held in memory.
        QCOMPARE(vault->session->accessToken, QStringLiteral("new-access"));
    }

    // This expiry is not treated as due, so the first request goes out with the old token. The
    // one-shot 401 then forces a renewal and a repeat with the new token.
    void unauthorizedIsRenewedOnTheWire() {
        LoopbackHTTPServer server;
        server.answer("/v1/account/refresh", 200, renewed);
        // First call is refused as unauthenticated; the standing answer below serves the repeat.
        server.answerOnce("/v1/account/security", 401, "{\"code\":\"authentication_required\"}");
        server.answer("/v1/account/security", 200, "{}");

        ManualClock clock;
        auto vault = std::make_shared<SwitchableVault>();
        vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"), QStringLiteral("2025-01-01T01:00:00Z"));
        HostedAPI api(server.url(QString()), std::make_unique<URLSessionTransport>(), vault,
                      std::make_shared<MemoryKeyValueStore>(), clock.function());
        api.restore();
        QCOMPARE(runTask(api.send(QStringLiteral("GET"), QStringLiteral("/v1/account/security"), {}, std::nullopt, true,
                                  std::nullopt, std::nullopt, true, 20)),
                 QByteArray("{}"));

        const auto& received = server.received();
        QCOMPARE(received.size(), std::size_t(3));
        QCOMPARE(received[0].target, QByteArray("/v1/account/security"));
        QCOMPARE(received[0].header("Authorization"), QByteArray("Bearer old-access"));
        // A GET without a body sends neither a body nor a Content-Type header.
        QVERIFY(received[0].body.isEmpty());
        QCOMPARE(received[0].header("Content-Type"), QByteArray());
        QCOMPARE(received[1].target, QByteArray("/v1/account/refresh"));
        QCOMPARE(received[2].header("Authorization"), QByteArray("Bearer new-access"));
    }
    // No call follows a redirect: whatever it carries (token, key, password, receipt, refresh
    // token) never reaches the other origin, and the 3xx fails as a problem.
    void redirectedCallsCarryNothingAway_data() {
        // Each row pairs a kind of call with the 3xx status the server redirects it with.
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addRow("authenticated GET") << QStringLiteral("get") << 302;
        QTest::addRow("sign-in POST with a password") << QStringLiteral("login") << 307;
        QTest::addRow("step-up repeat with its receipt") << QStringLiteral("stepUp") << 308;
        QTest::addRow("renewal with the refresh token") << QStringLiteral("renewal") << 307;
    }
    void redirectedCallsCarryNothingAway() {
        QFETCH(QString, call);
        QFETCH(int, status);
        LoopbackHTTPServer other;
        // If the client followed a redirected renewal here, it would adopt mallory's session, and
        // the refresh-token checks below would fail.
        other.answer("/v1/account/refresh", 200, userSession(QStringLiteral("mallory"), QStringLiteral("2025-01-01T02:00:00Z")).encode());
        LoopbackHTTPServer server;
        // The renewal row redirects the refresh endpoint itself; the other rows redirect the
        // call's own path.
        const QByteArray path = call == QStringLiteral("renewal") ? "/v1/account/refresh" : "/v1/things";
        if (call == QStringLiteral("stepUp")) {
            // For the step-up row, the first call is refused, so the redirect hits the repeat that
            // carries the receipt.
            server.answerOnce(path, 403,
                              "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.rename\","
                              "\"accepted\":[\"totp\"],\"windowSeconds\":300,\"elevates\":false}}");
        }
        // Redirects to the same path on the other server, so only the origin changes.
        server.redirect(path, status, other.url(QString::fromUtf8(path)));

        ManualClock clock;
        auto vault = std::make_shared<SwitchableVault>();
        // The renewal row gets an expiry that forces a renewal before the call, and that renewal
        // is what gets redirected. The other rows get one that does not.
        vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"),
                                 call == QStringLiteral("renewal") ? QStringLiteral("2024-12-31T00:00:00Z")
                                                                  : QStringLiteral("2025-01-01T01:00:00Z"));
        HostedAPI api(server.url(QString()), std::make_unique<URLSessionTransport>(), vault,
                      std::make_shared<MemoryKeyValueStore>(), clock.function());
        api.restore();
        api.stepUpHandler = [](StepUpRequirement, QString, QString, std::optional<JSONValue>) { return grantReceipt(); };

        // The login row differs from the others by passing false as the fifth argument of send and
        // by carrying a password.
        const bool login = call == QStringLiteral("login");
        std::optional<JSONValue> body;
        if (login || call == QStringLiteral("stepUp")) {
            body = JSONValue::object({{QStringLiteral("password"), QStringLiteral("hunter2")}});
        }
        const QString method = body ? QStringLiteral("POST") : QStringLiteral("GET");
        // Captures whatever send throws, so the failure can be compared by status after the call
        // has ended.
        const HostedError failure = HostedError::from([&]() -> std::exception_ptr {
            try {
                runTask(api.send(method, QStringLiteral("/v1/things"), {}, body, !login, QStringLiteral("idem-1"), std::nullopt, true, 20));
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        }());

        // Gives any forwarded request time to reach the other server before it is checked as
        // empty.
        QTest::qWait(50);
        QVERIFY(other.received().empty());
        QVERIFY(!server.received().empty());
        // The redirect itself surfaces as the failure, carrying the 3xx status as its status.
        QCOMPARE(failure.status(), std::optional<std::int64_t>(status));
        // A redirected renewal adopts nothing.
        QCOMPARE(api.session()->refreshToken, QStringLiteral("old-refresh"));
        QCOMPARE(vault->session->refreshToken, QStringLiteral("old-refresh"));
        // Two requests on the first server show the redirect was on the repeat, and that the
        // repeat did carry the receipt.
        if (call == QStringLiteral("stepUp")) {
            QCOMPARE(server.received().size(), std::size_t(2));
            QCOMPARE(server.received()[1].header("x-step-up-receipt"), QByteArray("receipt-9"));
        }
    }

    // A 401 that arrives after the session changed (signed out, another user signed in)
    // renews, repeats and forgets nothing: the call ends as cancelled.
    void lateUnauthorizedLeavesTheNewSessionAlone_data() {
        // One row holds the first answer; the other holds the repeat that follows a 401 and a
        // renewal.
        QTest::addColumn<bool>("afterRenewal");
        QTest::addRow("first answer") << false;
        QTest::addRow("repeat after a renewal") << true;
    }
    void lateUnauthorizedLeavesTheNewSessionAlone() {
        QFETCH(bool, afterRenewal);
        const QByteArray unauthorized = "{\"code\":\"authentication_required\"}";
        LoopbackHTTPServer server;
        server.answer("/v1/account/refresh", 200, renewed);
        // With afterRenewal, the first request is refused and renewed, so the hold below catches
        // the repeated request.
        if (afterRenewal) {
            server.answerOnce("/v1/account/security", 401, unauthorized);
        }
        // The next request to this path waits until releaseHeld answers it; later ones get the
        // standing 200.
        server.holdOnce("/v1/account/security");
        server.answer("/v1/account/security", 200, "{}");

        ManualClock clock;
        auto vault = std::make_shared<SwitchableVault>();
        vault->session = userSession(QStringLiteral("ada"), QStringLiteral("2025-01-01T01:00:00Z"));
        auto defaults = std::make_shared<MemoryKeyValueStore>();
        HostedAPI api(server.url(QString()), std::make_unique<URLSessionTransport>(), vault, defaults, clock.function());
        api.restore();
        // Collects every session change, so the last one can be checked as Bob's.
        std::vector<std::optional<HostedSession>> changes;
        api.onSessionChange = [&changes](const std::optional<HostedSession>& changed) { changes.push_back(changed); };

        Running<QByteArray> call(api.send(QStringLiteral("GET"), QStringLiteral("/v1/account/security"), {},
                                          std::nullopt, true, std::nullopt, std::nullopt, true, 20));
        // Waits until the request is actually held before the session is swapped.
        QTRY_COMPARE(server.heldRequests(), 1);
        // Ada signs out and Bob signs in while her request is on the wire.
        api.forget();
        const HostedSession bob = userSession(QStringLiteral("bob"), QStringLiteral("2025-01-01T01:00:00Z"));
        api.adopt(bob);
        // Count before the late answer; nothing more may be sent after it.
        const std::size_t sent = server.received().size();
        // Answers the held request with a 401; releaseHeld returns how many it released.
        QCOMPARE(server.releaseHeld(401, unauthorized), 1);
        QTRY_VERIFY(call.done());

        // The stale 401 ends the call as cancelled rather than as an authentication problem.
        QCOMPARE(call.failure(), HostedError::cancelled());
        // Waits for any renewal or repeat that might still go out.
        QTest::qWait(50);
        QCOMPARE(server.received().size(), sent);
        for (const auto& request : server.received()) {
            // No request may have used Bob's token for Ada's call.
            QVERIFY(request.header("Authorization") != QByteArray("Bearer bob-access"));
        }
        // Bob's session stays in the client, in the vault, and as the last reported change.
        QCOMPARE(api.session(), std::optional(bob));
        QCOMPARE(vault->session, std::optional(bob));
        QCOMPARE(changes.back(), std::optional(bob));
    }
};

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(HostedAPIWireTest)
#include "tst_HostedAPIWire.moc"
