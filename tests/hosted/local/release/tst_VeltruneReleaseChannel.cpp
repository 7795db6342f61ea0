/*
 * Tests VeltruneReleaseChannel with a FakeTransport that replays queued replies or failures and
 * records each request. parse() is tested on its own with manifest bodies: each row expects either
 * a ReleaseInfo or refusal as invalidResponse. latest() is then driven through runTask. Those
 * tests check the exact request, that each call sends a fresh request, how HTTP statuses map to
 * error codes, and how transport failures become HostedError values.
 */
#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/TransportError.h"
#include "hosted/client/ProductSite.h"
#include "hosted/local/VeltruneReleaseChannel.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/TaskRunner.h"

#include <QtTest>

#include <memory>

using namespace veltrune;
using veltrune::test::FakeTransport;
using veltrune::test::runTask;

Q_DECLARE_METATYPE(std::optional<veltrune::ReleaseInfo>)
Q_DECLARE_METATYPE(std::optional<QUrl>)
Q_DECLARE_METATYPE(veltrune::HostedError)

namespace {

// Manifest text written with single quotes for readability.
QByteArray manifest(const char* text) { return QByteArray(text).replace('\'', '"'); }

// Builds an expected release. The installer defaults to none, which is what the rows expect when
// no acceptable link survives.
ReleaseInfo release(const char* version, const char* page, std::optional<QUrl> installer = std::nullopt) {
    return ReleaseInfo{QString::fromUtf8(version), QUrl(QString::fromUtf8(page)), std::move(installer)};
}

// Wraps a link in an optional so it fits release()'s installer argument.
std::optional<QUrl> link(const char* text) { return QUrl(QString::fromUtf8(text)); }

} // namespace

namespace veltrune {
// These toString overloads let QCOMPARE print HostedError and optional ReleaseInfo values when a
// comparison fails.
char* toString(const HostedError& error) { return qstrdup(error.what()); }
char* toString(const std::optional<ReleaseInfo>& info) {
    if (!info) {
        // An absent value is printed as "invalidResponse", because the parse table uses absence to
        // mean the manifest was refused.
        return qstrdup("invalidResponse");
    }
    return qstrdup(QStringLiteral("{version: %1, page: %2, installer: %3}")
                       .arg(info->version, info->pageURL.toString(),
                            info->installerURL ? info->installerURL->toString() : QStringLiteral("none"))
                       .toUtf8()
                       .constData());
}
} // namespace veltrune

class VeltruneReleaseChannelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void latestURL() {
        // The manifest lives at a fixed path under the product site's origin and is always fetched
        // over https.
        QCOMPARE(VeltruneReleaseChannel::latestURL().toString(), ProductSite::origin() + QStringLiteral("/downloads/latest.json"));
        QCOMPARE(VeltruneReleaseChannel::latestURL().scheme(), QStringLiteral("https"));
    }

    void parse_data() {
        const char* page = "https://veltrune.com/releases/1.4.2";
        QTest::addColumn<QByteArray>("body");
        // Absent: the manifest is refused as an invalid response.
        QTest::addColumn<std::optional<ReleaseInfo>>("expected");

        // When both installers are usable, the pkg link is chosen and the dmg link is ignored.
        QTest::addRow("package and disk image: the package wins")
            << manifest("{'version':'1.4.2','pkg':{'url':'https://dl.example/a.pkg'},"
                        "'dmg':{'url':'https://dl.example/a.dmg'},'notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page, link("https://dl.example/a.pkg")));
        QTest::addRow("package null, disk image")
            << manifest("{'version':'1.4.2','pkg':null,'dmg':{'url':'https://dl.example/a.dmg'},"
                        "'notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page, link("https://dl.example/a.dmg")));
        QTest::addRow("neither")
            << manifest("{'version':'1.4.2','notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page));
        // Extra keys, at the top level or inside pkg, do not affect the result.
        QTest::addRow("unknown keys ignored")
            << manifest("{'version':'1.4.2','notesUrl':'https://veltrune.com/releases/1.4.2','sha256':'ab',"
                        "'pkg':{'url':'https://dl.example/a.pkg','size':3}}")
            << std::optional(release("1.4.2", page, link("https://dl.example/a.pkg")));
        // The version is returned as written, spaces, prefix and tag included; comparing it is
        // left to SemanticVersion.
        QTest::addRow("version kept as it stands")
            << manifest("{'version':' v1.4.2-beta ','notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release(" v1.4.2-beta ", page));
        // A pkg url that does not parse as a usable link does not refuse the manifest; the dmg
        // link is offered instead.
        QTest::addRow("unusable package link falls through to the disk image")
            << manifest("{'version':'1.4.2','pkg':{'url':'not a link'},'dmg':{'url':'https://dl.example/a.dmg'},"
                        "'notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page, link("https://dl.example/a.dmg")));
        // Only https installer links are offered. A rejected link leaves the release without an
        // installer, while the release itself is still accepted.
        QTest::addRow("plain http installer is not offered")
            << manifest("{'version':'1.4.2','pkg':{'url':'http://dl.example/a.pkg'},"
                        "'notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page));
        // Both links are rejected here, one file: and one javascript:, so no installer remains.
        QTest::addRow("file installer is not offered")
            << manifest("{'version':'1.4.2','pkg':{'url':'file:///tmp/a.pkg'},'dmg':{'url':'javascript:alert(1)'},"
                        "'notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page));
        // An empty url string counts as no installer, not as a broken manifest.
        QTest::addRow("empty installer link")
            << manifest("{'version':'1.4.2','pkg':{'url':''},'notesUrl':'https://veltrune.com/releases/1.4.2'}")
            << std::optional(release("1.4.2", page));

        // The rows below are shape errors, and each refuses the whole manifest: a pkg with no url,
        // a url that is not a string, or a pkg that is not an object.
        const std::optional<ReleaseInfo> invalid;
        QTest::addRow("empty package object")
            << manifest("{'version':'1.4.2','pkg':{},'notesUrl':'https://veltrune.com/releases/1.4.2'}") << invalid;
        QTest::addRow("package url of the wrong type")
            << manifest("{'version':'1.4.2','pkg':{'url':5},'notesUrl':'https://veltrune.com/releases/1.4.2'}") << invalid;
        QTest::addRow("package not an object")
            << manifest("{'version':'1.4.2','pkg':'https://dl.example/a.pkg','notesUrl':'https://veltrune.com/r'}")
            << invalid;
        // notesUrl is required. It must be a string link over https with a host; null, "::", http
        // and an empty host are all refused.
        QTest::addRow("no release page")
            << manifest("{'version':'1.4.2','pkg':{'url':'https://dl.example/a.pkg'}}") << invalid;
        QTest::addRow("release page null") << manifest("{'version':'1.4.2','notesUrl':null}") << invalid;
        QTest::addRow("release page not a link") << manifest("{'version':'1.4.2','notesUrl':'::'}") << invalid;
        QTest::addRow("release page over plain http")
            << manifest("{'version':'1.4.2','notesUrl':'http://veltrune.com/releases/1.4.2'}") << invalid;
        QTest::addRow("release page without a host") << manifest("{'version':'1.4.2','notesUrl':'https:///x'}") << invalid;
        // version must be present and a non-empty string; the number 1.4 is refused.
        QTest::addRow("no version") << manifest("{'notesUrl':'https://veltrune.com/releases/1.4.2'}") << invalid;
        QTest::addRow("empty version") << manifest("{'version':'','notesUrl':'https://veltrune.com/r'}") << invalid;
        QTest::addRow("numeric version") << manifest("{'version':1.4,'notesUrl':'https://veltrune.com/r'}") << invalid;
        // Only a JSON object is accepted; an array, HTML or an empty body is refused.
        QTest::addRow("array") << manifest("[]") << invalid;
        QTest::addRow("not JSON") << QByteArray("<html>Not found</html>") << invalid;
        QTest::addRow("empty body") << QByteArray() << invalid;
    }
    void parse() {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<ReleaseInfo>, expected);
        std::optional<ReleaseInfo> actual;
        try {
            // Any HostedError must be exactly invalidResponse. actual then stays absent and is
            // compared with the absent expectation. Other exception types escape and fail the
            // test.
            actual = VeltruneReleaseChannel::parse(body);
        } catch (const HostedError& error) {
            QCOMPARE(error, HostedError::invalidResponse());
        }
        QCOMPARE(actual, expected);
    }

    // Pins the whole request: GET to latestURL, a 15-second timeout, a reload that ignores the
    // local cache, exactly two headers (Accept and User-Agent) and no body.
    void requestShape() {
        auto transport = std::make_shared<FakeTransport>();
        transport->reply(200, manifest("{'version':'2.0','notesUrl':'https://veltrune.com/r'}"));
        VeltruneReleaseChannel channel(transport);
        const ReleaseInfo info = runTask(channel.latest());
        QCOMPARE(info, release("2.0", "https://veltrune.com/r"));

        QCOMPARE(transport->requests().size(), std::size_t(1));
        const URLRequest& sent = transport->requests().front();
        QCOMPARE(sent.method, QStringLiteral("GET"));
        QCOMPARE(sent.url, VeltruneReleaseChannel::latestURL());
        QCOMPARE(sent.timeoutInterval, 15.0);
        QCOMPARE(sent.cachePolicy, URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
        QCOMPARE(sent.headers.value("Accept"), std::optional<QByteArray>("application/json"));
        QCOMPARE(sent.headers.value("User-Agent"), std::optional<QByteArray>("Veltrune-macOS"));
        QCOMPARE(sent.headers.value("Authorization"), std::optional<QByteArray>());
        // A count of two rules out any header beyond the two checked above, Authorization
        // included.
        QCOMPARE(sent.headers.fields().size(), std::size_t(2));
        QVERIFY(!sent.body);
    }

    // FakeTransport serves the queued replies in order. Getting 2.0 and then 2.1 shows that the
    // channel keeps no earlier result and sends a new request on each call.
    void everyCheckAsksAfresh() {
        auto transport = std::make_shared<FakeTransport>();
        transport->reply(200, manifest("{'version':'2.0','notesUrl':'https://veltrune.com/r'}"));
        transport->reply(200, manifest("{'version':'2.1','notesUrl':'https://veltrune.com/r'}"));
        VeltruneReleaseChannel channel(transport);
        QCOMPARE(runTask(channel.latest()).version, QStringLiteral("2.0"));
        QCOMPARE(runTask(channel.latest()).version, QStringLiteral("2.1"));
    }

    void statuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Only 404 maps to update_unavailable. Every other status here that is not 200, including
        // 204 and 304, maps to server_error.
        QTest::addRow("404") << 404 << QStringLiteral("update_unavailable");
        QTest::addRow("503") << 503 << QStringLiteral("server_error");
        QTest::addRow("500") << 500 << QStringLiteral("server_error");
        QTest::addRow("403") << 403 << QStringLiteral("server_error");
        QTest::addRow("204") << 204 << QStringLiteral("server_error");
        QTest::addRow("304") << 304 << QStringLiteral("server_error");
    }
    void statuses() {
        QFETCH(int, status);
        QFETCH(QString, code);
        auto transport = std::make_shared<FakeTransport>();
        // A body that would read as a manifest: the status alone decides.
        transport->reply(status, manifest("{'version':'9.0','notesUrl':'https://veltrune.com/r'}"));
        VeltruneReleaseChannel channel(transport);
        try {
            runTask(channel.latest());
            QFAIL("the check succeeded");
        } catch (const HostedError& error) {
            // The expected error keeps the HTTP status together with the code, so both must match.
            QCOMPARE(error, HostedError::problem(HostedProblem::withCode(status, code)));
        }
    }

    void badManifestIsAnInvalidResponse() {
        auto transport = std::make_shared<FakeTransport>();
        // A 200 reply whose body is refused by parse reaches the caller of latest() as a thrown
        // HostedError.
        transport->reply(200, QByteArray("{}"));
        VeltruneReleaseChannel channel(transport);
        QVERIFY_THROWS_EXCEPTION(HostedError, runTask(channel.latest()));
    }

    void transportFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<HostedError>("expected");
        // kind picks the failure in the switch below: 0 is a temporary network failure, 1 is host
        // not found, and anything else is a Cancelled.
        QTest::addRow("offline") << 0 << HostedError::offline();
        QTest::addRow("unreachable") << 1 << HostedError::unreachable();
        QTest::addRow("cancelled") << 2 << HostedError::cancelled();
    }
    void transportFailures() {
        QFETCH(int, kind);
        QFETCH(HostedError, expected);
        auto transport = std::make_shared<FakeTransport>();
        switch (kind) {
        case 0:
            // A temporary network failure must come out as offline, while host not found comes out
            // as unreachable.
            transport->fail(TransportError(QNetworkReply::TemporaryNetworkFailureError, QStringLiteral("no network")));
            break;
        case 1:
            transport->fail(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no host")));
            break;
        default:
            // A Cancelled thrown by the transport is turned into HostedError::cancelled rather
            // than escaping as itself.
            transport->fail(Cancelled());
            break;
        }
        VeltruneReleaseChannel channel(transport);
        try {
            runTask(channel.latest());
            QFAIL("the check succeeded");
        } catch (const HostedError& error) {
            QCOMPARE(error, expected);
        }
    }
};

QTEST_GUILESS_MAIN(VeltruneReleaseChannelTest)
#include "tst_VeltruneReleaseChannel.moc"
