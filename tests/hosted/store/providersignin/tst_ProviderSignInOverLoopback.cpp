/*
 * Drives a remote provider sign-in and its cancellation through the real HTTP transport against a
 * LoopbackHTTPServer, then inspects the raw requests the server received. The server is primed
 * with two one-shot answers for the same reauth path. The store posts, stores the answered view
 * and opens its challenge page, then deletes using the revision from that answer. This confirms on
 * the wire the percent-encoding of the id, the bearer header, the revision bodies and that each
 * call gets its own idempotency key.
 */
#include "tests/hosted/store/providers/ProviderAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::providers;

namespace {

// The answers are marked as JSON so the client reads them as views.
const LoopbackHTTPServer::Headers jsonType = {{"Content-Type", "application/json"}};

} // namespace

// A remote provider sign-in and its cancellation over the real transport.
class ProviderSignInOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInThenCancel();
};

void ProviderSignInOverLoopbackTest::signInThenCancel() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();
    const ProviderInstallation provider =
        installation(QStringLiteral("inst#1"), QStringLiteral("Codex"), QStringLiteral("auth_required"));
    store.setOps(ops({auth(QStringLiteral("inst#1"), QStringLiteral("expired"), std::nullopt, true,
                           QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-1"))}));
    const QString page = QStringLiteral("https://auth.example.com/device?user_code=ABCD-EFGH");
    const ProviderAuthView started =
        auth(QStringLiteral("inst#1"), QStringLiteral("expired"), challenge(page, std::nullopt, std::nullopt), true,
             QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-2"));
    const ProviderAuthView cancelled = auth(QStringLiteral("inst#1"), QStringLiteral("expired"), std::nullopt, true,
                                            QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-3"));
    // One-shot answers for one path are used in order: the first goes to the POST and the second
    // to the DELETE. The "#" in the id is sent as %23 so it is not read as a URL fragment.
    server.answerOnce("/v1/provider-installations/inst%231/reauth", 200, answer(started), jsonType);
    server.answerOnce("/v1/provider-installations/inst%231/reauth", 200, answer(cancelled), jsonType);

    runTask(store.signIn(provider));
    QCOMPARE(store.ops()->providers, std::vector{started});
    QCOMPARE(fixture.opener.opened(), std::vector{QUrl(page)});

    runTask(store.cancelSignIn(provider));
    QCOMPARE(store.ops()->providers, std::vector{cancelled});

    const std::vector<LoopbackHTTPServer::Request>& received = server.received();
    QCOMPARE(received.size(), std::size_t(2));
    QCOMPARE(received.at(0).method, QByteArray("POST"));
    QCOMPARE(received.at(0).target, QByteArray("/v1/provider-installations/inst%231/reauth"));
    QCOMPARE(received.at(0).body, QByteArray("{\"expectedRevision\":\"rev-1\"}"));
    QCOMPARE(received.at(0).header("Authorization"), QByteArray("Bearer access-token"));
    // A hyphenated UUID written as text is 36 characters long.
    QCOMPARE(received.at(0).header("Idempotency-Key").size(), 36);
    QCOMPARE(received.at(1).method, QByteArray("DELETE"));
    // The DELETE carries rev-2, the revision from the sign-in answer, which shows that the store
    // kept the answered view rather than the one set at the start.
    QCOMPARE(received.at(1).body, QByteArray("{\"expectedRevision\":\"rev-2\"}"));
    QVERIFY(received.at(1).header("Idempotency-Key") != received.at(0).header("Idempotency-Key"));
    QVERIFY(store.errors().isEmpty());
}

QTEST_GUILESS_MAIN(ProviderSignInOverLoopbackTest)
#include "tst_ProviderSignInOverLoopback.moc"
