/*
 * Checks the release channel against a real HTTP exchange on a loopback server rather than a fake
 * transport. LoopbackRedirect keeps each request the channel builds but points it at the local
 * server, so the channel's own URL, headers and status handling all travel over a socket. One test
 * reads a served manifest and then inspects the single request the server saw. The other serves
 * nothing and expects a 404 error.
 */
#include "hosted/client/HostedError.h"
#include "hosted/client/URLSessionTransport.h"
#include "hosted/local/VeltruneReleaseChannel.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TaskRunner.h"

#include <QtTest>

#include <memory>

using namespace veltrune;
using veltrune::test::LoopbackHTTPServer;
using veltrune::test::runTask;

namespace {

// Sends every request through the real transport to the loopback server instead of the
// product's site, keeping its path, query, method, headers and time-out.
class LoopbackRedirect : public HTTPTransport {
public:
    explicit LoopbackRedirect(QUrl server) : m_server(std::move(server)) {}

    // Only scheme, host and port are replaced, so the channel's path "/downloads/latest.json"
    // reaches the server unchanged and matches the answer registered for that path.
    QCoro::Task<Result> send(URLRequest request, CancelToken token) override {
        request.url.setScheme(m_server.scheme());
        request.url.setHost(m_server.host());
        request.url.setPort(m_server.port());
        co_return co_await m_transport.send(std::move(request), std::move(token));
    }

private:
    QUrl m_server;
    URLSessionTransport m_transport;
};

} // namespace

class ReleaseChannelOverHTTPTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void latestReleaseOverRealHTTP() {
        LoopbackHTTPServer server;
        server.answer("/downloads/latest.json", 200,
                      QByteArray("{\"version\":\"1.5.0\",\"pkg\":{\"url\":\"https://dl.example/v.pkg\"},"
                                 "\"dmg\":null,\"notesUrl\":\"https://veltrune.com/releases/1.5.0\"}"),
                      {{"Content-Type", "application/json"}});
        // The channel owns the redirect through a shared pointer, and the redirect wraps a real
        // URLSessionTransport.
        VeltruneReleaseChannel channel(std::make_shared<LoopbackRedirect>(server.url(QStringLiteral("/"))));

        const ReleaseInfo info = runTask(channel.latest());
        QCOMPARE(info, (ReleaseInfo{QStringLiteral("1.5.0"), QUrl(QStringLiteral("https://veltrune.com/releases/1.5.0")),
                                    QUrl(QStringLiteral("https://dl.example/v.pkg"))}));

        // Exactly one request must arrive, and it must carry neither Authorization nor Cookie, so
        // the check sends no credentials.
        QCOMPARE(server.received().size(), std::size_t(1));
        const LoopbackHTTPServer::Request& request = server.received().front();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/downloads/latest.json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Veltrune-macOS"));
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.header("Cookie").isEmpty());
    }

    void missingManifestMeansNoUpdate() {
        LoopbackHTTPServer server;
        // No answer is registered, and the test expects that to reach the channel as status 404,
        // which it reports as update_unavailable.
        VeltruneReleaseChannel channel(std::make_shared<LoopbackRedirect>(server.url(QStringLiteral("/"))));
        try {
            runTask(channel.latest());
            QFAIL("the check succeeded");
        } catch (const HostedError& error) {
            QCOMPARE(error.code(), std::optional<QString>(QStringLiteral("update_unavailable")));
            QCOMPARE(error.status(), std::optional<std::int64_t>(404));
        }
    }
};

QTEST_GUILESS_MAIN(ReleaseChannelOverHTTPTest)
#include "tst_ReleaseChannelOverHTTP.moc"
