/*
 * Tests the store's provider handling against a fake transport: sorting the stored list,
 * refreshing providers and telemetry, the toast shown when a provider sign-in completes, and
 * re-checking every installation. Each test builds a StoreFixture, seeds state through the store's
 * setters, and queues replies in the order the requests are expected. It then runs the store's
 * task to the end with runTask and checks the requests sent, the stored list and ops view, errors,
 * toasts and busy activities. A test that never calls signIn or setMachine checks what the store
 * does without a token or a machine id.
 */
#include "hosted/client/HostedError.h"
#include "tests/hosted/store/providers/ProviderAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::providers;

namespace {

// An error as tests seed it: only a title, with no fix and every other part empty. Tests seed it
// as the earlier error and then check whether the store kept it or replaced it.
ErrorCopy shown(const QString& title) {
    return ErrorCopy{title, std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};
}

// The error copy that a problem with this status and code renders for "this Mac". Tests compare it
// with the store's error after a loud failure.
ErrorCopy copyOf(int status, const QString& code) {
    return HostedError::problem(HostedProblem::withCode(status, code)).copy(QStringLiteral("this Mac"));
}

// Installation ids in list order, for comparing sort results as plain strings.
QStringList ids(const std::vector<ProviderInstallation>& list) {
    QStringList result;
    for (const ProviderInstallation& value : list) {
        result += value.id;
    }
    return result;
}

// "<METHOD> <path>" of every request sent.
QStringList sent(FakeTransport& transport) {
    QStringList result;
    for (const URLRequest& request : transport.requests()) {
        // The fully encoded path keeps escapes visible, so an id with a slash shows up as %2F
        // rather than as an extra path segment.
        result += request.method + QLatin1Char(' ') + request.url.path(QUrl::FullyEncoded);
    }
    return result;
}

// The three installations differ in health. The second id holds a slash, so tests can check that
// the store escapes it as p%2F2 in request paths.
const std::vector<ProviderInstallation> three = {
    installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("ready")),
    installation(QStringLiteral("p/2"), QStringLiteral("Gemini"), QStringLiteral("auth_required")),
    installation(QStringLiteral("p3"), QStringLiteral("Claude"), QStringLiteral("unknown")),
};

} // namespace

// Lets QTest data columns and QFETCH carry a vector of installations.
Q_DECLARE_METATYPE(std::vector<ProviderInstallation>)

class ProvidersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sortedProviders_data();
    void sortedProviders();
    void refreshWithoutMachineSendsNothing();
    void refreshLoadsProvidersThenOps();
    void refreshFailures_data();
    void refreshFailures();
    void signInCompletedToast_data();
    void signInCompletedToast();
    void lastCompletedProviderWins();
    void toastNamesTheComputer();
    void recheckGoesOnPastFailures();
    void recheckReportsOnlyWhenEveryRequestFailed();
    void secondRecheckWhileOneRunsSendsNothing();
    void recheckWithoutInstallationsOnlyReloads();
};

// Row one traced: auth_required (2) comes first, then the two ready rows ordered by label without
// case (alpha 5 before Zed 1), then unavailable (3), then pending (4). Row two expects a stable
// sort: labels equal but for case keep their input order. Row three: "unknown" (3) ranks before
// texts the store does not recognise. Matching is case-sensitive, so "Ready" and "" are both
// unrecognised and fall back to label order: a (2) before b (1).
void ProvidersTest::sortedProviders_data() {
    QTest::addColumn<std::vector<ProviderInstallation>>("providers");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("health first, then label")
        << std::vector<ProviderInstallation>{
               installation(QStringLiteral("1"), QStringLiteral("Zed"), QStringLiteral("ready")),
               installation(QStringLiteral("2"), QStringLiteral("beta"), QStringLiteral("auth_required")),
               installation(QStringLiteral("3"), QStringLiteral("Alpha"), QStringLiteral("unavailable")),
               installation(QStringLiteral("4"), QStringLiteral("Aardvark"), QStringLiteral("pending")),
               installation(QStringLiteral("5"), QStringLiteral("alpha"), QStringLiteral("ready")),
           }
        << QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("3"),
                       QStringLiteral("4")};
    QTest::addRow("labels equal but for case keep their order")
        << std::vector<ProviderInstallation>{
               installation(QStringLiteral("1"), QStringLiteral("codex"), QStringLiteral("ready")),
               installation(QStringLiteral("2"), QStringLiteral("Codex"), QStringLiteral("ready")),
               installation(QStringLiteral("3"), QStringLiteral("CODEX"), QStringLiteral("ready")),
           }
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    QTest::addRow("unknown health texts last, in label order")
        << std::vector<ProviderInstallation>{
               installation(QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("Ready")),
               installation(QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("")),
               installation(QStringLiteral("3"), QStringLiteral("c"), QStringLiteral("unknown")),
           }
        << QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
}

