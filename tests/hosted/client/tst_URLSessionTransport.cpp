#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/TransportError.h"
#include "hosted/client/URLSessionTransport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TaskRunner.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace veltrune;
using veltrune::test::LoopbackHTTPServer;
using veltrune::test::runTask;

Q_DECLARE_METATYPE(veltrune::HostedError)

namespace {

URLRequest request(const QUrl& url, double timeout = 10) {
    URLRequest result;
    result.url = url;
    result.timeoutInterval = timeout;
    return result;
}

// What the caller of the transport makes of its failure.
HostedError failureOf(QCoro::Task<HTTPTransport::Result> task) {
    try {
        runTask(std::move(task));
    } catch (...) {
        return HostedError::from(std::current_exception());
    }
    return HostedError::agent(QStringLiteral("the request did not fail"));
}

// Awaits the request as the hosted client does: the request's task is a temporary, destroyed
// as soon as the request has ended, inside the network's own signal. The transport is used
// only before the first suspension.
QCoro::Task<HTTPTransport::Result> sentThrough(HTTPTransport* transport, URLRequest request, CancelToken token) {
    co_return co_await transport->send(std::move(request), std::move(token));
}

// A port of 127.0.0.1 that nothing listens on.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

namespace veltrune {
char* toString(const HostedError& error) { return qstrdup(error.what()); }
} // namespace veltrune

class URLSessionTransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsTheRequestUnchanged() {
        LoopbackHTTPServer server;
        server.answer("/v1/things", 201, "{\"ok\":true}", {{"Content-Type", "application/json"}, {"X-Trace", "t-1"}});
        URLSessionTransport transport;

        URLRequest outgoing = request(server.url("/v1/things?a=1&b=two"));
        outgoing.method = QStringLiteral("PATCH");
        outgoing.headers.setValue("application/json", "Content-Type");
        outgoing.headers.setValue("Bearer token-1", "Authorization");
        outgoing.headers.setValue("key-1", "Idempotency-Key");
        outgoing.body = QByteArray("{\"name\":\"x\"}");
        const auto result = runTask(transport.send(outgoing, {}));

        QCOMPARE(result.response.statusCode, 201);
        QCOMPARE(result.data, QByteArray("{\"ok\":true}"));
        QCOMPARE(result.response.headers.value("x-trace"), std::optional(QByteArray("t-1")));
        QCOMPARE(result.response.url, outgoing.url);

        QCOMPARE(server.received().size(), std::size_t(1));
        const auto& received = server.received().front();
        QCOMPARE(received.method, QByteArray("PATCH"));
        QCOMPARE(received.target, QByteArray("/v1/things?a=1&b=two"));
        QCOMPARE(received.header("Authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(received.header("Idempotency-Key"), QByteArray("key-1"));
        QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(received.body, QByteArray("{\"name\":\"x\"}"));
    }

    void requestWithoutBodySendsNone() {
        LoopbackHTTPServer server;
        server.answer("/health", 200, "ok");
        URLSessionTransport transport;
        runTask(transport.send(request(server.url("/health")), {}));
        QCOMPARE(server.received().front().method, QByteArray("GET"));
        QVERIFY(server.received().front().body.isEmpty());
        QVERIFY(server.received().front().header("Content-Type").isEmpty());
    }

    void everyStatusIsAnAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("200") << 200 << QByteArray("{\"a\":1}");
        QTest::addRow("204 empty") << 204 << QByteArray();
        QTest::addRow("400") << 400 << QByteArray("{\"code\":\"bad\"}");
        QTest::addRow("401") << 401 << QByteArray("{\"code\":\"authentication_required\"}");
        QTest::addRow("404 empty") << 404 << QByteArray();
        QTest::addRow("409") << 409 << QByteArray("{\"code\":\"revision_conflict\"}");
        QTest::addRow("429") << 429 << QByteArray("slow down");
        QTest::addRow("500") << 500 << QByteArray("{\"code\":\"server_error\",\"detail\":\"boom\"}");
        QTest::addRow("503 html") << 503 << QByteArray("<html>down</html>");
    }
    void everyStatusIsAnAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LoopbackHTTPServer server;
        server.answer("/x", status, body);
        URLSessionTransport transport;
        const auto result = runTask(transport.send(request(server.url("/x")), {}));
        QCOMPARE(result.response.statusCode, status);
        QCOMPARE(result.data, body);
    }

