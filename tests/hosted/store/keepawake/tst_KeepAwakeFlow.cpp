/*
 * Tests the keep-awake flow of the store: which durations it offers, the start (POST) and stop
 * (DELETE) requests it sends, and how each answer or failure changes the keep-awake view, toast,
 * per-area error and busy marks. Each test builds a fresh StoreFixture, usually through
 * readyStore, queues canned replies on the fixture's transport, runs a store task to completion
 * with runTask, and then checks the recorded requests and store state. The helpers build the views
 * and service answers the tests compare against. answer always reports revision ka-rev-2, so a
 * stored answer can be told apart from the starting view at ka-rev-1. Some tests keep a reply in
 * flight with a short delay so they can act on the store mid-request, and the last test runs the
 * same flow against a loopback HTTP server.
 */
#include "hosted/client/HostedError.h"
#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

using Choices = std::vector<int>;

// A short real delay keeps a request in flight while the test acts; nothing waits on time.
constexpr double inFlight = 0.01;

// Builds a machine record named Studio, the name the feedback toasts and the fallback reason
// quote. The identifier can be changed so identifierIsOnePathSegment can check path encoding.
MachineView machine(const QString& id = QStringLiteral("mac-1")) {
    return MachineView{id, QStringLiteral("Studio"), QStringLiteral("macos"), QStringLiteral("m-rev"),
                       QStringLiteral("online"), std::nullopt};
}

// Builds a keep-awake view at revision ka-rev-1. The default bounds of 900 to 43200 seconds match
// those in answer, so only the revision and state tell the two apart.
KeepAwakeView view(std::int64_t minimum = 900, std::int64_t maximum = 43200, const QString& kind = QStringLiteral("idle")) {
    KeepAwakeView view;
    view.machineId = QStringLiteral("mac-1");
    view.revision = QStringLiteral("ka-rev-1");
    view.state.kind = kind;
    view.state.observedAt = QStringLiteral("2025-01-01T00:00:00Z");
    view.minDurationSeconds = minimum;
    view.maxDurationSeconds = maximum;
    view.keepAwakeSupported = true;
    return view;
}

// Wraps a keep-awake view in a full operations view with fixed telemetry and sentinel parts, so
// comparisons of store.ops() show only changes to the keep-awake part.
MachineOpsView ops(KeepAwakeView keepAwake) {
    MachineOpsView ops;
    ops.telemetry.machineId = QStringLiteral("mac-1");
    ops.telemetry.revision = QStringLiteral("t-rev");
    ops.telemetry.powerState = QStringLiteral("awake");
    ops.keepAwake = std::move(keepAwake);
    ops.sentinel.machineId = QStringLiteral("mac-1");
    ops.sentinel.revision = QStringLiteral("s-rev");
    ops.sentinel.presence = QStringLiteral("running");
    return ops;
}

// A keep-awake answer of the service.
JSONValue answer(const QString& kind, const std::optional<QString>& grantedUntil = std::nullopt,
                 const std::optional<QString>& code = std::nullopt) {
    JSONValue state = JSONValue::object({{QStringLiteral("kind"), kind},
                                         {QStringLiteral("observedAt"), "2025-01-01T00:00:00Z"}});
    // The grant object is added only when an end time is given, so tests can build active answers
    // both with and without a grant.
    if (grantedUntil) {
        state.set(QStringLiteral("grant"), JSONValue::object({{QStringLiteral("grantedUntil"), *grantedUntil},
                                                              {QStringLiteral("scheduledWakeArmed"), false},
                                                              {QStringLiteral("reason"), "r"}}));
    }
    // The code carries the refusal reason for a failed state; refusedGrantSetsTheError varies it.
    if (code) {
        state.set(QStringLiteral("code"), *code);
    }
    // The revision ka-rev-2 differs from the view's ka-rev-1, so a decoded answer held by the
    // store is distinguishable from the starting view; overLoopback relies on stop sending it
    // back.
    return JSONValue::object({{QStringLiteral("machineId"), "mac-1"},
                              {QStringLiteral("revision"), "ka-rev-2"},
                              {QStringLiteral("state"), state},
                              {QStringLiteral("minDurationSeconds"), 900},
                              {QStringLiteral("maxDurationSeconds"), 43200},
                              {QStringLiteral("keepAwakeSupported"), true},
                              {QStringLiteral("scheduledWakeSupported"), false}});
}

