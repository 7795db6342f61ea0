#include "tests/hosted/client/HostedAPIFixture.h"

#include "hosted/client/URLSessionTransport.h"
#include "tests/support/LoopbackHTTPServer.h"

#include <QtTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

const QByteArray renewed =
    sessionJSON(QStringLiteral("new-access"), QStringLiteral("new-refresh"), QStringLiteral("2025-01-01T02:00:00Z"));

QCoro::Task<QString> grantReceipt() { co_return QStringLiteral("receipt-9"); }

} // namespace

// The client over the real transport and a real HTTP server on 127.0.0.1.
class HostedAPIWireTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renewalAndStepUpOnTheWire() {
        LoopbackHTTPServer server;
        server.answer("/v1/account/refresh", 200, renewed, {{"Content-Type", "application/json"}});
        server.answerOnce("/v1/machines/m%2F1", 403,
                          "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.rename\","
                          "\"accepted\":[\"totp\"],\"windowSeconds\":300,\"elevates\":false}}");
        server.answer("/v1/machines/m%2F1", 200, "{\"ok\":true}");

        ManualClock clock;
        auto vault = std::make_shared<SwitchableVault>();
        vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"), QStringLiteral("2024-12-31T00:00:00Z"));
        auto defaults = std::make_shared<MemoryKeyValueStore>();
        HostedAPI api(server.url(QString()), std::make_unique<URLSessionTransport>(), vault, defaults, clock.function());
        api.restore();
        QStringList confirmations;
        api.stepUpHandler = [&confirmations](StepUpRequirement requirement, QString method, QString path,
                                             std::optional<JSONValue>) {
            confirmations << requirement.operation + u' ' + method + u' ' + path;
            return grantReceipt();
        };

        const JSONValue body = JSONValue::object({{QStringLiteral("name"), QStringLiteral("Ada\u2019s Mac")},
                                                  {QStringLiteral("expectedRevision"), QStringLiteral("r-1")}});
        const QByteArray answer = runTask(api.send(
            QStringLiteral("PUT"), QStringLiteral("/v1/machines/m%2F1"),
            {{QStringLiteral("q"), QStringLiteral("a b&c=d")}, {QStringLiteral("flag"), std::nullopt}}, body, true,
            QStringLiteral("idem-1"), std::nullopt, true, 20));
        QCOMPARE(answer, QByteArray("{\"ok\":true}"));
        QCOMPARE(confirmations, QStringList{QStringLiteral("machine.rename PUT /v1/machines/m%2F1")});

        const auto& received = server.received();
        QCOMPARE(received.size(), std::size_t(3));

        const auto& renewal = received[0];
        QCOMPARE(renewal.method, QByteArray("POST"));
        QCOMPARE(renewal.target, QByteArray("/v1/account/refresh"));
        QCOMPARE(renewal.header("Authorization"), QByteArray());
        QCOMPARE(renewal.header("Content-Type"), QByteArray("application/json"));
        // A renewal that succeeded leaves no operation key behind.
        QVERIFY(!defaults->text(HostedAPI::refreshOperationKey));
        QVERIFY(renewal.body.startsWith("{\"operationKey\":\""));
        QVERIFY(renewal.body.endsWith("\",\"refreshToken\":\"old-refresh\"}"));

        for (std::size_t index : {std::size_t(1), std::size_t(2)}) {
            const auto& put = received[index];
            QCOMPARE(put.method, QByteArray("PUT"));
            QCOMPARE(put.target, QByteArray("/v1/machines/m%2F1?q=a%20b%26c%3Dd&flag"));
            QCOMPARE(put.header("Accept"), QByteArray("application/json"));
            QCOMPARE(put.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(put.header("Authorization"), QByteArray("Bearer new-access"));
            QCOMPARE(put.header("Idempotency-Key"), QByteArray("idem-1"));
            QCOMPARE(put.body, QByteArray("{\"expectedRevision\":\"r-1\",\"name\":\"Ada\xe2\x80\x99s Mac\"}"));
        }
        QCOMPARE(received[1].header("x-step-up-receipt"), QByteArray());
        QCOMPARE(received[2].header("x-step-up-receipt"), QByteArray("receipt-9"));
        QCOMPARE(vault->session->accessToken, QStringLiteral("new-access"));
    }

    void unauthorizedIsRenewedOnTheWire() {
        LoopbackHTTPServer server;
        server.answer("/v1/account/refresh", 200, renewed);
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
        QVERIFY(received[0].body.isEmpty());
        QCOMPARE(received[0].header("Content-Type"), QByteArray());
        QCOMPARE(received[1].target, QByteArray("/v1/account/refresh"));
        QCOMPARE(received[2].header("Authorization"), QByteArray("Bearer new-access"));
    }
};

QTEST_GUILESS_MAIN(HostedAPIWireTest)
#include "tst_HostedAPIWire.moc"