// Checks both the sorted copy and that setProviders' list is left in the order it was given.
void ProvidersTest::sortedProviders() {
    QFETCH(std::vector<ProviderInstallation>, providers);
    QFETCH(QStringList, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setProviders(providers);
    QCOMPARE(ids(store.sortedProviders()), expected);
    // A sorted copy: the stored list keeps the service's order.
    QCOMPARE(store.providers(), providers);
}

// With no machine record there is no id for the request paths. The test expects nothing to be sent
// and the stored providers and ops to be left as they were.
void ProvidersTest::refreshWithoutMachineSendsNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setProviders(three);
    store.setOps(ops({}));
    runTask(store.refreshProviders());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.providers(), three);
    QCOMPARE(store.ops(), std::optional(ops({})));
}

// The machine id "mac/1" has to be escaped as mac%2F1. Providers are fetched first and telemetry
// second, both as GETs with a 20-second timeout, no body, no idempotency key and the bearer token
// from signIn. A successful refresh clears the earlier error and leaves no activity running.
void ProvidersTest::refreshLoadsProvidersThenOps() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine(QStringLiteral("mac/1")));
    store.setErrors({{StoreArea::providers, shown(QStringLiteral("earlier"))}});
    const MachineOpsView view = ops({auth(QStringLiteral("p1"), QStringLiteral("authenticated"))});
    // The replies are queued in request order: the list first, then the ops view for the telemetry
    // request.
    fixture.transport().reply(200, answer(three));
    fixture.transport().reply(200, answer(view));

    runTask(store.refreshProviders());

    QCOMPARE(sent(fixture.transport()),
             (QStringList{QStringLiteral("GET /v1/machines/mac%2F1/providers"),
                          QStringLiteral("GET /v1/machines/mac%2F1/telemetry")}));
    for (const URLRequest& request : fixture.transport().requests()) {
        QCOMPARE(request.timeoutInterval, 20.0);
        QVERIFY(!request.body);
        QVERIFY(!request.headers.value("Idempotency-Key"));
        QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    }
    QCOMPARE(store.providers(), three);
    QCOMPARE(store.ops(), std::optional(view));
    QVERIFY(!store.error(StoreArea::providers));
    QVERIFY(store.activities().isEmpty());
}

// Only a failed list with nothing listed before is loud, meaning it replaces the earlier error. A
// failed list with providers already shown is quiet. So is a failed telemetry request after a
// fresh list: the earlier error stays and the old ops view is kept.
void ProvidersTest::refreshFailures_data() {
    QTest::addColumn<bool>("listedBefore");
    QTest::addColumn<bool>("telemetryFails");
    QTest::addColumn<bool>("quietly");
    QTest::addRow("list fails, nothing listed yet: loud") << false << false << false;
    QTest::addRow("list fails, providers listed: quiet") << true << false << true;
    QTest::addRow("telemetry fails after a new list: quiet") << false << true << true;
}

void ProvidersTest::refreshFailures() {
    QFETCH(bool, listedBefore);
    QFETCH(bool, telemetryFails);
    QFETCH(bool, quietly);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    // The earlier list holds only p1, or is empty when listedBefore is false.
    const std::vector<ProviderInstallation> before =
        listedBefore ? std::vector<ProviderInstallation>{three.front()} : std::vector<ProviderInstallation>{};
    store.setProviders(before);
    const MachineOpsView oldView = ops({auth(QStringLiteral("p1"), QStringLiteral("expired"))});
    store.setOps(oldView);
    store.setErrors({{StoreArea::providers, shown(QStringLiteral("earlier"))}});
    // When telemetry is meant to fail, the list reply goes first and the 500 answers the telemetry
    // request. Otherwise the 500 answers the list request itself.
    if (telemetryFails) {
        fixture.transport().reply(200, answer(three));
    }
    fixture.transport().reply(500);

    runTask(store.refreshProviders());

    // After a failed list no telemetry is asked for.
    QCOMPARE(fixture.transport().requests().size(), telemetryFails ? std::size_t(2) : std::size_t(1));
    // A fresh list is kept even though the telemetry request after it failed.
    QCOMPARE(store.providers(), telemetryFails ? three : before);
    QCOMPARE(store.ops(), std::optional(oldView));
    // The loud case expects the copy for a 500 with code server_error, even though the 500 reply
    // carries no body.
    QCOMPARE(store.error(StoreArea::providers),
             std::optional(quietly ? shown(QStringLiteral("earlier")) : copyOf(500, QStringLiteral("server_error"))));
    QVERIFY(!store.toast());
}