// Decodes an answer the same way the client does, giving the exact view the store should hold
// after accepting that answer.
KeepAwakeView decoded(const JSONValue& json) {
    return HostedAPI::decode<KeepAwakeView>(json.data());
}

// A store signed in, with this Mac's record and operations view.
TestStore& readyStore(StoreFixture& fixture, const KeepAwakeView& keepAwake = view()) {
    // Signing in gives the requests the bearer token that the tests check in the Authorization
    // header.
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMachine(machine());
    store.setOps(ops(keepAwake));
    return store;
}

// Idempotency keys must be lower-case, hyphenated, 8-4-4-4-12 hex UUIDs; a key with upper-case hex
// fails this match.
const QRegularExpression lowerCaseUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name, which QTest runs once
// per row.
class KeepAwakeFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepAwakeViewFollowsOps();
    void choices_data();
    void choices();
    void nothingWithoutMachineOrView_data();
    void nothingWithoutMachineOrView();
    void startRequest_data();
    void startRequest();
    void grantFeedback_data();
    void grantFeedback();
    void askedEndIsReadWhenTheAnswerArrives();
    void answersWithoutToast_data();
    void answersWithoutToast();
    void refusedGrantSetsTheError_data();
    void refusedGrantSetsTheError();
    void failures_data();
    void failures();
    void opsGoneWhileStarting();
    void stopRequest();
    void startAndStopShareOneMark();
    void replaceKeepAwake();
    void identifierIsOnePathSegment();
    void overLoopback();
};

// The store exposes the keep-awake view only through the operations view: nothing before setOps,
// then exactly the view held inside ops. No sign-in is needed for this.
void KeepAwakeFlowTest::keepAwakeViewFollowsOps() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QVERIFY(!store.keepAwakeView());
    store.setOps(ops(view(1800, 3600)));
    QCOMPARE(store.keepAwakeView(), std::optional(view(1800, 3600)));
}

// Each row gives the view's bounds and the entries of the fixed list from 30 min to 12 h that
// should survive; both bounds are inclusive. For example, 1801..7199 keeps only 3600, because 1800
// is below the minimum and 7200 is above the maximum.
void KeepAwakeFlowTest::choices_data() {
    QTest::addColumn<bool>("hasView");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<Choices>("expected");
    const Choices all{1800, 3600, 7200, 14400, 28800, 43200};
    QTest::addRow("no view") << false << qint64(0) << qint64(0) << all;
    QTest::addRow("1 h to 4 h") << true << qint64(3600) << qint64(14400) << Choices{3600, 7200, 14400};
    QTest::addRow("the whole list") << true << qint64(1800) << qint64(43200) << all;
    QTest::addRow("wider than the list") << true << qint64(60) << qint64(86400) << all;
    // A minimum one second above the largest entry, 43200, leaves nothing to offer.
    QTest::addRow("minimum above 12 h") << true << qint64(43201) << qint64(90000) << Choices{};
    QTest::addRow("maximum below 30 min") << true << qint64(60) << qint64(1799) << Choices{};
    QTest::addRow("bounds between entries") << true << qint64(1801) << qint64(7199) << Choices{3600};
    // With the minimum above the maximum, no entry fits both bounds, so the list is empty.
    QTest::addRow("crossed bounds") << true << qint64(14400) << qint64(3600) << Choices{};
}

void KeepAwakeFlowTest::choices() {
    QFETCH(bool, hasView);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(Choices, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Without a view the store offers the whole list, as the "no view" row expects.
    if (hasView) {
        store.setOps(ops(view(minimum, maximum)));
    }
    QCOMPARE(store.keepAwakeChoices(), expected);
}

// Each row lacks the machine, the operations view, or both; any one of them missing must block
// both start and stop.
void KeepAwakeFlowTest::nothingWithoutMachineOrView_data() {
    QTest::addColumn<bool>("hasMachine");
    QTest::addColumn<bool>("hasOps");
    QTest::addRow("neither") << false << false;
    QTest::addRow("no machine") << false << true;
    QTest::addRow("no view") << true << false;
}

void KeepAwakeFlowTest::nothingWithoutMachineOrView() {
    QFETCH(bool, hasMachine);
    QFETCH(bool, hasOps);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    if (hasMachine) {
        store.setMachine(machine());
    }
    if (hasOps) {
        store.setOps(ops(view()));
    }
    // A pre-set error that must survive unchanged, showing that the guard returns before any error
    // is cleared or set.
    const ErrorCopy shown{QStringLiteral("shown"), {}, ErrorCopy::Fix::none, {}, false};
    store.setErrors({{StoreArea::keepAwake, shown}});
    // The announcements are snapshotted so that any posting by either task would show up as a
    // difference.
    const auto before = store.announcements();
    runTask(store.keepAwake(3600, QStringLiteral("note")));
    runTask(store.stopKeepAwake());
    // With the machine or the view missing, neither start nor stop reaches the transport.
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.announcements(), before);
    QCOMPARE(store.error(StoreArea::keepAwake), std::optional(shown));
}

