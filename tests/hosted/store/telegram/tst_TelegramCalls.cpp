/*
 * Tests how TelegramCalls turns each Telegram operation into a method, a path and an optional key,
 * hands them to a pass-through function, and then decodes or ignores the bytes that come back.
 * Most tests use FakePassThrough, which records every call and answers from a queue. That lets a
 * test check the exact request and feed in malformed answers or thrown errors. Loads must carry no
 * key, while create, decide and disconnect must each carry a new lower-case version-4 UUID key.
 * Pairing ids become one percent-encoded path segment, and ids that cannot be a segment fail
 * before anything is sent. The last tests run the same calls through a real store, first against a
 * queued transport fixture and then over loopback HTTP.
 */
#include "hosted/client/HostedError.h"
#include "hosted/store/TelegramCalls.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

#include <deque>
#include <memory>
#include <variant>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// One recorded call: the exact arguments the code under test handed to the pass-through, kept so a
// test can compare them after the call returns.
struct SentCall {
    QString method;
    QString path;
    std::optional<QString> key;
};

// A pass-through that records every call and answers from a queue: bytes, or an error to
// throw. Copies share one state.
class FakePassThrough {
public:
    using Outcome = std::variant<QByteArray, HostedError>;

    // Outcomes are consumed strictly front to back, one per call, so a test must queue one outcome
    // for each call it expects to make.
    void answer(QByteArray bytes) { m_state->outcomes.emplace_back(std::move(bytes)); }
    void fail(HostedError error) { m_state->outcomes.emplace_back(std::move(error)); }
    // Because State is shared, this log also holds calls made through functions obtained earlier
    // from the same fake or from any copy of it.
    const std::vector<SentCall>& calls() const { return m_state->calls; }

    // The lambda captures a copy of the shared pointer, so the returned function keeps the queue
    // and log alive on its own and every function from one fake feeds the same state.
    TelegramCalls::PassThrough function() const {
        return [state = m_state](QString method, QString path, std::optional<QString> key) {
            return respond(state, std::move(method), std::move(path), std::move(key));
        };
    }

private:
    struct State {
        std::deque<Outcome> outcomes;
        std::vector<SentCall> calls;
    };

    // The call is logged before the queue is checked, so even a call that fails shows up in
    // calls(). An empty queue throws HostedError::unreachable(), which makes an unplanned extra
    // call surface as an error.
    static QCoro::Task<QByteArray> respond(std::shared_ptr<State> state, QString method, QString path,
                                           std::optional<QString> key) {
        state->calls.push_back({method, path, key});
        if (state->outcomes.empty()) {
            throw HostedError::unreachable();
        }
        // The outcome is moved out before the pop, so the bytes or the error survive the removal
        // from the deque.
        Outcome outcome = std::move(state->outcomes.front());
        state->outcomes.pop_front();
        // An error outcome is rethrown as a copy; otherwise the variant must hold bytes, which
        // become the task's result.
        if (auto* error = std::get_if<HostedError>(&outcome)) {
            throw *error;
        }
        co_return std::get<QByteArray>(std::move(outcome));
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs the task to completion and returns the HostedError it threw, or nullopt when it finished
// normally. Exceptions of any other type propagate, and QCOMPARE against an optional then checks
// the exact error.
template <typename T> std::optional<HostedError> failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const HostedError& error) {
        return error;
    }
    return std::nullopt;
}

// The link-state answer: configured is true, botUsername is set and connection is null.
// loadLinkState checks the first two fields.
const QByteArray linkState = R"({"configured":true,"botUsername":"veltrune_bot","connection":null})";
// The id "pr_9-Z" mixes an underscore, a digit, a hyphen and an upper-case letter, all of which
// stay unencoded in a path segment.
const QByteArray pendingPairing =
    R"({"id":"pr_9-Z","state":"pending","expiresAt":"2025-03-01T10:10:00Z","verification":"481 302"})";

// True only when a key is present and matches the 8-4-4-4-12 lower-case hex layout, with the third
// group starting with 4 and the fourth with 8, 9, a or b. A missing key or upper-case hex both
// fail.
bool isFreshKey(const std::optional<QString>& key) {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    return key && form.match(*key).hasMatch();
}

} // namespace

class TelegramCallsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A read-only call: it must use GET on the link resource and pass no key.
    void loadLinkState() {
        FakePassThrough fake;
        fake.answer(linkState);
        const TelegramConnection state = runTask(TelegramCalls::loadLinkState(fake.function()));
        QVERIFY(state.configured);
        QCOMPARE(state.botUsername, std::optional(QStringLiteral("veltrune_bot")));
        QCOMPARE(fake.calls().size(), std::size_t(1));
        QCOMPARE(fake.calls()[0].method, QStringLiteral("GET"));
        QCOMPARE(fake.calls()[0].path, QStringLiteral("/v1/account/telegram"));
        QCOMPARE(fake.calls()[0].key, std::nullopt);
    }

    // The load-pairing path has nothing after the id.
    void loadPairing() {
        FakePassThrough fake;
        fake.answer(pendingPairing);
        const TelegramPairing pairing =
            runTask(TelegramCalls::loadPairing(fake.function(), QStringLiteral("pr_9-Z")));
        QCOMPARE(pairing.id, QStringLiteral("pr_9-Z"));
        QCOMPARE(fake.calls()[0].method, QStringLiteral("GET"));
        QCOMPARE(fake.calls()[0].path, QStringLiteral("/v1/account/telegram/pairings/pr_9-Z"));
        QCOMPARE(fake.calls()[0].key, std::nullopt);
    }

    // Creating a pairing is a change, so it must POST to the collection path with a new key.
    void createPairing() {
        FakePassThrough fake;
        fake.answer(pendingPairing);
        const TelegramPairing pairing = runTask(TelegramCalls::createPairing(fake.function()));
        QCOMPARE(pairing.state, QStringLiteral("pending"));
        QCOMPARE(fake.calls()[0].method, QStringLiteral("POST"));
        QCOMPARE(fake.calls()[0].path, QStringLiteral("/v1/account/telegram/pairings"));
        QVERIFY(isFreshKey(fake.calls()[0].key));
    }

    // Exactly one slash between the id and the decision; the answer is never read.
    void decide_data() {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QString>("path");
        QTest::addRow("approve") << true << QStringLiteral("/v1/account/telegram/pairings/pr_9-Z/approve");
        QTest::addRow("reject") << false << QStringLiteral("/v1/account/telegram/pairings/pr_9-Z/reject");
    }
    void decide() {
        QFETCH(bool, approve);
        QFETCH(QString, path);
        FakePassThrough fake;
        fake.answer(QByteArray("not json at all"));
        runTask(TelegramCalls::decidePairing(fake.function(), QStringLiteral("pr_9-Z"), approve));
        QCOMPARE(fake.calls()[0].method, QStringLiteral("POST"));
        QCOMPARE(fake.calls()[0].path, path);
        QVERIFY(isFreshKey(fake.calls()[0].key));
    }

    void disconnect() {
        FakePassThrough fake;
        // The body is not JSON, so if disconnect tried to decode it, it would throw
        // invalidResponse and the test would fail.
        fake.answer(QByteArray("<html>"));
        runTask(TelegramCalls::disconnect(fake.function()));
        QCOMPARE(fake.calls()[0].method, QStringLiteral("DELETE"));
        QCOMPARE(fake.calls()[0].path, QStringLiteral("/v1/account/telegram"));
        QVERIFY(isFreshKey(fake.calls()[0].key));
    }

    // A key is never reused: each changing call makes its own.
    void everyChangeHasItsOwnKey() {
        // The two decide calls are identical and hit the same path (checked below), yet they must
        // get different keys, so a key cannot be derived from the method or the path. Four
        // changing calls must yield four distinct keys.
        FakePassThrough fake;
        for (int i = 0; i < 2; ++i) {
            // An empty answer is enough for decide and disconnect because they do not decode;
            // createPairing needs a valid pairing body.
            fake.answer({});
            runTask(TelegramCalls::decidePairing(fake.function(), QStringLiteral("p1"), true));
        }
        fake.answer(pendingPairing);
        runTask(TelegramCalls::createPairing(fake.function()));
        fake.answer({});
        runTask(TelegramCalls::disconnect(fake.function()));
        QCOMPARE(fake.calls().size(), std::size_t(4));
        QCOMPARE(fake.calls()[0].path, fake.calls()[1].path);
        QSet<QString> keys;
        for (const SentCall& call : fake.calls()) {
            QVERIFY2(isFreshKey(call.key), qPrintable(call.key.value_or(QStringLiteral("none"))));
            // QVERIFY2 returns from the slot when the key is missing, so this dereference is only
            // reached when a key is present.
            keys.insert(*call.key);
        }
        QCOMPARE(keys.size(), 4);
    }

    // Answers that do not decode are invalid responses.
    void undecodableAnswers_data() {
        // The call column picks the function: 0 is loadLinkState, 1 is loadPairing, and anything
        // else is createPairing. The rows cover a missing required field, a field of the wrong
        // type, an empty body and a body that is not JSON.
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addRow("link state without configured") << 0 << QByteArray(R"({"connection":null})");
        QTest::addRow("link state not JSON") << 0 << QByteArray("<html>");
        QTest::addRow("pairing without verification")
            << 1 << QByteArray(R"({"id":"p1","state":"pending","expiresAt":"x"})");
        QTest::addRow("created pairing with a numeric id")
            << 2 << QByteArray(R"({"id":7,"state":"pending","expiresAt":"x","verification":"1"})");
        QTest::addRow("created pairing empty") << 2 << QByteArray();
    }
    void undecodableAnswers() {
        QFETCH(int, call);
        QFETCH(QByteArray, answer);
        FakePassThrough fake;
        fake.answer(answer);
        std::optional<HostedError> failure;
        switch (call) {
        case 0:
            failure = failureOf(TelegramCalls::loadLinkState(fake.function()));
            break;
        case 1:
            failure = failureOf(TelegramCalls::loadPairing(fake.function(), QStringLiteral("p1")));
            break;
        default:
            failure = failureOf(TelegramCalls::createPairing(fake.function()));
            break;
        }
        // Every way of failing to decode must map to the same invalidResponse error.
        QCOMPARE(failure, std::optional(HostedError::invalidResponse()));
    }

    // Errors thrown by the pass-through, including a problem carrying a 409 status and a code,
    // must reach the caller as they were thrown.
    void failuresPassUnchanged_data() {
        QTest::addColumn<HostedError>("error");
        QTest::addRow("offline") << HostedError::offline();
        QTest::addRow("signed out") << HostedError::signedOut();
        QTest::addRow("cancelled") << HostedError::cancelled();
        QTest::addRow("problem") << HostedError::problem(
            HostedProblem::withCode(409, QStringLiteral("pairing_expired")));
    }
    void failuresPassUnchanged() {
        QFETCH(HostedError, error);
        FakePassThrough fake;
        fake.fail(error);
        QCOMPARE(failureOf(TelegramCalls::decidePairing(fake.function(), QStringLiteral("p1"), false)),
                 std::optional(error));
        // Exactly one call was made, so none of these errors triggers a retry.
        QCOMPARE(fake.calls().size(), std::size_t(1));
    }

    // The service's id becomes one percent-encoded segment; one that cannot be a segment is an
    // invalid response and nothing is sent.
    void pairingIdSegment_data() {
        // Each row maps an id to its expected segment. For example, "../../machines" becomes
        // "..%2F..%2Fmachines", so slashes cannot add segments. "%2F" becomes "%252F" because the
        // percent sign itself is encoded. The é is sent as its UTF-8 bytes, C3 and A9.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::addRow("plain") << QStringLiteral("pr_9-Z") << QStringLiteral("pr_9-Z");
        QTest::addRow("slash and dots")
            << QStringLiteral("../../machines") << QStringLiteral("..%2F..%2Fmachines");
        QTest::addRow("query") << QStringLiteral("p1?x=1") << QStringLiteral("p1%3Fx%3D1");
        QTest::addRow("fragment") << QStringLiteral("p1#x") << QStringLiteral("p1%23x");
        QTest::addRow("percent") << QStringLiteral("%2F") << QStringLiteral("%252F");
        QTest::addRow("space") << QStringLiteral("p 1") << QStringLiteral("p%201");
        QTest::addRow("non-ASCII") << QStringLiteral("p\u00e9") << QStringLiteral("p%C3%A9");
    }
    void pairingIdSegment() {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        // Checks pairingPath directly, then checks that decidePairing builds on the same segment
        // and appends "/approve".
        QCOMPARE(TelegramCalls::pairingPath(id), QStringLiteral("/v1/account/telegram/pairings/") + segment);
        FakePassThrough fake;
        fake.answer({});
        runTask(TelegramCalls::decidePairing(fake.function(), id, true));
        QCOMPARE(fake.calls()[0].path,
                 QStringLiteral("/v1/account/telegram/pairings/") + segment + "/approve");
    }

    // Percent-encoding leaves dots unchanged, as the "slash and dots" row shows, so these three
    // ids cannot become a harmless segment and must be refused.
    void idsThatCannotBeASegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addRow("empty") << QString();
        QTest::addRow("dot") << QStringLiteral(".");
        QTest::addRow("dot dot") << QStringLiteral("..");
    }
    void idsThatCannotBeASegment() {
        QFETCH(QString, id);
        FakePassThrough fake;
        // One answer is queued for each call, so any call that did go out would succeed, making
        // the invalidResponse comparison fail; the empty log confirms nothing was sent.
        fake.answer(pendingPairing);
        fake.answer({});
        fake.answer({});
        QCOMPARE(failureOf(TelegramCalls::loadPairing(fake.function(), id)),
                 std::optional(HostedError::invalidResponse()));
        QCOMPARE(failureOf(TelegramCalls::decidePairing(fake.function(), id, true)),
                 std::optional(HostedError::invalidResponse()));
        QCOMPARE(failureOf(TelegramCalls::decidePairing(fake.function(), id, false)),
                 std::optional(HostedError::invalidResponse()));
        QVERIFY(fake.calls().empty());
    }

    // Through the store: an id the pass-through refuses is sent nowhere either.
    void throughTheStore() {
        // TelegramCalls::through adapts the store into a pass-through. "a/b" is encoded as
        // "a%2Fb", which the store's path rule refuses, so the transport log keeps only the first
        // request.
        StoreFixture fixture;
        fixture.signIn();
        fixture.transport().reply(200, linkState);
        const auto send = TelegramCalls::through(&fixture.store());
        QVERIFY(runTask(TelegramCalls::loadLinkState(send)).configured);
        QCOMPARE(failureOf(TelegramCalls::loadPairing(send, QStringLiteral("a/b"))),
                 std::optional(HostedError::invalidResponse()));
        QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
        QCOMPARE(fixture.transport().requests()[0].url.path(), QStringLiteral("/v1/account/telegram"));
    }

    // send outlives the store here; calling it afterwards must end with cancelled and must not
    // reach the transport.
    void aStoreThatWentAwaySendsNothing() {
        StoreFixture fixture;
        fixture.signIn();
        const auto send = TelegramCalls::through(&fixture.store());
        fixture.discardStore();
        QCOMPARE(failureOf(TelegramCalls::disconnect(send)), std::optional(HostedError::cancelled()));
        QVERIFY(fixture.transport().requests().empty());
    }

    // Over real HTTP through the real store: create a link, load it, approve it.
    void overRealHTTP() {
        // Each server route answers by path. The id decoded from the 201 body feeds loadPairing
        // and then decidePairing, so the whole chain depends on that decoded id.
        LoopbackHTTPServer server;
        StoreFixture fixture(server);
        fixture.signIn();
        const LoopbackHTTPServer::Headers json{{"Content-Type", "application/json"}};
        server.answer("/v1/account/telegram/pairings", 201, pendingPairing, json);
        server.answer("/v1/account/telegram/pairings/pr_9-Z", 200,
                      QByteArray(R"({"id":"pr_9-Z","state":"claimed","expiresAt":"2025-03-01T10:10:00Z",)"
                                 R"("verification":"481 302","identity":{"id":"42","name":"Ada"}})"),
                      json);
        server.answer("/v1/account/telegram/pairings/pr_9-Z/approve", 200, QByteArray("{\"ok\":true}"), json);
        const auto send = TelegramCalls::through(&fixture.store());

        const TelegramPairing created = runTask(TelegramCalls::createPairing(send));
        const TelegramPairing polled = runTask(TelegramCalls::loadPairing(send, created.id));
        QCOMPARE(polled.state, QStringLiteral("claimed"));
        QCOMPARE(polled.identity->name, QStringLiteral("Ada"));
        runTask(TelegramCalls::decidePairing(send, polled.id, true));

        const auto& received = server.received();
        QCOMPARE(received.size(), std::size_t(3));
        QCOMPARE(received[0].method, QByteArray("POST"));
        QCOMPARE(received[0].target, QByteArray("/v1/account/telegram/pairings"));
        // TelegramCalls passes no body, so the "{}" seen on both POSTs is supplied by the store.
        QCOMPARE(received[0].body, QByteArray("{}"));
        QCOMPARE(received[1].method, QByteArray("GET"));
        QCOMPARE(received[1].target, QByteArray("/v1/account/telegram/pairings/pr_9-Z"));
        // An empty header value here means the GET carried no Idempotency-Key at all.
        QVERIFY(received[1].header("Idempotency-Key").isEmpty());
        QCOMPARE(received[2].method, QByteArray("POST"));
        QCOMPARE(received[2].target, QByteArray("/v1/account/telegram/pairings/pr_9-Z/approve"));
        QCOMPARE(received[2].body, QByteArray("{}"));
        QVERIFY(isFreshKey(QString::fromLatin1(received[0].header("Idempotency-Key"))));
        QVERIFY(isFreshKey(QString::fromLatin1(received[2].header("Idempotency-Key"))));
        // The create and approve keys must differ, matching everyChangeHasItsOwnKey over a real
        // connection.
        QVERIFY(received[0].header("Idempotency-Key") != received[2].header("Idempotency-Key"));
        for (const auto& request : received) {
            // Every request, reads included, carries the bearer token that signIn set up in the
            // fixture.
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        }
    }
};

QTEST_GUILESS_MAIN(TelegramCallsTest)
#include "tst_TelegramCalls.moc"
