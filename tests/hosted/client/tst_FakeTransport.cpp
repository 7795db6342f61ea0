/*
 * Checks the scripted transport that the client tests share. Answers and failures are queued with
 * reply, fail or hang, and each send consumes one of them in order. Every send is recorded, even
 * when nothing is queued. A CancelToken ends a hanging or delayed send with Cancelled. Each
 * coroutine is driven to completion by runTask, which can also stop it after a time limit.
 */
#include "hosted/client/Cancelled.h"
#include "hosted/client/TransportError.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/TaskRunner.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::FakeTransport;
using veltrune::test::runTask;

namespace {

// Only the URL is set, and the fake copies it into the response, as the first test checks.
URLRequest get(const char* url) {
    URLRequest request;
    request.url = QUrl(QString::fromUtf8(url));
    return request;
}

} // namespace

// The shared fake itself: what the client tests rely on.
class FakeTransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersInOrderAndRecordsRequests() {
        FakeTransport transport;
        HTTPHeaders headers;
        headers.setValue("text/plain", "Content-Type");
        transport.reply(200, "first", headers);
        transport.reply(500, "{\"code\":\"server_error\"}");

        const auto first = runTask(transport.send(get("https://api.example/a"), {}));
        QCOMPARE(first.data, QByteArray("first"));
        QCOMPARE(first.response.statusCode, 200);
        // Header lookup ignores case: the header was set as Content-Type and is read back as
        // content-type.
        QCOMPARE(first.response.headers.value("content-type"), std::optional(QByteArray("text/plain")));
        QCOMPARE(first.response.url, QUrl("https://api.example/a"));

        const auto second = runTask(transport.send(get("https://api.example/b"), {}));
        QCOMPARE(second.response.statusCode, 500);
        QCOMPARE(transport.requests().size(), std::size_t(2));
        QCOMPARE(transport.requests()[1].url, QUrl("https://api.example/b"));
        // The two sends used up both replies, so nothing is left queued.
        QCOMPARE(transport.queued(), std::size_t(0));
    }

    void failsWithTheQueuedError() {
        FakeTransport transport;
        transport.fail(TransportError(QNetworkReply::HostNotFoundError, "no such host"));
        QVERIFY_THROWS_EXCEPTION(TransportError, runTask(transport.send(get("https://api.example/"), {})));
    }

    void nothingQueuedFails() {
        FakeTransport transport;
        // With an empty queue the send throws logic_error, but the request is still recorded, so
        // the count below is one.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, runTask(transport.send(get("https://api.example/"), {})));
        QCOMPARE(transport.requests().size(), std::size_t(1));
    }

    void hangsUntilCancelled() {
        FakeTransport transport;
        transport.hang();
        CancelToken token;
        // The token is cancelled 50 ms later from the event loop that runTask spins, and that ends
        // the hang with Cancelled.
        QTimer::singleShot(50, [token] { token.cancel(); });
        QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(transport.send(get("https://api.example/"), token)));
    }

    void hangWithoutCancelNeverAnswers() {
        FakeTransport transport;
        transport.hang();
        // With no token the hang never ends, so runTask gives up at its 100 ms limit with
        // TaskTimeout.
        QVERIFY_THROWS_EXCEPTION(veltrune::test::TaskTimeout,
                                 runTask(transport.send(get("https://api.example/"), {}), std::chrono::milliseconds(100)));
    }

    void delayedAnswerCanBeCancelled() {
        FakeTransport transport;
        // The delayed answer is still pending when the token fires at 20 ms, so cancellation wins
        // over the queued reply.
        transport.reply(200, "late", {}, 30);
        CancelToken token;
        QTimer::singleShot(20, [token] { token.cancel(); });
        QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(transport.send(get("https://api.example/"), token)));
    }
};

QTEST_GUILESS_MAIN(FakeTransportTest)
#include "tst_FakeTransport.moc"