// Each row gives the requested seconds, the bounds and the note, plus the duration and reason
// expected in the body. The duration is clamped to the bounds: 60 with a minimum of 900 becomes
// 900, and 50000 with a maximum of 43200 becomes 43200. The reason is the trimmed note, capped at
// 200 characters, or the fallback when the note is absent, empty or only whitespace.
void KeepAwakeFlowTest::startRequest_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<std::optional<QString>>("note");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("reason");
    // The fallback reason names the machine built by machine().
    const QString fallback = QStringLiteral("From Veltrune on Studio");
    const std::optional<QString> none;
    QTest::addRow("in bounds, no note") << 3600 << qint64(900) << qint64(43200) << none << qint64(3600) << fallback;
    QTest::addRow("raised to the minimum") << 60 << qint64(900) << qint64(43200) << none << qint64(900) << fallback;
    QTest::addRow("cut to the maximum") << 50000 << qint64(900) << qint64(43200) << none << qint64(43200) << fallback;
    // 60 is below both crossed bounds, yet the expected duration is the maximum 4000, not the
    // minimum 5000.
    QTest::addRow("crossed bounds: the maximum wins")
        << 60 << qint64(5000) << qint64(4000) << none << qint64(4000) << fallback;
    QTest::addRow("blank note") << 3600 << qint64(900) << qint64(43200)
                                << std::optional(QStringLiteral("  \n\t \n")) << qint64(3600) << fallback;
    QTest::addRow("empty note") << 3600 << qint64(900) << qint64(43200) << std::optional(QString()) << qint64(3600)
                                << fallback;
    QTest::addRow("note trimmed") << 3600 << qint64(900) << qint64(43200)
                                  << std::optional(QStringLiteral("  Long render \n")) << qint64(3600)
                                  << QStringLiteral("Long render");
    // 250 plain characters are cut to the first 200.
    QTest::addRow("note of 250 characters")
        << 3600 << qint64(900) << qint64(43200) << std::optional(QString(250, QLatin1Char('x'))) << qint64(3600)
        << QString(200, QLatin1Char('x'));
    // Characters as the user sees them: a flag is one, not four code units.
    QString flags;
    // 201 flags exceed the 200-character cap by one. Each flag is four UTF-16 code units, so the
    // first 200 flags are flags.left(800); a cut by code units would keep only 50 flags.
    for (int i = 0; i < 201; ++i) {
        flags += QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    }
    QTest::addRow("note of 201 flags") << 3600 << qint64(900) << qint64(43200) << std::optional(flags) << qint64(3600)
                                       << flags.left(800);
}

void KeepAwakeFlowTest::startRequest() {
    QFETCH(int, seconds);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(std::optional<QString>, note);
    QFETCH(qint64, duration);
    QFETCH(QString, reason);
    StoreFixture fixture;
    TestStore& store = readyStore(fixture, view(minimum, maximum));
    // The reply is queued before the task runs; the transport hands it to the single request.
    fixture.transport().reply(200, answer(QStringLiteral("idle")).data());

    runTask(store.keepAwake(seconds, note));

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    // The path embeds the machine identifier, and the request must carry no query string.
    QCOMPARE(request.url.path(), QStringLiteral("/v1/machines/mac-1/keep-awake"));
    QVERIFY(!request.url.hasQuery());
    QCOMPARE(request.timeoutInterval, 90.0);
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    // value_or("") makes a missing header fail the match instead of failing the test on an empty
    // optional.
    QVERIFY(lowerCaseUuid.match(QString::fromLatin1(request.headers.value("Idempotency-Key").value_or(""))).hasMatch());
    // This start request must not carry a step-up receipt header.
    QVERIFY(!request.headers.value("x-step-up-receipt"));
    // The body carries the view's revision as expectedRevision, the clamped duration and the
    // chosen reason.
    const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), "ka-rev-1"},
                                              {QStringLiteral("durationSeconds"), JSONValue::integer(duration)},
                                              {QStringLiteral("reason"), reason}});
    QCOMPARE(request.body, std::optional(body.data()));
    // The store replaces its keep-awake view with the decoded answer, even though the answer is
    // idle.
    QCOMPARE(store.keepAwakeView(), std::optional(decoded(answer(QStringLiteral("idle")))));
    // Once the task completes, no busy mark is left behind.
    QVERIFY(store.activities().isEmpty());
}

