/*
 * Tests the store's telegram pass-through and the TelegramRequest rules that guard it. allowsPath
 * and allowsMethod are checked against tables of accepted and refused inputs. Requests sent
 * through StoreFixture then show what goes out for each method: GET and DELETE send no body, POST
 * sends "{}", the key header appears only when a key is given, and the answer bytes come back
 * unchanged. Refused requests fail with invalidResponse before reaching the transport, a
 * signed-out client ends the store's session and rethrows, and other failures bypass the store's
 * own error handling. A final test repeats the main cases over loopback HTTP.
 */
#include "hosted/client/HostedError.h"
#include "hosted/store/TelegramRequest.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The store forwards this key verbatim as the Idempotency-Key header, which the tests compare
// through toUtf8().
const QString key = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The error the pass-through threw, or none when it returned.
std::optional<HostedError> failureOf(QCoro::Task<QByteArray> task) {
    try {
        runTask(std::move(task));
    } catch (const HostedError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Slots are declared here and defined below; QTest feeds each _data slot's rows to the slot of the
// same name without the suffix.
class TelegramPassThroughTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pathRule_data();
    void pathRule();
    void methodRule_data();
    void methodRule();
    void getSendsNoBodyAndReturnsTheAnswerUnchanged();
    void postSendsAnEmptyObject();
    void deleteSendsNoBody();
    void refusedRequestsNeverLeave_data();
    void refusedRequestsNeverLeave();
    void signedOutEndsTheSessionThenRethrows();
    void otherFailuresPassUnchanged();
    void overRealHTTP();
};

// The rows pin the path rule. A path is allowed when it is the prefix itself, or the prefix
// followed by non-empty segments, and the allowed rows use only letters, digits, underscores and
// hyphens. Refused rows show that the prefix must end at a slash or at the end of the string, the
// match is case-sensitive, and the path must begin with the prefix. They also refuse empty, dot
// and encoded-dot or encoded-slash segments, queries, fragments, backslash, semicolon, colon, at
// sign, whitespace, NUL and non-ASCII characters.
void TelegramPassThroughTest::pathRule_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");
    QTest::addRow("the prefix") << QStringLiteral("/v1/account/telegram") << true;
    QTest::addRow("pairings") << QStringLiteral("/v1/account/telegram/pairings") << true;
    QTest::addRow("a pairing") << QStringLiteral("/v1/account/telegram/pairings/3f2a9c1e-77b0-4c55-9e1d-0a6b2c4d8e10") << true;
    QTest::addRow("approve") << QStringLiteral("/v1/account/telegram/pairings/pr_9-Z/approve") << true;
    QTest::addRow("one character segments") << QStringLiteral("/v1/account/telegram/a/_/-/0") << true;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("root") << QStringLiteral("/") << false;
    QTest::addRow("elsewhere") << QStringLiteral("/v1/machines") << false;
    QTest::addRow("longer word") << QStringLiteral("/v1/account/telegramX") << false;
    QTest::addRow("longer word below") << QStringLiteral("/v1/account/telegram-bot/pairings") << false;
    QTest::addRow("trailing slash") << QStringLiteral("/v1/account/telegram/") << false;
    QTest::addRow("empty segment") << QStringLiteral("/v1/account/telegram//pairings") << false;
    QTest::addRow("trailing empty segment") << QStringLiteral("/v1/account/telegram/pairings/") << false;
    QTest::addRow("dot dot") << QStringLiteral("/v1/account/telegram/../../machines/x") << false;
    QTest::addRow("dot") << QStringLiteral("/v1/account/telegram/./pairings") << false;
    QTest::addRow("encoded dots") << QStringLiteral("/v1/account/telegram/%2E%2E/%2E%2E/machines") << false;
    QTest::addRow("encoded slash") << QStringLiteral("/v1/account/telegram/%2F..") << false;
    QTest::addRow("encoded slash, lower case") << QStringLiteral("/v1/account/telegram%2f..%2f..%2fmachines") << false;
    QTest::addRow("query") << QStringLiteral("/v1/account/telegram?redirect=/v1/machines") << false;
    QTest::addRow("query below") << QStringLiteral("/v1/account/telegram/pairings?x=1") << false;
    QTest::addRow("fragment") << QStringLiteral("/v1/account/telegram#x") << false;
    QTest::addRow("backslash") << QStringLiteral("/v1/account/telegram\\..\\machines") << false;
    QTest::addRow("semicolon") << QStringLiteral("/v1/account/telegram/pairings;x") << false;
    QTest::addRow("colon") << QStringLiteral("/v1/account/telegram/a:b") << false;
    QTest::addRow("at sign") << QStringLiteral("/v1/account/telegram/@evil.example") << false;
    QTest::addRow("space") << QStringLiteral("/v1/account/telegram/pair ings") << false;
    QTest::addRow("newline") << QStringLiteral("/v1/account/telegram\n") << false;
    QTest::addRow("NUL") << QStringLiteral("/v1/account/telegram/a") + QChar(u'\0') << false;
    QTest::addRow("non-ASCII letter") << QStringLiteral("/v1/account/telegram/pa\u00efrings") << false;
    QTest::addRow("full-width solidus") << QStringLiteral("/v1/account/telegram\uff0f..") << false;
    QTest::addRow("upper-case prefix") << QStringLiteral("/V1/account/telegram") << false;
    QTest::addRow("prefix not first") << QStringLiteral("/x/v1/account/telegram") << false;
    QTest::addRow("another host") << QStringLiteral("//evil.example/v1/account/telegram") << false;
    QTest::addRow("absolute link") << QStringLiteral("https://evil.example/v1/account/telegram") << false;
}