// A toast is expected only when the previous view held the same installation, that installation
// was expired or had a pending challenge, and it is now authenticated. There is no toast for the
// first view after start-up, for an id missing from the previous view, for "unknown" without a
// challenge, or when the status is still expired.
void ProvidersTest::signInCompletedToast_data() {
    QTest::addColumn<bool>("hadView");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("hadChallenge");
    QTest::addColumn<QString>("beforeId");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("toast");
    const QString authenticated = QStringLiteral("authenticated");
    const QString p1 = QStringLiteral("p1");
    QTest::addRow("expired, now signed in") << true << QStringLiteral("expired") << false << p1 << authenticated << true;
    QTest::addRow("challenge, now signed in") << true << QStringLiteral("unknown") << true << p1 << authenticated << true;
    QTest::addRow("unknown without challenge") << true << QStringLiteral("unknown") << false << p1 << authenticated << false;
    QTest::addRow("not in the previous view") << true << QStringLiteral("expired") << true << QStringLiteral("p9")
                                              << authenticated << false;
    QTest::addRow("first view after start-up") << false << QString() << false << p1 << authenticated << false;
    QTest::addRow("expired, still not signed in") << true << QStringLiteral("expired") << true << p1
                                                  << QStringLiteral("expired") << false;
}

void ProvidersTest::signInCompletedToast() {
    QFETCH(bool, hadView);
    QFETCH(QString, before);
    QFETCH(bool, hadChallenge);
    QFETCH(QString, beforeId);
    QFETCH(QString, after);
    QFETCH(bool, toast);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setMachine(machine());
    // When hadView is false, ops stays unset, as it is before the first telemetry answer.
    if (hadView) {
        const std::optional<ProviderAuthChallenge> pending =
            hadChallenge ? std::optional(challenge(QStringLiteral("https://example.com/a"), std::nullopt, std::nullopt))
                         : std::nullopt;
        store.setOps(ops({auth(beforeId, before, pending)}));
    }
    // The new view always holds p1, with a label different from the default, so the toast text
    // proves the label is taken from the new view.
    const MachineOpsView view = ops({auth(QStringLiteral("p1"), after, std::nullopt, true, QStringLiteral("Codex CLI"))});
    // applyOps is called directly, so no transport or sign-in is involved.
    store.applyOps(view);
    QCOMPARE(store.ops(), std::optional(view));
    if (!toast) {
        QVERIFY(!store.toast());
        return;
    }
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Codex CLI is signed in on Studio"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("key.horizontal"));
    QCOMPARE(store.toast()->role, VTRole::success);
}

// Two providers complete in one update, but a single toast is kept, naming the later one in the
// list. With no machine set, the computer's name falls back to "Test Mac".
void ProvidersTest::lastCompletedProviderWins() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setOps(ops({auth(QStringLiteral("a"), QStringLiteral("expired"), std::nullopt, true, QStringLiteral("A")),
                      auth(QStringLiteral("b"), QStringLiteral("expired"), std::nullopt, true, QStringLiteral("B"))}));
    store.applyOps(ops({auth(QStringLiteral("a"), QStringLiteral("authenticated"), std::nullopt, true, QStringLiteral("A")),
                        auth(QStringLiteral("b"), QStringLiteral("authenticated"), std::nullopt, true, QStringLiteral("B"))}));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("B is signed in on Test Mac"));
}

void ProvidersTest::toastNamesTheComputer() {
    // Without a machine record, the environment's name.
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setOps(ops({auth(QStringLiteral("p1"), QStringLiteral("expired"))}));
    store.applyOps(ops({auth(QStringLiteral("p1"), QStringLiteral("authenticated"))}));
    QCOMPARE(store.toast()->text, QStringLiteral("Codex is signed in on Test Mac"));
    // Once a machine record is set, its name replaces the fallback in the toast.
    store.setMachine(machine(QStringLiteral("mac-1"), QStringLiteral("Ada's MacBook")));
    store.setOps(ops({auth(QStringLiteral("p1"), QStringLiteral("expired"))}));
    store.applyOps(ops({auth(QStringLiteral("p1"), QStringLiteral("authenticated"))}));
    QCOMPARE(store.toast()->text, QStringLiteral("Codex is signed in on Ada's MacBook"));
}