// shortByMs is how far the granted end falls before the requested 7200 s. The toast reports a
// limit only when the grant is more than 60 s short: exactly 60000 ms is not limited, 60001 ms is,
// and a negative value means a longer grant than asked.
void KeepAwakeFlowTest::grantFeedback_data() {
    QTest::addColumn<qint64>("shortByMs");
    QTest::addColumn<bool>("limited");
    QTest::addRow("the whole duration") << qint64(0) << false;
    QTest::addRow("longer than asked") << qint64(-5000) << false;
    QTest::addRow("30 s short") << qint64(30000) << false;
    QTest::addRow("exactly 60 s short") << qint64(60000) << false;
    QTest::addRow("60.001 s short") << qint64(60001) << true;
    QTest::addRow("61 s short") << qint64(61000) << true;
    QTest::addRow("an hour short") << qint64(3600000) << true;
}

void KeepAwakeFlowTest::grantFeedback() {
    QFETCH(qint64, shortByMs);
    QFETCH(bool, limited);
    StoreFixture fixture;
    // Moves the clock off a whole second before anything starts, so the grant end carries a
    // millisecond part.
    fixture.clock.advance(1234.567);
    TestStore& store = readyStore(fixture);
    // For example, a shortByMs of 60001 gives an end 7139.999 s after now, which counts as
    // limited.
    const QDateTime grantedUntil = fixture.clock.now().addMSecs(7200 * 1000 - shortByMs);
    fixture.transport().reply(200, answer(QStringLiteral("active"), VTTime::iso(grantedUntil)).data());

    runTask(store.keepAwake(7200, std::nullopt));

    QVERIFY(store.toast());
    // The clock text appears in both messages. Checking that it is non-empty keeps the text
    // comparisons from passing on an empty time.
    const QString clock = VTTime::clock(grantedUntil);
    QVERIFY(!clock.isEmpty());
    if (limited) {
        QCOMPARE(store.toast()->text, QStringLiteral("Granted until ") + clock + QStringLiteral(" — this Mac limited it."));
        QCOMPARE(store.toast()->role, VTRole::info);
    } else {
        QCOMPARE(store.toast()->text, QStringLiteral("Studio stays awake until ") + clock);
        QCOMPARE(store.toast()->role, VTRole::success);
    }
    // Both variants of the toast share this symbol, and a granted start leaves no error.
    QCOMPARE(store.toast()->symbol, QStringLiteral("cup.and.saucer"));
    QVERIFY(!store.error(StoreArea::keepAwake));
}

// The shortfall is measured against the requested end as it stands when the answer arrives, not
// when the request was made.
void KeepAwakeFlowTest::askedEndIsReadWhenTheAnswerArrives() {
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    // The full hour from the moment of asking…
    const QDateTime grantedUntil = fixture.clock.now().addSecs(3600);
    // inFlight keeps the request pending, so the clock can advance between asking and answering.
    // The asked end then lies 3700 s after asking, and the grant falls 100 s short, which is over
    // the 60 s limit.
    fixture.transport().reply(200, answer(QStringLiteral("active"), VTTime::iso(grantedUntil)).data(), {}, inFlight);
    auto running = store.keepAwake(3600, std::nullopt);
    // …is 100 s short of an hour from the moment the answer arrives.
    fixture.clock.advance(100);
    runTask(std::move(running));
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(store.toast()->text.startsWith(QStringLiteral("Granted until ")));
}