    void timeOutIsUnreachable() {
        LoopbackHTTPServer server;
        server.hang("/slow");
        URLSessionTransport transport;
        QElapsedTimer clock;
        clock.start();
        try {
            runTask(transport.send(request(server.url("/slow"), 0.3), {}));
            QFAIL("the request did not fail");
        } catch (const TransportError& error) {
            QCOMPARE(error.code(), QNetworkReply::TimeoutError);
            QCOMPARE(HostedError::from(std::current_exception()), HostedError::unreachable());
        }
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 5000);
    }

    void cancelIsCancelled() {
        LoopbackHTTPServer server;
        server.hang("/slow");
        URLSessionTransport transport;
        CancelToken token;
        QTimer::singleShot(100, [token] { token.cancel(); });
        QElapsedTimer clock;
        clock.start();
        try {
            runTask(transport.send(request(server.url("/slow"), 30), token));
            QFAIL("the request did not fail");
        } catch (const Cancelled&) {
            QCOMPARE(HostedError::from(std::current_exception()), HostedError::cancelled());
        }
        QVERIFY(clock.elapsed() < 5000);
    }

    void cancelledTokenSendsNothing() {
        LoopbackHTTPServer server;
        server.answer("/x", 200, "ok");
        URLSessionTransport transport;
        CancelToken token;
        token.cancel();
        QCOMPARE(failureOf(transport.send(request(server.url("/x")), token)), HostedError::cancelled());
        QTest::qWait(50);
        QVERIFY(server.received().empty());
    }

    void connectionRefusedIsUnreachable() {
        URLSessionTransport transport;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
        QCOMPARE(failureOf(transport.send(request(url), {})), HostedError::unreachable());
    }

    void answerThatIsNotHTTPIsInvalid() {
        URLSessionTransport transport;
        const QUrl url(QStringLiteral("data:text/plain,hello"));
        QCOMPARE(failureOf(transport.send(request(url), {})), HostedError::invalidResponse());
    }

    void requestOutlivesItsTransport() {
        LoopbackHTTPServer server;
        server.answer("/x", 200, "still here");
        auto transport = std::make_unique<URLSessionTransport>();
        auto task = sentThrough(transport.get(), request(server.url("/x")), {});
        transport.reset();
        QCOMPARE(runTask(std::move(task)).data, QByteArray("still here"));
    }

    // The request holds the last reference to the network access and ends inside its reply's
    // own signal (an abort finishes the reply synchronously).
    void requestThatOutlivesItsTransportCanStillFail_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<HostedError>("expected");
        QTest::addRow("time-out") << false << HostedError::unreachable();
        QTest::addRow("cancel") << true << HostedError::cancelled();
    }
    void requestThatOutlivesItsTransportCanStillFail() {
        QFETCH(bool, cancel);
        QFETCH(HostedError, expected);
        LoopbackHTTPServer server;
        server.hang("/slow");
        auto transport = std::make_unique<URLSessionTransport>();
        CancelToken token;
        auto task = sentThrough(transport.get(), request(server.url("/slow"), cancel ? 30 : 0.2), token);
        transport.reset();
        if (cancel) {
            QTimer::singleShot(100, [token] { token.cancel(); });
        }
        QCOMPARE(failureOf(std::move(task)), expected);
        QTRY_COMPARE(server.openConnections(), 0);
    }

    // A request whose caller let go of it still ends at its time-out and closes its connection.
    void droppedRequestStillEnds() {
        LoopbackHTTPServer server;
        server.hang("/slow");
        auto transport = std::make_unique<URLSessionTransport>();
        {
            const auto dropped = transport->send(request(server.url("/slow"), 1), {});
        }
        transport.reset();
        QTRY_COMPARE(server.received().size(), std::size_t(1));
        QCOMPARE(server.openConnections(), 1);
        QTRY_COMPARE(server.openConnections(), 0);
    }
};

QTEST_GUILESS_MAIN(URLSessionTransportTest)
#include "tst_URLSessionTransport.moc"
