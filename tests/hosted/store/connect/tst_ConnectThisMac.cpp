/*
 * Tests connectThisMac on a store: when it does nothing, which agent commands it issues to keep,
 * start or replace the local enrollment, and how each failing step is reported. It also covers a
 * session ending mid-run and a failed reload after enrolling. Agent answers are queued per command
 * on the fake agent and hosted replies in order on the fake transport. After runTask and settle,
 * the recorded commands and requests, the published local status, the enrollment state and the
 * completed steps are compared with each case. Data-driven slots pair each _data table of named
 * rows with one test body that fetches its columns.
 */
#include "hosted/client/HostedError.h"
#include "tests/hosted/store/connect/EnrollmentSamples.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::samples;

namespace {

// The name handed to HostedError::copy, so expected copies match what the store shows for this
// computer.
const QString thisMac = QStringLiteral("this Mac");

// Every status distinct, so the published one shows which command answered.
LocalAgentStatus answerOf(const QString& command, bool enrolled, bool loaded) {
    return agentStatus(enrolled, loaded, QStringLiteral("m-1"), StoreFixture::defaultUser().id, command);
}

// Builds the copy the store is expected to show for an error about this computer.
ErrorCopy copyOf(const HostedError& error) { return error.copy(thisMac); }

// A previous failure's copy, used to check that a new run clears both the failed state and the
// error entry.
const ErrorCopy oldCopy{QStringLiteral("old"), std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};

} // namespace

class ConnectThisMacTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingHappensWhileSignedOutOrWorking_data();
    void nothingHappensWhileSignedOutOrWorking();
    void keepsOrReplacesTheEnrollment_data();
    void keepsOrReplacesTheEnrollment();
    void failures_data();
    void failures();
    void sessionEndingDuringTheRunSignsOut();
    void failedRefreshStillConnects();
    void anEarlierFailureIsClearedWhenTheRunStarts();
};

void ConnectThisMacTest::nothingHappensWhileSignedOutOrWorking_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("working");
    QTest::addRow("signed out") << false << false;
    QTest::addRow("already working") << true << true;
}

void ConnectThisMacTest::nothingHappensWhileSignedOutOrWorking() {
    QFETCH(bool, signedIn);
    QFETCH(bool, working);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (signedIn) {
        fixture.signIn();
    }
    // The signed-out row starts from a failed state, so a run that reset it would be noticed; the
    // other row starts working, as if a run were under way.
    const EnrollmentState before = working ? EnrollmentState::working() : EnrollmentState::failed(ErrorCopy{});
    store.setEnrollment(before);
    runTask(store.connectThisMac());
    QCOMPARE(store.enrollment(), before);
    // Neither an agent command nor a hosted request is issued, and the busy flag is not left set.
    QVERIFY(fixture.agent->calls().empty());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.isBusy(StoreActivity::enroll));
}

void ConnectThisMacTest::keepsOrReplacesTheEnrollment_data() {
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("machineId");    // empty: the agent reports none
    QTest::addColumn<QString>("ownerId");
    QTest::addColumn<QString>("availability"); // empty: the machine is not listed
    QTest::addColumn<bool>("stillEnrolledAfterStop");
    QTest::addColumn<QStringList>("commands");

    const QString user = StoreFixture::defaultUser().id;
    const QString online = QStringLiteral("online");
    // Replacing an enrollment takes all four commands: read the status, stop the service,
    // unenroll, then enroll.
    const QStringList replaced{QStringLiteral("status"), QStringLiteral("stop"), QStringLiteral("unenroll"),
                               QStringLiteral("enroll")};
    // Enrolled, loaded, on "m-1", owned by this user and listed (online or offline): "status"
    // alone keeps it. Not loaded but otherwise kept: "start" follows.
    QTest::addRow("kept, running") << true << true << "m-1" << user << online << true << QStringList{"status"};
    QTest::addRow("kept, offline machine") << true << true << "m-1" << user << "offline" << true << QStringList{"status"};
    QTest::addRow("kept, not loaded") << true << false << "m-1" << user << online << true
                                      << QStringList{"status", "start"};
    // A removed or unlisted machine, a missing machine id, and another or no owner each lead to
    // replacing the enrollment.
    QTest::addRow("machine removed") << true << true << "m-1" << user << "removed" << true << replaced;
    QTest::addRow("machine not listed") << true << true << "m-1" << user << QString() << true << replaced;
    QTest::addRow("no machine id") << true << true << QString() << user << online << true << replaced;
    QTest::addRow("another owner") << true << true << "m-1" << "user-2" << online << true << replaced;
    QTest::addRow("no owner") << true << true << "m-1" << QString() << online << true << replaced;
    // Not enrolled but loaded needs "stop". If "stop" leaves it unenrolled, "enroll" follows at
    // once; if "stop" reports enrolled, "unenroll" comes first.
    QTest::addRow("not enrolled, loaded, stop leaves it unenrolled")
        << false << true << "m-1" << user << online << false << QStringList{"status", "stop", "enroll"};
    QTest::addRow("not enrolled, loaded, stop reports enrolled") << false << true << "m-1" << user << online << true
                                                                 << replaced;
    QTest::addRow("not enrolled, not loaded") << false << false << "m-1" << user << online << true
                                              << QStringList{"status", "enroll"};
    // Enrolled for another user but not loaded needs no "stop": "unenroll", then "enroll".
    QTest::addRow("enrolled elsewhere, not loaded") << true << false << "m-1" << "user-2" << online << true
                                                    << QStringList{"status", "unenroll", "enroll"};
}