// These answers are accepted into the view but produce no toast: active with no grant, an end time
// that is unparsable or empty, another kind, and a kind that differs only in letter case.
void KeepAwakeFlowTest::answersWithoutToast_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QString>>("grantedUntil");
    QTest::addRow("active without a grant") << "active" << std::optional<QString>();
    QTest::addRow("active, unparsable end") << "active" << std::optional(QStringLiteral("tomorrow"));
    QTest::addRow("active, empty end") << "active" << std::optional(QString());
    QTest::addRow("another kind") << "scheduled" << std::optional(QStringLiteral("2025-01-01T02:00:00Z"));
    QTest::addRow("a kind of another case") << "Active" << std::optional(QStringLiteral("2025-01-01T02:00:00Z"));
}

void KeepAwakeFlowTest::answersWithoutToast() {
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, grantedUntil);
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    const JSONValue json = answer(kind, grantedUntil);
    fixture.transport().reply(200, json.data());
    runTask(store.keepAwake(3600, std::nullopt));
    // Even these answers replace the view.
    QCOMPARE(store.keepAwakeView(), std::optional(decoded(json)));
    QVERIFY(!store.toast());
    // No error is set for any of them.
    QVERIFY(store.errors().isEmpty());
}

// A failed state that comes in a 200 answer, with a known code, an unknown code or no code.
void KeepAwakeFlowTest::refusedGrantSetsTheError_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addRow("machine busy") << std::optional(QStringLiteral("machine_busy"));
    QTest::addRow("an unknown code") << std::optional(QStringLiteral("brand_new_code"));
    QTest::addRow("no code") << std::optional<QString>();
}

void KeepAwakeFlowTest::refusedGrantSetsTheError() {
    QFETCH(std::optional<QString>, code);
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    // An earlier toast is set so the test can check that a refusal does not replace it.
    const VTToastMessage earlier(QStringLiteral("earlier"), QStringLiteral("s"), VTRole::neutral);
    store.setToast(earlier);
    const JSONValue json = answer(QStringLiteral("failed"), std::nullopt, code);
    fixture.transport().reply(200, json.data());

    runTask(store.keepAwake(3600, std::nullopt));

    // The expected error has a fixed title, a body from VTStatus::keepAwakeFailure for the code, a
    // try-again fix, and the code itself. The body is non-empty even for an unknown code or no
    // code.
    const ErrorCopy expected{QStringLiteral("Couldn't keep awake."), VTStatus::keepAwakeFailure(code),
                             ErrorCopy::Fix::tryAgain, code, false};
    QCOMPARE(store.error(StoreArea::keepAwake), std::optional(expected));
    QVERIFY(!expected.body->isEmpty());
    // Not a thrown failure: the view shows the refusal and the toast stays as it was.
    QCOMPARE(store.keepAwakeView(), std::optional(decoded(json)));
    QCOMPARE(store.toast(), std::optional(earlier));
    // A refusal delivered in a 200 answer leaves the connection state unknown.
    QCOMPARE(store.connection(), ConnectionState::unknown);
    QVERIFY(store.activities().isEmpty());
}

// Each row is a thrown failure: a non-200 status with or without a problem body, a 200 whose body
// does not decode or is not JSON, or an offline failure from the transport.
void KeepAwakeFlowTest::failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("offline");
    QTest::addRow("server error") << 500 << QByteArray() << false;
    QTest::addRow("refused") << 422
                             << JSONValue::object({{QStringLiteral("code"), "keep_awake_unsupported"}}).data()
                             << false;
    QTest::addRow("undecodable answer") << 200 << QByteArray("{\"machineId\":1}") << false;
    QTest::addRow("not JSON") << 200 << QByteArray("<html>") << false;
    QTest::addRow("offline") << 0 << QByteArray() << true;
}

void KeepAwakeFlowTest::failures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, offline);
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    const VTToastMessage earlier(QStringLiteral("earlier"), QStringLiteral("s"), VTRole::neutral);
    store.setToast(earlier);
    if (offline) {
        fixture.transport().fail(HostedError::offline());
    } else {
        fixture.transport().reply(status, body);
    }

    runTask(store.keepAwake(3600, std::nullopt));

    // The expected error is derived per row: offline stays offline, any non-200 status becomes a
    // problem parsed from the body and status, and a 200 that fails to decode becomes
    // invalidResponse.
    HostedError expected = HostedError::invalidResponse();
    if (offline) {
        expected = HostedError::offline();
    } else if (status != 200) {
        expected = HostedError::problem(HostedAPI::problem(body, status));
    }
    // The error is phrased for "this Mac".
    QCOMPARE(store.error(StoreArea::keepAwake), std::optional(expected.copy(QStringLiteral("this Mac"))));
    // On failure the view stays the starting one at ka-rev-1.
    QCOMPARE(store.keepAwakeView(), std::optional(view()));
    QCOMPARE(store.toast(), std::optional(earlier));
    // Only the offline failure marks the connection offline.
    QCOMPARE(store.connection(), offline ? ConnectionState::offline : ConnectionState::unknown);
    QVERIFY(store.activities().isEmpty());
}