void TelegramPassThroughTest::pathRule() {
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    QCOMPARE(TelegramRequest::allowsPath(path), allowed);
}

// Only the exact upper-case strings GET, POST and DELETE pass. Case changes, padding, an empty
// string and a string embedding CR LF are all refused.
void TelegramPassThroughTest::methodRule_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("allowed");
    QTest::addRow("GET") << QStringLiteral("GET") << true;
    QTest::addRow("POST") << QStringLiteral("POST") << true;
    QTest::addRow("DELETE") << QStringLiteral("DELETE") << true;
    QTest::addRow("PUT") << QStringLiteral("PUT") << false;
    QTest::addRow("PATCH") << QStringLiteral("PATCH") << false;
    QTest::addRow("lower case") << QStringLiteral("post") << false;
    QTest::addRow("padded") << QStringLiteral("GET ") << false;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("header injection") << QStringLiteral("GET /v1/machines HTTP/1.1\r\nX:") << false;
}

void TelegramPassThroughTest::methodRule() {
    QFETCH(QString, method);
    QFETCH(bool, allowed);
    QCOMPARE(TelegramRequest::allowsMethod(method), allowed);
}

// A GET with no key must go out with no query, no body, no Idempotency-Key and no
// x-step-up-receipt header.
void TelegramPassThroughTest::getSendsNoBodyAndReturnsTheAnswerUnchanged() {
    StoreFixture fixture;
    fixture.signIn();
    // Returned as it came, whitespace and all: the section decodes it.
    const QByteArray answer("{ \"configured\": true,\n \"connection\": null }");
    fixture.transport().reply(200, answer);
    TestStore& store = fixture.store();
    QCOMPARE(runTask(store.telegram(QStringLiteral("GET"), QStringLiteral("/v1/account/telegram"), std::nullopt)),
             answer);

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/account/telegram"));
    QVERIFY(!request.url.hasQuery());
    // The body is optional, and for GET it must be absent rather than empty.
    QVERIFY(!request.body);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(!request.headers.value("Idempotency-Key"));
    QVERIFY(!request.headers.value("x-step-up-receipt"));
    QCOMPARE(request.timeoutInterval, 20.0);
    // Not an action.
    QVERIFY(store.activities().isEmpty());
    QVERIFY(store.errors().isEmpty());
}

// A POST must carry the literal body "{}" and must send the key as header bytes, encoded as UTF-8.
void TelegramPassThroughTest::postSendsAnEmptyObject() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(201, QByteArray("{\"id\":\"p1\"}"));
    runTask(fixture.store().telegram(QStringLiteral("POST"), QStringLiteral("/v1/account/telegram/pairings"), key));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/account/telegram/pairings"));
    QCOMPARE(request.body, std::optional(QByteArray("{}")));
    QCOMPARE(request.headers.value("Idempotency-Key"), std::optional(key.toUtf8()));
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
}

// A 204 reply with no body yields an empty QByteArray rather than an error.
void TelegramPassThroughTest::deleteSendsNoBody() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(204);
    QCOMPARE(runTask(fixture.store().telegram(QStringLiteral("DELETE"), QStringLiteral("/v1/account/telegram"), key)),
             QByteArray());
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("DELETE"));
    QVERIFY(!request.body);
    QCOMPARE(request.headers.value("Idempotency-Key"), std::optional(key.toUtf8()));
}

// Each row breaks exactly one rule: either the method is refused or the path is refused.
void TelegramPassThroughTest::refusedRequestsNeverLeave_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    QTest::addRow("another resource") << get << QStringLiteral("/v1/machines");
    QTest::addRow("climbing out") << get << QStringLiteral("/v1/account/telegram/../../machines/x");
    QTest::addRow("longer word") << post << QStringLiteral("/v1/account/telegramX");
    QTest::addRow("encoded slash") << get << QStringLiteral("/v1/account/telegram/%2F..");
    QTest::addRow("encoded dots") << post << QStringLiteral("/v1/account/telegram/pairings/%2E%2E/approve");
    QTest::addRow("query") << get << QStringLiteral("/v1/account/telegram?x=/v1/machines");
    QTest::addRow("fragment") << get << QStringLiteral("/v1/account/telegram#/v1/machines");
    QTest::addRow("trailing slash") << get << QStringLiteral("/v1/account/telegram/");
    QTest::addRow("another host") << get << QStringLiteral("//evil.example/v1/account/telegram");
    QTest::addRow("PUT") << QStringLiteral("PUT") << QStringLiteral("/v1/account/telegram");
    QTest::addRow("PATCH") << QStringLiteral("PATCH") << QStringLiteral("/v1/account/telegram/pairings");
    QTest::addRow("lower-case post") << QStringLiteral("post") << QStringLiteral("/v1/account/telegram/pairings");
}