void ConnectThisMacTest::keepsOrReplacesTheEnrollment() {
    QFETCH(bool, enrolled);
    QFETCH(bool, loaded);
    QFETCH(QString, machineId);
    QFETCH(QString, ownerId);
    QFETCH(QString, availability);
    QFETCH(bool, stillEnrolledAfterStop);
    QFETCH(QStringList, commands);

    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // An empty machineId or ownerId in the table becomes nullopt, as if the agent reported none.
    LocalAgentStatus status = agentStatus(enrolled, loaded, machineId.isEmpty() ? std::nullopt : std::optional(machineId),
                                          ownerId.isEmpty() ? std::nullopt : std::optional(ownerId),
                                          QStringLiteral("status"));
    fixture.agent->answer(QStringLiteral("status"), status);
    fixture.agent->answer(QStringLiteral("start"), answerOf(QStringLiteral("start"), true, true));
    fixture.agent->answer(QStringLiteral("stop"), answerOf(QStringLiteral("stop"), stillEnrolledAfterStop, false));
    fixture.agent->answer(QStringLiteral("unenroll"), answerOf(QStringLiteral("unenroll"), false, false));
    fixture.agent->answer(QStringLiteral("enroll"), answerOf(QStringLiteral("enroll"), true, false));
    // "m-0" is always listed, so the list is never empty even in rows where "m-1" is absent.
    std::vector<std::pair<QString, QString>> listed{{QStringLiteral("m-0"), QStringLiteral("online")}};
    if (!availability.isEmpty()) {
        listed.emplace_back(QStringLiteral("m-1"), availability);
    }
    // The first reply is the list the keep-or-replace decision reads.
    fixture.transport().reply(200, machineList(listed));
    // The reload of hosted data that follows.
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));

    runTask(store.connectThisMac());
    fixture.settle();

    QCOMPARE(fixture.agent->commands(), commands);
    for (const FakeAgentControl::Call& call : fixture.agent->calls()) {
        if (call.command == QStringLiteral("enroll")) {
            // The Mac's name as the only argument; the token only on standard input.
            QCOMPARE(call.arguments, QStringList{QStringLiteral("Test Mac")});
            // The token is the fixture's session token, sent as JSON on standard input rather than
            // among the arguments.
            QCOMPARE(call.input, std::optional(QByteArray("{\"accessToken\":\"access-token\"}")));
        } else {
            QVERIFY(call.arguments.isEmpty());
            QVERIFY(!call.input);
        }
    }
    // The status that the last command printed; never that of "stop" or "unenroll".
    const QString last = commands.last();
    // The comparison works because answerOf tags each answer with its command's name.
    QCOMPARE(store.local()->connectivity, last);

    const auto lists = requestsTo(fixture.transport(), QStringLiteral("GET"), QStringLiteral("/v1/machines"));
    // The decision's list carries the bearer token, has no idempotency key, and has a 20-second
    // timeout.
    QVERIFY(lists.size() >= 2); // the decision's list, then the reload
    QCOMPARE(lists.front().headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QVERIFY(!lists.front().headers.value("Idempotency-Key"));
    QCOMPARE(lists.front().timeoutInterval, 20.0);
    QVERIFY(store.machine());
    QCOMPARE(store.machine()->id, QStringLiteral("m-1"));

    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QVERIFY(store.completed().contains(SetupStep::thisMac));
    // The completed steps are also persisted under "veltrune.setup.completed".
    QCOMPARE(fixture.defaults->text(QStringLiteral("veltrune.setup.completed")), std::optional(QStringLiteral("2")));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    // A successful run leaves no enrollment error entry.
    QVERIFY(!store.error(StoreArea::enrollment));
}