// The operations view is cleared while the request is in flight. The answer is not used to
// recreate it, but the toast, which comes from the answer itself, still shows.
void KeepAwakeFlowTest::opsGoneWhileStarting() {
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    const QDateTime grantedUntil = fixture.clock.now().addSecs(3600);
    fixture.transport().reply(200, answer(QStringLiteral("active"), VTTime::iso(grantedUntil)).data(), {}, inFlight);
    auto running = store.keepAwake(3600, std::nullopt);
    store.setOps(std::nullopt);
    runTask(std::move(running));
    // The answer is dropped; the feedback still shows.
    QVERIFY(!store.ops());
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Studio stays awake until ") + VTTime::clock(grantedUntil));
}

// Stops from an active view that also carries an old error.
void KeepAwakeFlowTest::stopRequest() {
    StoreFixture fixture;
    TestStore& store = readyStore(fixture, view(900, 43200, QStringLiteral("active")));
    store.setErrors({{StoreArea::keepAwake, ErrorCopy{QStringLiteral("old"), {}, ErrorCopy::Fix::none, {}, false}}});
    // Whatever the answer reports, the grant is over as far as the user is concerned.
    const JSONValue json = answer(QStringLiteral("failed"), std::nullopt, QStringLiteral("machine_busy"));
    fixture.transport().reply(200, json.data());

    runTask(store.stopKeepAwake());

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("DELETE"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/machines/mac-1/keep-awake"));
    QCOMPARE(request.timeoutInterval, 90.0);
    QVERIFY(lowerCaseUuid.match(QString::fromLatin1(request.headers.value("Idempotency-Key").value_or(""))).hasMatch());
    // The DELETE body carries only the expected revision, with no duration or reason.
    QCOMPARE(request.body, std::optional(JSONValue::object({{QStringLiteral("expectedRevision"), "ka-rev-1"}}).data()));
    QCOMPARE(store.keepAwakeView(), std::optional(decoded(json)));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Keep awake turned off"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("cup.and.saucer"));
    // The stop toast uses the info role, unlike the success role of a full grant.
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(store.errors().isEmpty());
}

// Start and stop share one busy mark, StoreActivity::keepAwake. While the first start is in
// flight, a stop and a second start both return without sending anything.
void KeepAwakeFlowTest::startAndStopShareOneMark() {
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    // Only this one delayed reply is queued, so the single recorded request proves the other two
    // calls never reached the transport.
    fixture.transport().reply(200, answer(QStringLiteral("idle")).data(), {}, inFlight);
    auto start = store.keepAwake(3600, std::nullopt);
    QVERIFY(store.isBusy(StoreActivity::keepAwake));
    runTask(store.stopKeepAwake());
    runTask(store.keepAwake(7200, std::nullopt));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(store.isBusy(StoreActivity::keepAwake));
    runTask(std::move(start));
    // Finishing the first start clears the shared mark.
    QVERIFY(store.activities().isEmpty());
    // Free again: the next stop goes out.
    fixture.transport().reply(200, answer(QStringLiteral("idle")).data());
    runTask(store.stopKeepAwake());
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QCOMPARE(fixture.transport().requests().back().method, QStringLiteral("DELETE"));
}

// Without an operations view, replaceKeepAwake creates nothing and announces nothing. With one,
// only the keepAwake member changes; the bounds 1 and 2 make that replacement easy to spot.
void KeepAwakeFlowTest::replaceKeepAwake() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const auto before = store.announcements();
    store.replaceKeepAwake(view(1, 2));
    QVERIFY(!store.ops());
    QCOMPARE(store.announcements(), before);

    const MachineOpsView original = ops(view());
    store.setOps(original);
    store.replaceKeepAwake(view(1, 2));
    MachineOpsView expected = original;
    expected.keepAwake = view(1, 2);
    QCOMPARE(store.ops(), std::optional(expected));
}

