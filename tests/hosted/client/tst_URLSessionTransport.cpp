#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/TransportError.h"
#include "hosted/client/URLSessionTransport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TaskRunner.h"

#include <QElapsedTimer>
#include <QFile>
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

// The process's peak resident memory so far, in bytes (0 where /proc does not tell).
qint64 peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// A body that inflates a thousandfold: `size` zero bytes in the zlib form that
// "Content-Encoding: deflate" names.
QByteArray deflateBomb(qsizetype size) { return qCompress(QByteArray(size, '\0'), 9).mid(4); }

// Raw deflate data for `size` zero bytes, however large, built without holding them: one
// fixed-code block of a literal zero followed by copies of 258 bytes at distance 1 (13 bits
// each), so 256 MiB take about 1.6 MiB, far more than any read buffer.
QByteArray zerosDeflated(qint64 size) {
    QByteArray out;
    quint64 bits = 0;
    int count = 0;
    const auto put = [&](quint32 value, int length) {
        bits |= quint64(value) << count;
        count += length;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Huffman codes go in from their first bit.
    const auto code = [&put](quint32 value, int length) {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i) {
            reversed |= ((value >> i) & 1u) << (length - 1 - i);
        }
        put(reversed, length);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    qint64 left = size;
    if (left > 0) {
        code(0x30, 8); // the literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left) {
        code(0x30, 8);
    }
    code(0, 7); // end of block
    if (count > 0) {
        put(0, 8 - count);
    }
    return out;
}

quint32 crc32OfZeros(qint64 size) {
    quint32 table[256];
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i) {
        crc = table[crc & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void appendLittleEndian(QByteArray& out, quint32 word) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += char((word >> shift) & 0xFF);
    }
}

// `size` zero bytes as one gzip member: its header, the deflate data, its CRC and length.
QByteArray gzipZeros(qint64 size) {
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    gzip += zerosDeflated(size);
    appendLittleEndian(gzip, crc32OfZeros(size));
    appendLittleEndian(gzip, quint32(size));
    return gzip;
}

// The same as a zlib stream ("deflate" in HTTP): its header, the data, its Adler-32 (big-endian).
QByteArray zlibZeros(qint64 size) {
    QByteArray zlib("\x78\x01", 2);
    zlib += zerosDeflated(size);
    const quint32 adler = (quint32(size % 65521) << 16) | 1u;
    for (int shift = 24; shift >= 0; shift -= 8) {
        zlib += char((adler >> shift) & 0xFF);
    }
    return zlib;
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
    // Credentials never follow a redirect: the 3xx is the answer, and the other origin hears
    // nothing (not the token, the key, the receipt or the body).
    void redirectIsTheAnswer_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addRow("GET 301") << QStringLiteral("GET") << 301;
        QTest::addRow("GET 302") << QStringLiteral("GET") << 302;
        QTest::addRow("POST 303") << QStringLiteral("POST") << 303;
        QTest::addRow("POST 307") << QStringLiteral("POST") << 307;
        QTest::addRow("PUT 308") << QStringLiteral("PUT") << 308;
    }
    void redirectIsTheAnswer() {
        QFETCH(QString, method);
        QFETCH(int, status);
        LoopbackHTTPServer other;
        other.answer("/stolen", 200, "{}");
        LoopbackHTTPServer server;
        server.redirect("/v1/things", status, other.url(QStringLiteral("/stolen")));
        URLSessionTransport transport;

        URLRequest outgoing = request(server.url(QStringLiteral("/v1/things")));
        outgoing.method = method;
        outgoing.headers.setValue("Bearer secret-token", "Authorization");
        outgoing.headers.setValue("key-1", "Idempotency-Key");
        outgoing.headers.setValue("receipt-1", "x-step-up-receipt");
        if (method != QStringLiteral("GET")) {
            outgoing.body = QByteArray("{\"password\":\"hunter2\"}");
        }
        const auto result = runTask(transport.send(outgoing, {}));

        QCOMPARE(result.response.statusCode, status);
        QTest::qWait(50);
        QCOMPARE(server.received().size(), std::size_t(1));
        QVERIFY(other.received().empty());
    }

    // The release channel's policy follows https to https only; over plain http it follows
    // nothing, and the refusal is a failure, not an answer.
    void redirectOutsideThePolicyFails() {
        LoopbackHTTPServer other;
        other.answer("/latest.json", 200, "{}");
        LoopbackHTTPServer server;
        server.redirect("/latest.json", 302, other.url(QStringLiteral("/latest.json")));
        URLSessionTransport transport;
        URLRequest outgoing = request(server.url(QStringLiteral("/latest.json")));
        outgoing.redirects = URLRequest::RedirectPolicy::httpsToHttps;
        QCOMPARE(failureOf(transport.send(outgoing, {})), HostedError::unreachable());
        QTest::qWait(50);
        QVERIFY(other.received().empty());
    }

    void followsRedirect_data() {
        QTest::addColumn<bool>("httpsOnly");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("follows");
        QTest::addRow("https to https") << true << "https://a.example/x" << "https://b.example/y" << true;
        QTest::addRow("relative") << true << "https://a.example/x" << "/y" << true;
        QTest::addRow("https to http") << true << "https://a.example/x" << "http://a.example/x" << false;
        QTest::addRow("http to https") << true << "http://a.example/x" << "https://a.example/x" << false;
        QTest::addRow("https to file") << true << "https://a.example/x" << "file:///etc/passwd" << false;
        QTest::addRow("none, same origin") << false << "https://a.example/x" << "https://a.example/y" << false;
    }
    void followsRedirect() {
        QFETCH(bool, httpsOnly);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, follows);
        const auto policy = httpsOnly ? URLRequest::RedirectPolicy::httpsToHttps : URLRequest::RedirectPolicy::none;
        QCOMPARE(URLSessionTransport::followsRedirect(policy, QUrl(from), QUrl(to)), follows);
    }

    // An answer past the size limit is stopped as soon as the limit is passed, announced or
    // not, and memory stays bounded.
    void answerPastTheLimitIsInvalid_data() {
        QTest::addColumn<bool>("announced");
        QTest::addRow("endless chunks") << false;
        QTest::addRow("announced length") << true;
    }
    void answerPastTheLimitIsInvalid() {
        QFETCH(bool, announced);
        LoopbackHTTPServer server;
        if (announced) {
            server.announce("/big", qint64(1) << 40);
        } else {
            // Ends after 256 MiB, so a transport without a limit would finish with it all.
            server.stream("/big", QByteArray(64 * 1024, 'x'), qint64(256) * 1024 * 1024);
        }
        URLSessionTransport transport;
        const qint64 before = peakMemory();
        QElapsedTimer clock;
        clock.start();
        // A deadline far off: the limit ends the request, however busy the machine.
        QCOMPARE(failureOf(transport.send(request(server.url(QStringLiteral("/big")), 60), {})),
                 HostedError::invalidResponse());
        QVERIFY2(clock.elapsed() < 30000, "the answer was not stopped at the limit");
        QVERIFY2(peakMemory() - before < qint64(64) * 1024 * 1024, "memory grew past the limit");
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void answerAtTheLimitIsTaken_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        QTest::addRow("at the limit") << 1000 << true;
        QTest::addRow("one byte over") << 1001 << false;
    }
    void answerAtTheLimitIsTaken() {
        QFETCH(int, size);
        QFETCH(bool, taken);
        LoopbackHTTPServer server;
        server.answer("/x", 200, QByteArray(size, 'a'));
        server.stream("/chunked", QByteArray(size, 'a'), size);
        URLSessionTransport transport(1000);
        for (const QString& path : {QStringLiteral("/x"), QStringLiteral("/chunked")}) {
            if (taken) {
                QCOMPARE(runTask(transport.send(request(server.url(path)), {})).data.size(), size);
            } else {
                QCOMPARE(failureOf(transport.send(request(server.url(path)), {})), HostedError::invalidResponse());
            }
        }
    }

    // A byte now and then keeps the idle time-out away, never the overall deadline (three
    // times the time-out).
    void trickleEndsAtTheDeadline() {
        LoopbackHTTPServer server;
        // 30 s of trickle: a transport without a deadline would take it all. A byte every 50 ms
        // against an idle time-out of 1 s: the trickle keeps the idle time-out away even when a
        // busy machine holds this process back a while.
        server.trickle("/slow", 50, 600);
        URLSessionTransport transport;
        QElapsedTimer clock;
        clock.start();
        try {
            runTask(transport.send(request(server.url(QStringLiteral("/slow")), 1.0), {}));
            QFAIL("the request did not fail");
        } catch (const TransportError& error) {
            QCOMPARE(error.code(), QNetworkReply::TimeoutError);
        }
        // The deadline of 3 s (a coarse timer may end up to 5 % early), not the idle time-out.
        QVERIFY(clock.elapsed() >= 2800);
        QVERIFY2(clock.elapsed() < 15000, "the deadline did not end the request");
        QTRY_COMPARE(server.openConnections(), 0);
    }

    // A 2xx answer whose body failed to decode is a failed download, never an answer (here
    // with a limit high enough that Qt's own bomb check ends it first).
    void decompressionFailureIsNoAnswer_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addRow("Qt's bomb check") << (qint64(1) << 30);
        QTest::addRow("the size limit") << URLSessionTransport::defaultMaximumAnswerBytes;
    }
    void decompressionFailureIsNoAnswer() {
        QFETCH(qint64, limit);
        LoopbackHTTPServer server;
        server.answer("/v1/account/logout", 200, deflateBomb(qsizetype(64) * 1024 * 1024),
                      {{"Content-Encoding", "deflate"}});
        URLSessionTransport transport(limit);
        try {
            const auto result = runTask(transport.send(request(server.url(QStringLiteral("/v1/account/logout"))), {}));
            QFAIL(qPrintable(QStringLiteral("answered %1 with %2 bytes").arg(result.response.statusCode).arg(result.data.size())));
        } catch (const TransportError&) {
        } catch (const HostedError& error) {
            QCOMPARE(error, HostedError::invalidResponse());
        }
    }

    // Qt reports a decompression bomb as an error on the reply at once; the request ends there
    // as an invalid answer instead of waiting out its deadline.
    void decompressionBombEndsAtOnce_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<qint64>("limit");
        QTest::addRow("gzip") << QByteArray("gzip") << URLSessionTransport::defaultMaximumAnswerBytes;
        QTest::addRow("gzip, no size limit to meet") << QByteArray("gzip") << (qint64(1) << 30);
        QTest::addRow("deflate") << QByteArray("deflate") << URLSessionTransport::defaultMaximumAnswerBytes;
    }
    void decompressionBombEndsAtOnce() {
        // The hand-made stream is a real one.
        QCOMPARE(qUncompress(QByteArray("\x00\x00\x03\xe8", 4) + zlibZeros(1000)), QByteArray(1000, '\0'));
        QFETCH(QByteArray, encoding);
        QFETCH(qint64, limit);
        // 256 MiB of zeros in about 1.6 MiB: past the read buffer of the transport.
        const qint64 size = qint64(256) * 1024 * 1024;
        const QByteArray bomb = encoding == "gzip" ? gzipZeros(size) : zlibZeros(size);
        QVERIFY(bomb.size() > 1024 * 1024);
        LoopbackHTTPServer server;
        server.answer("/v1/me", 200, bomb, {{"Content-Encoding", encoding}, {"Content-Type", "application/json"}});
        URLSessionTransport transport(limit);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(transport.send(request(server.url(QStringLiteral("/v1/me")), 20), {})),
                 HostedError::invalidResponse());
        // Well before the deadline, however busy the machine.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
        QTRY_COMPARE(server.openConnections(), 0);
    }
};

QTEST_GUILESS_MAIN(URLSessionTransportTest)
#include "tst_URLSessionTransport.moc"