void TelegramPassThroughTest::refusedRequestsNeverLeave() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    StoreFixture fixture;
    fixture.signIn();
    // One reply is queued; queued() still being 1 after the call proves the transport never
    // consumed it, so the refusal happens before sending.
    fixture.transport().reply(200, QByteArray("{}"));
    TestStore& store = fixture.store();
    const auto failure = failureOf(store.telegram(method, path, key));
    QCOMPARE(failure, std::optional(HostedError::invalidResponse()));
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(fixture.transport().queued(), std::size_t(1));
    // Nothing else happens: the section shows its own error.
    QVERIFY(store.user());
    QVERIFY(!store.signedOutNotice());
    QVERIFY(store.errors().isEmpty());
}

// No signIn call here, so the hosted client has no session. The call fails with signedOut without
// sending anything, and the store clears its user and raises the notice with this title.
void TelegramPassThroughTest::signedOutEndsTheSessionThenRethrows() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // The store still shows a user; the hosted client has no session any more.
    store.setUser(StoreFixture::defaultUser());
    const auto failure =
        failureOf(store.telegram(QStringLiteral("GET"), QStringLiteral("/v1/account/telegram"), std::nullopt));
    QCOMPARE(failure, std::optional(HostedError::signedOut()));
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.user());
    QVERIFY(store.signedOutNotice());
    QCOMPARE(store.signedOutNotice()->title, QStringLiteral("Signed out from another device"));
}

// The 409 problem body is decoded into its status and code and rethrown as-is. The store raises no
// toast, records no error and keeps the session.
void TelegramPassThroughTest::otherFailuresPassUnchanged() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(409, QByteArray("{\"status\":409,\"code\":\"revision_conflict\"}"));
    TestStore& store = fixture.store();
    const auto failure = failureOf(
        store.telegram(QStringLiteral("POST"), QStringLiteral("/v1/account/telegram/pairings/p1/approve"), key));
    QVERIFY(failure);
    QCOMPARE(failure->status(), std::optional<std::int64_t>(409));
    QCOMPARE(failure->code(), std::optional(QStringLiteral("revision_conflict")));
    // The store's own failure handling stays out of it.
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.user());
    QVERIFY(!store.signedOutNotice());
}

// /v1/machines is answered too, so a request that climbed out of the prefix would be received and
// push the count above 2.
void TelegramPassThroughTest::overRealHTTP() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();
    const QByteArray state("{\"configured\":true,\"botUsername\":\"veltrune_bot\"}");
    server.answer("/v1/account/telegram", 200, state, {{"Content-Type", "application/json"}});
    server.answer("/v1/account/telegram/pairings", 201, QByteArray("{\"id\":\"p1\"}"), {{"Content-Type", "application/json"}});
    server.answer("/v1/machines", 200, QByteArray("[]"));

    // The GET returns the server's body byte for byte.
    QCOMPARE(runTask(store.telegram(QStringLiteral("GET"), QStringLiteral("/v1/account/telegram"), std::nullopt)), state);
    QCOMPARE(runTask(store.telegram(QStringLiteral("POST"), QStringLiteral("/v1/account/telegram/pairings"), key)),
             QByteArray("{\"id\":\"p1\"}"));
    // The ".." path is refused locally, so only the first two calls reach the server.
    QCOMPARE(failureOf(store.telegram(QStringLiteral("GET"), QStringLiteral("/v1/account/telegram/../../machines"),
                                      std::nullopt)),
             std::optional(HostedError::invalidResponse()));

    const auto& received = server.received();
    QCOMPARE(received.size(), std::size_t(2));
    QCOMPARE(received[0].method, QByteArray("GET"));
    QCOMPARE(received[0].target, QByteArray("/v1/account/telegram"));
    QVERIFY(received[0].body.isEmpty());
    QCOMPARE(received[0].header("Authorization"), QByteArray("Bearer access-token"));
    QVERIFY(received[0].header("Idempotency-Key").isEmpty());
    QCOMPARE(received[1].method, QByteArray("POST"));
    QCOMPARE(received[1].target, QByteArray("/v1/account/telegram/pairings"));
    QCOMPARE(received[1].body, QByteArray("{}"));
    QCOMPARE(received[1].header("Idempotency-Key"), key.toUtf8());
    QCOMPARE(received[1].header("Authorization"), QByteArray("Bearer access-token"));
}

QTEST_GUILESS_MAIN(TelegramPassThroughTest)
#include "tst_TelegramPassThrough.moc"