// An identifier containing a slash and a question mark is percent-encoded as %2F and %3F, so it
// stays one path segment and adds no query.
void KeepAwakeFlowTest::identifierIsOnePathSegment() {
    StoreFixture fixture;
    TestStore& store = readyStore(fixture);
    store.setMachine(machine(QStringLiteral("a/b?c")));
    fixture.transport().reply(200, answer(QStringLiteral("idle")).data());
    runTask(store.keepAwake(3600, std::nullopt));
    QCOMPARE(fixture.transport().requests().front().url.path(QUrl::FullyEncoded),
             QStringLiteral("/v1/machines/a%2Fb%3Fc/keep-awake"));

    // An identifier that cannot be one segment is an invalid answer, not a request elsewhere.
    store.setMachine(machine(QStringLiteral("..")));
    runTask(store.keepAwake(3600, std::nullopt));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QCOMPARE(store.error(StoreArea::keepAwake),
             std::optional(HostedError::invalidResponse().copy(QStringLiteral("this Mac"))));
}

// Runs start and stop over real HTTP. The server answers the keep-awake path once with an active
// grant, then once with a 409 revision conflict.
void KeepAwakeFlowTest::overLoopback() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    TestStore& store = readyStore(fixture);
    const QDateTime grantedUntil = fixture.clock.now().addSecs(1800);
    server.answerOnce("/v1/machines/mac-1/keep-awake", 200, answer(QStringLiteral("active"), VTTime::iso(grantedUntil)).data(),
                      {{"Content-Type", "application/json"}});
    server.answerOnce("/v1/machines/mac-1/keep-awake", 409, "{\"status\":409,\"code\":\"revision_conflict\"}",
                      {{"Content-Type", "application/json"}});

    // The note " Rendering " is sent trimmed as "Rendering".
    runTask(store.keepAwake(1800, QStringLiteral(" Rendering ")));
    QCOMPARE(store.toast()->text, QStringLiteral("Studio stays awake until ") + VTTime::clock(grantedUntil));

    runTask(store.stopKeepAwake());
    // settle lets the refresh triggered by the conflict finish before the toast is checked.
    fixture.settle();
    // A revision conflict is reported with a toast, not an error in the keep-awake area.
    QCOMPARE(store.toast()->text, QStringLiteral("This changed on another device. The latest version is loaded."));
    QVERIFY(!store.error(StoreArea::keepAwake));

    // The two keep-awake requests, then the refresh that the conflict asks for.
    QVERIFY(server.received().size() >= 2);
    // The number of refresh requests is not fixed, so the test only requires that every request
    // after the first two is a GET.
    for (std::size_t index = 2; index < server.received().size(); ++index) {
        QCOMPARE(server.received().at(index).method, QByteArray("GET"));
    }
    const LoopbackHTTPServer::Request& start = server.received().at(0);
    QCOMPARE(start.method, QByteArray("POST"));
    QCOMPARE(start.target, QByteArray("/v1/machines/mac-1/keep-awake"));
    QCOMPARE(start.header("Authorization"), QByteArray("Bearer access-token"));
    QCOMPARE(start.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(start.header("Accept"), QByteArray("application/json"));
    QVERIFY(lowerCaseUuid.match(QString::fromLatin1(start.header("Idempotency-Key"))).hasMatch());
    // The exact bytes expected here are compact JSON with keys in alphabetical order.
    QCOMPARE(start.body, QByteArray("{\"durationSeconds\":1800,\"expectedRevision\":\"ka-rev-1\",\"reason\":\"Rendering\"}"));
    const LoopbackHTTPServer::Request& stop = server.received().at(1);
    QCOMPARE(stop.method, QByteArray("DELETE"));
    // The stop sends ka-rev-2, the revision from the start answer, which shows that the store kept
    // the answered view.
    QCOMPARE(stop.body, QByteArray("{\"expectedRevision\":\"ka-rev-2\"}"));
    // Each request gets its own idempotency key.
    QVERIFY(stop.header("Idempotency-Key") != start.header("Idempotency-Key"));
}

// Generates a main that runs every private slot under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(KeepAwakeFlowTest)
#include "tst_KeepAwakeFlow.moc"