void ConnectThisMacTest::failures_data() {
    QTest::addColumn<QString>("failing");      // the step that fails
    QTest::addColumn<ErrorCopy>("shown");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("hostedCalls");
    QTest::addColumn<QString>("localAfter");   // connectivity of `local` afterwards; empty: untouched

    const ErrorCopy agentCopy = copyOf(HostedError::agent(QStringLiteral("it broke")));
    const ErrorCopy missing = copyOf(HostedError::agentMissing());
    // A failing runtime install stops the run before any agent command or hosted request, with a
    // copy of its own.
    QTest::addRow("installation")
        << "install"
        << ErrorCopy{QStringLiteral("Veltrune couldn't finish setting up this Mac."), QStringLiteral("disk full"),
                     ErrorCopy::Fix::tryAgain, QStringLiteral("setup_failed"), false}
        << QStringList{} << 0 << QString();
    // An agent missing when "status" runs and a status reporting it not installed give the same
    // copy.
    QTest::addRow("no front end") << "status missing" << missing << QStringList{"status"} << 0 << QString();
    QTest::addRow("status fails") << "status" << agentCopy << QStringList{"status"} << 0 << QString();
    QTest::addRow("service not installed") << "not installed" << missing << QStringList{"status"} << 0 << QString();
    // Both list failures come after "status" and cost one hosted request; neither changes the
    // local status.
    QTest::addRow("machine list offline") << "list offline" << copyOf(HostedError::offline()) << QStringList{"status"}
                                          << 1 << QString();
    QTest::addRow("machine list unreadable") << "list unreadable" << copyOf(HostedError::invalidResponse())
                                             << QStringList{"status"} << 1 << QString();
    // In the start row, "status" reports the service ours but not loaded, so the kept path runs
    // and "start" fails.
    QTest::addRow("start fails") << "start" << agentCopy << QStringList{"status", "start"} << 1 << QString();
    // Once the service was taken down, the screen shows what it holds now.
    QTest::addRow("stop fails") << "stop" << agentCopy << QStringList{"status", "stop", "status"} << 1
                                << QStringLiteral("refreshed");
    QTest::addRow("enroll fails") << "enroll" << agentCopy
                                  << QStringList{"status", "stop", "unenroll", "enroll", "status"} << 1
                                  << QStringLiteral("refreshed");
}

void ConnectThisMacTest::failures() {
    QFETCH(QString, failing);
    QFETCH(ErrorCopy, shown);
    QFETCH(QStringList, commands);
    QFETCH(int, hostedCalls);
    QFETCH(QString, localAfter);

    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    const LocalAgentStatus before = agentStatus(true, true, QStringLiteral("m-1"), QStringLiteral("user-1"),
                                                QStringLiteral("before"));
    // The local status is preset so the rows marked untouched can compare it unchanged afterwards.
    store.setLocal(before);
    if (failing == QStringLiteral("install")) {
        fixture.runtime->needed = true;
        fixture.runtime->failure = std::make_exception_ptr(HostedError::agent(QStringLiteral("disk full")));
    }
    // Except in the start row, "status" reports a loaded service on "m-9", a machine absent from
    // the list, so the run takes the replace path through "stop".
    const bool keep = failing == QStringLiteral("start");
    LocalAgentStatus status = keep ? agentStatus(true, false, QStringLiteral("m-1"), QStringLiteral("user-1"))
                                   : agentStatus(true, true, QStringLiteral("m-9"), QStringLiteral("user-1"));
    // Only the "not installed" row reports the service as not installed.
    status.installed = failing != QStringLiteral("not installed");
    const HostedError broke = HostedError::agent(QStringLiteral("it broke"));
    if (failing == QStringLiteral("status missing")) {
        fixture.agent->fail(QStringLiteral("status"), HostedError::agentMissing());
    } else if (failing == QStringLiteral("status")) {
        fixture.agent->fail(QStringLiteral("status"), broke);
    } else {
        fixture.agent->answer(QStringLiteral("status"), status);
    }
    // A second "status" answer, tagged "refreshed", serves the status read after a failed "stop"
    // or "enroll".
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false, std::nullopt, std::nullopt,
                                                                QStringLiteral("refreshed")));
    if (failing == QStringLiteral("list offline")) {
        fixture.transport().fail(HostedError::offline());
    } else if (failing == QStringLiteral("list unreadable")) {
        fixture.transport().reply(200, "{\"machines\":[]}");
    } else {
        fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    }
    // For the failing command, the failure is queued ahead of any later answer, so the run's first
    // call of that command fails.
    for (const QString& command : {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("enroll")}) {
        if (failing == command) {
            fixture.agent->fail(command, broke);
        }
    }
    fixture.agent->answer(QStringLiteral("stop"), agentStatus(true, false));
    fixture.agent->answer(QStringLiteral("unenroll"), agentStatus(false, false));

    runTask(store.connectThisMac());
    fixture.settle();

    QCOMPARE(store.enrollment(), EnrollmentState::failed(shown));
    QCOMPARE(fixture.agent->commands(), commands);
    // Only the machine list request is made; the failing rows never reach the reload.
    QCOMPARE(int(fixture.transport().requests().size()), hostedCalls);
    if (localAfter.isEmpty()) {
        QCOMPARE(store.local(), std::optional(before));
    } else {
        QCOMPARE(store.local()->connectivity, localAfter);
    }
    QVERIFY(!store.completed().contains(SetupStep::thisMac));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    // Reported through `enrollment` alone: no toast, no error entry, no connection change.
    QVERIFY(!store.toast());
    QVERIFY(!store.error(StoreArea::enrollment));
    QVERIFY(!store.error(StoreArea::general));
    QCOMPARE(store.connection(), ConnectionState::unknown);
    QVERIFY(store.user());
}