// A re-check sends one POST per stored installation, in stored order. It keeps going after the
// middle one fails with 500, then reloads providers and telemetry. Because some re-checks
// succeeded, no error is recorded.
void ProvidersTest::recheckGoesOnPastFailures() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setProviders(three);
    FakeTransport& transport = fixture.transport();
    // The replies follow the expected order: three refreshes (the second fails), then the list,
    // then the ops view.
    transport.reply(200, "{}");
    transport.reply(500);
    transport.reply(200, "{}");
    transport.reply(200, answer(three));
    transport.reply(200, answer(ops({})));

    runTask(store.recheckProviders());

    QCOMPARE(sent(transport), (QStringList{
                                  QStringLiteral("POST /v1/provider-installations/p1/refresh"),
                                  QStringLiteral("POST /v1/provider-installations/p%2F2/refresh"),
                                  QStringLiteral("POST /v1/provider-installations/p3/refresh"),
                                  QStringLiteral("GET /v1/machines/mac-1/providers"),
                                  QStringLiteral("GET /v1/machines/mac-1/telemetry"),
                              }));
    for (std::size_t i = 0; i < 3; ++i) {
        const URLRequest& request = transport.requests().at(i);
        // Each re-check sends an empty JSON object with a 60-second timeout, longer than the 20
        // seconds a reload uses.
        QCOMPARE(request.body, std::optional(QByteArray("{}")));
        QCOMPARE(request.timeoutInterval, 60.0);
        // A re-check is safe to repeat: it carries no idempotency key.
        QVERIFY(!request.headers.value("Idempotency-Key"));
    }
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
    QCOMPARE(store.ops(), std::optional(ops({})));
}

// All three re-checks fail with different statuses. The store still reloads the list, here to a
// single installation, and then reports the last failure, 404 provider_not_found, rather than the
// 500 or the 403.
void ProvidersTest::recheckReportsOnlyWhenEveryRequestFailed() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setProviders(three);
    FakeTransport& transport = fixture.transport();
    transport.reply(500);
    transport.reply(403, problemBody(403, QStringLiteral("forbidden")));
    transport.reply(404, problemBody(404, QStringLiteral("provider_not_found")));
    const std::vector<ProviderInstallation> reloaded = {three.front()};
    transport.reply(200, answer(reloaded));
    transport.reply(200, answer(ops({})));

    runTask(store.recheckProviders());

    // Reloaded first, then the last failure reported loudly.
    QCOMPARE(transport.requests().size(), std::size_t(5));
    QCOMPARE(store.providers(), reloaded);
    QCOMPARE(store.error(StoreArea::providers), std::optional(copyOf(404, QStringLiteral("provider_not_found"))));
    QVERIFY(store.activities().isEmpty());
}

// While the first re-check is waiting for its delayed answer, the store is busy with
// refreshProviders. A second re-check sends nothing. Once the first resumes, it sends the list and
// telemetry requests, for three requests in all.
void ProvidersTest::secondRecheckWhileOneRunsSendsNothing() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setProviders({three.front()});
    FakeTransport& transport = fixture.transport();
    // The first re-check waits for its answer while the second is asked for.
    transport.reply(200, "{}", {}, 0.001);
    transport.reply(200, answer({three.front()}));
    transport.reply(200, answer(ops({})));

    // The task is kept unrun, yet the store already reports busy as soon as recheckProviders is
    // called.
    auto first = store.recheckProviders();
    QVERIFY(store.isBusy(StoreActivity::refreshProviders));
    runTask(store.recheckProviders());
    QCOMPARE(transport.requests().size(), std::size_t(1));
    runTask(std::move(first));
    QCOMPARE(transport.requests().size(), std::size_t(3));
    QVERIFY(store.activities().isEmpty());
}

// With no stored installations nothing is re-checked. The store is not marked busy before the task
// runs, unlike the case with installations, and only the two reload GETs are sent.
void ProvidersTest::recheckWithoutInstallationsOnlyReloads() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    fixture.transport().reply(200, answer(three));
    fixture.transport().reply(200, answer(ops({})));
    auto running = store.recheckProviders();
    QVERIFY(!store.isBusy(StoreActivity::refreshProviders));
    runTask(std::move(running));
    QCOMPARE(sent(fixture.transport()), (QStringList{QStringLiteral("GET /v1/machines/mac-1/providers"),
                                                     QStringLiteral("GET /v1/machines/mac-1/telemetry")}));
    QCOMPARE(store.providers(), three);
}

// Runs the test class with a non-GUI application object.
QTEST_GUILESS_MAIN(ProvidersTest)
#include "tst_Providers.moc"