void ConnectThisMacTest::sessionEndingDuringTheRunSignsOut() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // Not enrolled but loaded, so the run takes the path through "stop".
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, true));
    Latch stopping;
    fixture.agent->holdUntil(QStringLiteral("stop"), stopping);
    fixture.agent->answer(QStringLiteral("stop"), agentStatus(false, false));
    // The status given for commands that have no queued answer.
    fixture.agent->defaultStatus = agentStatus(false, false);
    fixture.transport().reply(200, machineList({}));

    // The run is kept as a task and held in "stop" until the session has been dropped.
    auto running = store.connectThisMac();
    fixture.settle();
    QCOMPARE(store.enrollment(), EnrollmentState::working());
    // The session ends while "stop" runs: the token is no longer there for "enroll".
    fixture.api->forget();
    stopping.open();
    runTask(std::move(running));

    // The missing session fails the run with the signed-out copy, signs the user out and posts the
    // notice for a session ended elsewhere.
    QCOMPARE(store.enrollment(), EnrollmentState::failed(copyOf(HostedError::signedOut())));
    QCOMPARE(store.enrollment().as<EnrollmentState::Failed>()->copy.title, QStringLiteral("Signed out."));
    QVERIFY(!store.user());
    QVERIFY(store.signedOutNotice());
    QCOMPARE(store.signedOutNotice()->title, QStringLiteral("Signed out from another device"));
    // "enroll" is never issued without a token.
    QVERIFY(!fixture.agent->commands().contains(QStringLiteral("enroll")));
    QVERIFY(!store.isBusy(StoreActivity::enroll));
}

void ConnectThisMacTest::failedRefreshStillConnects() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    fixture.transport().reply(200, machineList({}));
    // The reload after enrolling fails with a server error.
    fixture.transport().reply(500, "{\"code\":\"server_error\"}");

    runTask(store.connectThisMac());
    fixture.settle();
    // The failed reload still leaves the run connected, with the local status from "enroll" and
    // the step completed.
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QCOMPARE(store.local(), std::optional(enrolledStatus()));
    QVERIFY(store.completed().contains(SetupStep::thisMac));
}

void ConnectThisMacTest::anEarlierFailureIsClearedWhenTheRunStarts() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // The old failure is present both as an error entry and as the enrollment state before the
    // run.
    store.setErrors({{StoreArea::enrollment, oldCopy}});
    store.setEnrollment(EnrollmentState::failed(oldCopy));
    Latch statusing;
    fixture.agent->holdUntil(QStringLiteral("status"), statusing);
    fixture.agent->answer(QStringLiteral("status"), enrolledStatus());
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));

    // Before its first await the run already shows working, is marked busy and has cleared the old
    // error.
    auto running = store.connectThisMac();
    QCOMPARE(store.enrollment(), EnrollmentState::working());
    QVERIFY(store.isBusy(StoreActivity::enroll));
    QVERIFY(!store.error(StoreArea::enrollment));
    // A second call while the first runs does nothing.
    runTask(store.connectThisMac());
    statusing.open();
    runTask(std::move(running));
    // The single "status" shows that only the first call reached the agent.
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("status")});
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
}

QTEST_GUILESS_MAIN(ConnectThisMacTest)
#include "tst_ConnectThisMac.moc"
