/*
 * Exercises the store's actions on this Mac's hosted sharing: renaming its machine record, sharing
 * again, reissuing its credential behind a step-up prompt, repairing the connection and stopping
 * sharing. Each test builds a fresh StoreFixture, signs in, queues transport replies and fake
 * agent answers or failures, and runs one store task to completion with runTask. It then inspects
 * the recorded requests, agent commands, toast, errors and enrollment state. Data-driven tests
 * pair a _data method that adds QTest columns and rows with a test method that reads them through
 * QFETCH. Where a task pauses for a step-up prompt, the test holds the running task, settles the
 * fixture, answers or cancels the prompt, and only then runs the task to its end.
 */
#include "hosted/client/HostedError.h"
#include "hosted/json/StepUpBinding.h"
#include "tests/hosted/store/connect/EnrollmentSamples.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::samples;

namespace {

// Subject passed to each ErrorCopy built with copy(), so expected errors are phrased as they would
// be for this Mac.
const QString thisMac = QStringLiteral("this Mac");
// Toast text expected after sharing again, after a successful credential reissue, and after a
// reissue that falls back to connecting.
const QString sharedAgain = QStringLiteral("This Mac is shared again.");

// Returns false when the header is absent. Otherwise the Latin-1 value must be a complete
// lowercase 8-4-4-4-12 hexadecimal UUID; the pattern is anchored at both ends, so any extra
// character fails the match.
bool isLowerCaseUUID(const std::optional<QByteArray>& key) {
    // Static, so the pattern is compiled once and reused by every test row.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return key && uuid.match(QString::fromLatin1(*key)).hasMatch();
}

// Step-up challenge for the reissue operation. Because it accepts TOTP rather than returning a
// receipt, the store stops and shows a step-up prompt instead of finishing.
QByteArray challengeJSON() {
    return "{\"challengeId\":\"ch-1\",\"operation\":\"machine.credential_reissue\",\"bindingHash\":\"h\","
           "\"accepted\":[\"totp\"],\"recoveryCodeAccepted\":true,\"expiresAt\":\"2030-01-01T00:00:00Z\"}";
}

} // namespace

// QTest runs each private slot in declaration order. A slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class SharingThisMacTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rename_data();
    void rename();
    void renameWithoutMachineDoesNothing();
    void renameFailures_data();
    void renameFailures();
    void shareThisMac_data();
    void shareThisMac();
    void reissueUnderStepUp();
    void reissueWithThePromptCancelled();
    void reissueFallsBackToConnecting_data();
    void reissueFallsBackToConnecting();
    void reissueFailures_data();
    void reissueFailures();
    void repair();
    void repairFails();
    void stopSharing_data();
    void stopSharing();
};

// ---- Renaming --------------------------------------------------------------------------------

void SharingThisMacTest::rename_data() {
    QTest::addColumn<QString>("typed");
    // The exact name expected in the PATCH body and in the toast.
    QTest::addColumn<QString>("sent"); // empty: nothing is sent

    // "e" and a combining accent: one character of two code units.
    const QString accented = QStringLiteral("e\u0301");
    // Leading and trailing whitespace, including newlines and tabs, is removed before sending,
    // while inner spaces are kept.
    QTest::addRow("trimmed") << " \n Studio 2\t\n" << "Studio 2";
    // 120 is the largest accepted length; 121 is rejected without any request.
    QTest::addRow("120 characters") << QString(120, QLatin1Char('x')) << QString(120, QLatin1Char('x'));
    QTest::addRow("121 characters") << QString(121, QLatin1Char('x')) << QString();
    // 120 accented characters are 240 UTF-16 code units yet still pass, so the limit counts
    // characters rather than code units. 121 of them fail.
    QTest::addRow("120 combined characters") << accented.repeated(120) << accented.repeated(120);
    QTest::addRow("121 combined characters") << accented.repeated(121) << QString();
    // Whitespace only trims to empty, so nothing is sent.
    QTest::addRow("blank") << " \n " << QString();
    // Trims to "Studio", the machine's current name, so the rename is skipped as no change.
    QTest::addRow("unchanged after trimming") << "  Studio  " << QString();
}

void SharingThisMacTest::rename() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // Marks this Mac as enrolled before the rename.
    store.setLocal(enrolledStatus());
    // An identifier that must stay one path segment.
    store.setMachine(machine(QStringLiteral("m/1"), QStringLiteral("Studio"), QStringLiteral("rev-7")));
    // Replies are queued in request order: first the PATCH answer, then the machine list fetched
    // when hosted data is reloaded.
    fixture.transport().reply(200, "{}");
    fixture.transport().reply(200, machineList({}));

    runTask(store.renameMachine(typed));
    // Settling before the checks lets the reload after the rename be counted below.
    fixture.settle();

    // Rejected or unchanged names leave no trace: no request, no toast and no recorded activity.
    if (sent.isEmpty()) {
        QVERIFY(fixture.transport().requests().empty());
        QVERIFY(!store.toast());
        QVERIFY(store.activities().isEmpty());
        return;
    }
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("PATCH"));
    // The slash in the identifier is percent-encoded as %2F, so the id stays a single path segment
    // after /v1/machines.
    QCOMPARE(request.url.path(QUrl::FullyEncoded), QStringLiteral("/v1/machines/m%2F1"));
    // The body carries the machine's revision as expectedRevision together with the trimmed name.
    QCOMPARE(request.body, std::optional(JSONValue::object({{QStringLiteral("expectedRevision"), QStringLiteral("rev-7")},
                                                            {QStringLiteral("name"), sent}})
                                             .data()));
    // Each write carries a lowercase UUID as its Idempotency-Key.
    QVERIFY(isLowerCaseUUID(request.headers.value("Idempotency-Key")));
    // The bearer token is the signed-in session's access token.
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QCOMPARE(request.timeoutInterval, 20.0);
    // Hosted data is reloaded afterwards.
    QCOMPARE(requestsTo(fixture.transport(), QStringLiteral("GET"), QStringLiteral("/v1/machines")).size(),
             std::size_t(1));
    QVERIFY(store.toast());
    // The toast repeats the trimmed name; for example, the "trimmed" row expects "Renamed to
    // Studio 2".
    QCOMPARE(store.toast()->text, QStringLiteral("Renamed to ") + sent);
    QCOMPARE(store.toast()->symbol, QStringLiteral("pencil"));
    QCOMPARE(store.toast()->role, VTRole::success);
    // The rename activity is cleared once the task returns.
    QVERIFY(!store.isBusy(StoreActivity::rename));
}

// Without a machine record there is nothing to rename, so no request and no activity appear even
// though the user is signed in.
void SharingThisMacTest::renameWithoutMachineDoesNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    runTask(store.renameMachine(QStringLiteral("Studio 2")));
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.activities().isEmpty());
}

void SharingThisMacTest::renameFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("conflict");
    // A 409 revision_conflict is handled as a conflict rather than an error; a 500 is shown as an
    // enrollment error.
    QTest::addRow("revision conflict") << 409 << QByteArray("{\"code\":\"revision_conflict\"}") << true;
    QTest::addRow("server error") << 500 << QByteArray("{\"code\":\"server_error\"}") << false;
}

void SharingThisMacTest::renameFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, conflict);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    store.setMachine(machine());
    // Only the PATCH reply is queued.
    fixture.transport().reply(status, body);

    runTask(store.renameMachine(QStringLiteral("Studio 2")));

    // After either failure the local machine name is still "Studio".
    QCOMPARE(store.machine()->name, QStringLiteral("Studio"));
    QVERIFY(!store.isBusy(StoreActivity::rename));
    if (conflict) {
        // A conflict shows a toast saying the latest version is loaded and leaves the enrollment
        // error slot empty.
        QVERIFY(!store.error(StoreArea::enrollment));
        QCOMPARE(store.toast()->text, QStringLiteral("This changed on another device. The latest version is loaded."));
    } else {
        // The server's status and code become an error copy phrased for this Mac, and no toast
        // appears.
        QCOMPARE(store.error(StoreArea::enrollment),
                 std::optional(HostedError::problem(HostedProblem::withCode(500, QStringLiteral("server_error"))).copy(thisMac)));
        QVERIFY(!store.toast());
    }
    // Settling comes only after the checks, so they observe the state as the rename task returns.
    fixture.settle();
}

// ---- Sharing again ---------------------------------------------------------------------------

void SharingThisMacTest::shareThisMac_data() {
    // Whether the agent's enroll command fails.
    QTest::addColumn<bool>("enrollFails");
    QTest::addRow("connected") << false;
    QTest::addRow("connect fails") << true;
}

void SharingThisMacTest::shareThisMac() {
    QFETCH(bool, enrollFails);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // The agent first reports this Mac as not enrolled, so sharing has to run enroll.
    fixture.agent->answer(QStringLiteral("status"), agentStatus(false, false));
    if (enrollFails) {
        fixture.agent->fail(QStringLiteral("enroll"), HostedError::agent(QStringLiteral("no")));
    } else {
        fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    }
    fixture.agent->defaultStatus = agentStatus(false, false);
    // Two machine lists are queued: one without this Mac, then one where m-1 is online.
    fixture.transport().reply(200, machineList({}));
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));

    runTask(store.shareThisMac());
    fixture.settle();

    if (enrollFails) {
        // A failed enroll ends in the Failed enrollment state with no toast.
        QVERIFY(store.enrollment().is<EnrollmentState::Failed>());
        QVERIFY(!store.toast());
    } else {
        // Success leaves enrollment connected and shows a success toast with the desktop computer
        // symbol.
        QCOMPARE(store.enrollment(), EnrollmentState::connected());
        QVERIFY(store.toast());
        QCOMPARE(store.toast()->text, sharedAgain);
        QCOMPARE(store.toast()->symbol, QStringLiteral("desktopcomputer"));
        QCOMPARE(store.toast()->role, VTRole::success);
    }
}

// ---- Reissuing the credential ----------------------------------------------------------------

void SharingThisMacTest::reissueUnderStepUp() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // Agent status for machine m/1, owned by the signed-in user, whose credential was rejected;
    // this is the case where the store reissues instead of enrolling.
    LocalAgentStatus status = agentStatus(true, true, QStringLiteral("m/1"), StoreFixture::defaultUser().id,
                                          QStringLiteral("credential_rejected"));
    // The installation id becomes the body that the step-up binding hashes.
    status.installationId = QStringLiteral("inst-1");
    fixture.agent->answer(QStringLiteral("status"), status);
    // After reissue the agent reports the same status, but online.
    LocalAgentStatus reissued = status;
    reissued.connectivity = QStringLiteral("online");
    fixture.agent->answer(QStringLiteral("reissue"), reissued);
    // Replies in order: the machine list with m/1 offline, the step-up challenge, the receipt
    // given after TOTP, then the reloaded list with m/1 online.
    fixture.transport().reply(200, machineList({{QStringLiteral("m/1"), QStringLiteral("offline")}}));
    fixture.transport().reply(200, challengeJSON());
    fixture.transport().reply(200, "{\"receiptId\":\"rcpt-1\",\"operation\":\"machine.credential_reissue\","
                                   "\"method\":\"POST\",\"expiresAt\":\"2030-01-01T00:00:00Z\"}");
    fixture.transport().reply(200, machineList({{QStringLiteral("m/1"), QStringLiteral("online")}}));

    // The task is held rather than run, because it waits on the step-up prompt; settling runs it
    // up to that point.
    auto running = store.shareThisMacAgain();
    fixture.settle();
    // While it waits, enrollment is working and the enroll activity is busy. The prompt names the
    // reissue operation and its purpose.
    QCOMPARE(store.enrollment(), EnrollmentState::working());
    QVERIFY(store.isBusy(StoreActivity::enroll));
    QVERIFY(store.stepUp());
    QCOMPARE(store.stepUp()->operation, QStringLiteral("machine.credential_reissue"));
    QCOMPARE(store.stepUp()->purpose, QStringLiteral("To reconnect this Mac to Veltrune"));

    // The confirmation is bound to the reissue request, with its encoded path.
    const URLRequest& challenge = fixture.transport().requests().at(1);
    QCOMPARE(challenge.url.path(), QStringLiteral("/v1/account/step-up"));
    // The hash covers the method, the encoded reissue path and the installationId body, so the
    // confirmation matches only that exact reissue.
    const QString binding = StepUpBinding::hash(
        QStringLiteral("POST"), QStringLiteral("/v1/machines/m%2F1/credential/reissue"),
        JSONValue::object({{QStringLiteral("installationId"), QStringLiteral("inst-1")}}));
    QCOMPARE(challenge.body, std::optional(JSONValue::object({{QStringLiteral("bindingHash"), binding},
                                                              {QStringLiteral("operation"),
                                                               QStringLiteral("machine.credential_reissue")}})
                                               .data()));

    // The TOTP proof is submitted first, so the held task can continue once it is resumed.
    runTask(store.submitStepUp(StepUpProof::totp(QStringLiteral("123456"))));
    runTask(std::move(running));
    fixture.settle();

    // Only status and reissue reach the agent. Reissue gets no arguments; its input carries the
    // access token and the receipt id.
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("status"), QStringLiteral("reissue")}));
    const FakeAgentControl::Call& call = fixture.agent->calls().at(1);
    QVERIFY(call.arguments.isEmpty());
    QCOMPARE(call.input, std::optional(QByteArray("{\"accessToken\":\"access-token\",\"stepUpReceipt\":\"rcpt-1\"}")));
    // The store never sends the reissue request itself.
    QCOMPARE(requestsTo(fixture.transport(), QStringLiteral("POST"), QStringLiteral("/v1/machines/m%2F1/credential/reissue")).size(),
             std::size_t(0));
    // The store adopts the agent's reissued status as its local status.
    QCOMPARE(store.local(), std::optional(reissued));
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, sharedAgain);
}

void SharingThisMacTest::reissueWithThePromptCancelled() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    LocalAgentStatus status = enrolledStatus(QStringLiteral("credential_rejected"));
    status.installationId = QStringLiteral("inst-1");
    fixture.agent->answer(QStringLiteral("status"), status);
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    fixture.transport().reply(200, challengeJSON());
    // Starts with a stale offline error in the enrollment area, which starting the reissue clears.
    store.setErrors({{StoreArea::enrollment, HostedError::offline().copy(thisMac)}});

    auto running = store.shareThisMacAgain();
    fixture.settle();
    QVERIFY(store.stepUp());
    QVERIFY(!store.error(StoreArea::enrollment));
    // Cancelling makes the held task return without reissuing. Enrollment goes back to idle, only
    // status was sent to the agent, and no toast or error is left.
    store.cancelStepUp();
    runTask(std::move(running));

    QCOMPARE(store.enrollment(), EnrollmentState::idle());
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("status")});
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
}

void SharingThisMacTest::reissueFallsBackToConnecting_data() {
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("availability");
    // Each row breaks one condition for reissuing, so the store connects through enroll instead.
    const QString user = StoreFixture::defaultUser().id;
    QTest::addRow("not enrolled") << false << user << "online";
    QTest::addRow("machine removed") << true << user << "removed";
    QTest::addRow("machine missing") << true << user << QString();
    // Enrolled, and the machine is listed online, but it belongs to user-2 rather than the
    // signed-in user.
    QTest::addRow("another owner") << true << "user-2" << "online";
}

void SharingThisMacTest::reissueFallsBackToConnecting() {
    QFETCH(bool, enrolled);
    QFETCH(QString, owner);
    QFETCH(QString, availability);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    LocalAgentStatus status = agentStatus(enrolled, false, QStringLiteral("m-1"), owner);
    status.installationId = QStringLiteral("inst-1");
    // Status is scripted twice and the list is queued twice, plus a final list with m-1 online.
    fixture.agent->answer(QStringLiteral("status"), status);
    fixture.agent->answer(QStringLiteral("status"), status);
    fixture.agent->answer(QStringLiteral("enroll"), enrolledStatus());
    fixture.agent->defaultStatus = agentStatus(false, false);
    std::vector<std::pair<QString, QString>> listed;
    if (!availability.isEmpty()) {
        listed.emplace_back(QStringLiteral("m-1"), availability);
    }
    fixture.transport().reply(200, machineList(listed));
    fixture.transport().reply(200, machineList(listed));
    fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));

    runTask(store.shareThisMacAgain());
    fixture.settle();

    // The fallback uses enroll, never reissue, and sends no step-up request; the outcome matches a
    // normal share again.
    QVERIFY(fixture.agent->commands().contains(QStringLiteral("enroll")));
    QVERIFY(!fixture.agent->commands().contains(QStringLiteral("reissue")));
    QVERIFY(requestsTo(fixture.transport(), QStringLiteral("POST"), QStringLiteral("/v1/account/step-up")).empty());
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QCOMPARE(store.toast()->text, sharedAgain);
}

void SharingThisMacTest::reissueFailures_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<ErrorCopy>("shown");
    QTest::addColumn<QStringList>("commands");
    // Error shown when the agent reports no installation id.
    const ErrorCopy noInstallation = HostedError::agent(QStringLiteral("Update Veltrune on this Mac, then try again.")).copy(thisMac);
    // Each row names the step that fails; the commands column lists the agent commands expected up
    // to that failure.
    QTest::addRow("no installation id") << "installation" << noInstallation << QStringList{"status"};
    QTest::addRow("not installed") << "installed" << HostedError::agentMissing().copy(thisMac) << QStringList{"status"};
    QTest::addRow("machine list offline") << "list" << HostedError::offline().copy(thisMac) << QStringList{"status"};
    QTest::addRow("reissue fails") << "reissue" << HostedError::agent(QStringLiteral("refused")).copy(thisMac)
                                   << QStringList{"status", "reissue"};
}

void SharingThisMacTest::reissueFailures() {
    QFETCH(QString, failing);
    QFETCH(ErrorCopy, shown);
    QFETCH(QStringList, commands);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    // A failed installation plays no part in what the reissue shows.
    store.setSetUpFailure(ErrorCopy{QStringLiteral("set-up"), std::nullopt, ErrorCopy::Fix::tryAgain, std::nullopt, false});
    LocalAgentStatus status = enrolledStatus(QStringLiteral("credential_rejected"));
    // Only the "installation" row leaves installationId unset, and only the "installed" row marks
    // the agent as not installed.
    if (failing != QStringLiteral("installation")) {
        status.installationId = QStringLiteral("inst-1");
    }
    status.installed = failing != QStringLiteral("installed");
    fixture.agent->answer(QStringLiteral("status"), status);
    // Reissue is scripted to fail in every row, but only the "reissue" row gets that far.
    fixture.agent->fail(QStringLiteral("reissue"), HostedError::agent(QStringLiteral("refused")));
    if (failing == QStringLiteral("list")) {
        // The offline failure takes the place of the machine list reply.
        fixture.transport().fail(HostedError::offline());
    } else {
        fixture.transport().reply(200, machineList({{QStringLiteral("m-1"), QStringLiteral("online")}}));
    }
    // A receipt at once.
    fixture.transport().reply(200, "{\"receiptId\":\"rcpt-1\"}");

    runTask(store.shareThisMacAgain());
    fixture.settle();

    // Every row ends as Failed with that row's copy. No row puts anything in the store's error map
    // or shows a toast.
    QCOMPARE(store.enrollment(), EnrollmentState::failed(shown));
    QCOMPARE(fixture.agent->commands(), commands);
    // In the "reissue" row the step-up request is sent and answered with the receipt, so this
    // check is skipped for it.
    if (failing != QStringLiteral("reissue")) {
        QVERIFY(requestsTo(fixture.transport(), QStringLiteral("POST"), QStringLiteral("/v1/account/step-up")).empty());
    }
    QVERIFY(!store.isBusy(StoreActivity::enroll));
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
    // Even the offline list failure leaves the connection state unknown, unlike the offline
    // removal in stopSharing.
    QCOMPARE(store.connection(), ConnectionState::unknown);
}

// ---- Repairing -------------------------------------------------------------------------------

void SharingThisMacTest::repair() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    store.setLocal(enrolledStatus(QStringLiteral("credential_unavailable")));
    // Repair uses only the agent's reown command, with no arguments and no network requests.
    fixture.agent->answer(QStringLiteral("reown"), enrolledStatus());

    runTask(store.repairConnection());

    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("reown")});
    QVERIFY(fixture.agent->calls().front().arguments.isEmpty());
    // The local status is replaced by the one reown returns.
    QCOMPARE(store.local(), std::optional(enrolledStatus()));
    QCOMPARE(store.toast()->text, QStringLiteral("This Mac's connection is repaired."));
    QCOMPARE(store.toast()->symbol, QStringLiteral("wrench.and.screwdriver"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.isBusy(StoreActivity::repair));
}

void SharingThisMacTest::repairFails() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    const LocalAgentStatus before = enrolledStatus(QStringLiteral("credential_unavailable"));
    store.setLocal(before);
    fixture.agent->fail(QStringLiteral("reown"), HostedError::agent(QStringLiteral("keychain locked")));

    runTask(store.repairConnection());

    // A failed reown keeps the earlier local status and reports the agent error in the service
    // area, with no toast.
    QCOMPARE(store.local(), std::optional(before));
    QCOMPARE(store.error(StoreArea::service),
             std::optional(HostedError::agent(QStringLiteral("keychain locked")).copy(thisMac)));
    QVERIFY(!store.toast());
}

// ---- Stopping sharing ------------------------------------------------------------------------

void SharingThisMacTest::stopSharing_data() {
    QTest::addColumn<bool>("hasMachine");
    QTest::addColumn<QString>("removal"); // "ok", "gone", "offline", "denied"
    QTest::addColumn<bool>("unenrollFails");
    // True only when the hosted record is removed, already gone or absent, and unenroll then
    // succeeds.
    QTest::addColumn<bool>("stops");
    QTest::addRow("removed and unenrolled") << true << "ok" << false << true;
    // A 404 counts as already removed, so unenroll still runs.
    QTest::addRow("already gone") << true << "gone" << false << true;
    // Without a machine the DELETE is skipped and unenroll runs directly.
    QTest::addRow("no machine") << false << QString() << false << true;
    QTest::addRow("offline") << true << "offline" << false << false;
    QTest::addRow("removal refused") << true << "denied" << false << false;
    QTest::addRow("unenroll fails") << true << "ok" << true << false;
}

void SharingThisMacTest::stopSharing() {
    QFETCH(bool, hasMachine);
    QFETCH(QString, removal);
    QFETCH(bool, unenrollFails);
    QFETCH(bool, stops);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.signIn();
    store.setLocal(enrolledStatus());
    store.setEnrollment(EnrollmentState::connected());
    if (hasMachine) {
        // rev-3 must be sent as expectedRevision in the DELETE body.
        store.setMachine(machine(QStringLiteral("m/1"), QStringLiteral("Studio"), QStringLiteral("rev-3")));
    }
    if (removal == QStringLiteral("ok")) {
        // A 204 with no body for a successful removal.
        fixture.transport().reply(204);
    } else if (removal == QStringLiteral("gone")) {
        fixture.transport().reply(404, "{\"code\":\"not_found\"}");
    } else if (removal == QStringLiteral("offline")) {
        fixture.transport().fail(HostedError::offline());
    } else if (removal == QStringLiteral("denied")) {
        fixture.transport().reply(403, "{\"code\":\"forbidden\"}");
    }
    // Status the agent returns after unenroll; it becomes the local status when sharing stops.
    const LocalAgentStatus unenrolled = agentStatus(false, false);
    if (unenrollFails) {
        fixture.agent->fail(QStringLiteral("unenroll"), HostedError::agent(QStringLiteral("busy")));
    } else {
        fixture.agent->answer(QStringLiteral("unenroll"), unenrolled);
    }

    runTask(store.stopSharing());

    if (hasMachine) {
        const URLRequest& request = fixture.transport().requests().front();
        QCOMPARE(request.method, QStringLiteral("DELETE"));
        QCOMPARE(request.url.path(QUrl::FullyEncoded), QStringLiteral("/v1/machines/m%2F1"));
        // The DELETE body carries only the revision.
        QCOMPARE(request.body, std::optional(QByteArray("{\"expectedRevision\":\"rev-3\"}")));
        QVERIFY(isLowerCaseUUID(request.headers.value("Idempotency-Key")));
    } else {
        QVERIFY(fixture.transport().requests().empty());
    }
    // Unenroll runs only after the hosted record is removed, found gone, or never existed. For
    // example, the "offline" row gives false, so the agent is never asked.
    const bool unenrollRan = removal == QStringLiteral("ok") || removal == QStringLiteral("gone") || !hasMachine;
    QCOMPARE(fixture.agent->commands().contains(QStringLiteral("unenroll")), unenrollRan);
    QVERIFY(!store.isBusy(StoreActivity::stopSharing));
    // Stopping sharing never signs the user out.
    QVERIFY(store.user()); // still signed in
    if (stops) {
        // A full stop replaces the local status with the unenrolled one, clears machine, ops and
        // providers, and returns enrollment to idle.
        QCOMPARE(store.local(), std::optional(unenrolled));
        QVERIFY(!store.machine());
        QVERIFY(!store.ops());
        QVERIFY(store.providers().empty());
        QCOMPARE(store.enrollment(), EnrollmentState::idle());
        QVERIFY(store.toast());
        QCOMPARE(store.toast()->text, QStringLiteral("This Mac stopped sharing. You're still signed in."));
        QCOMPARE(store.toast()->symbol, QStringLiteral("pause.circle"));
        QCOMPARE(store.toast()->role, VTRole::info);
        QVERIFY(!store.error(StoreArea::service));
        return;
    }
    // On failure the machine record and connected enrollment stay as they were, and the error goes
    // to the service area rather than a toast.
    QCOMPARE(store.machine().has_value(), hasMachine);
    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QVERIFY(!store.toast());
    QVERIFY(store.error(StoreArea::service));
    if (removal == QStringLiteral("offline")) {
        QCOMPARE(store.error(StoreArea::service), std::optional(HostedError::offline().copy(thisMac)));
        // An offline removal also marks the connection as offline.
        QCOMPARE(store.connection(), ConnectionState::offline);
    }
    if (unenrollFails) {
        // When unenroll fails after removal, the local status stays enrolled.
        QCOMPARE(store.local(), std::optional(enrolledStatus()));
    }
}

// Runs the tests without a GUI application; the moc include supplies meta-object code for the
// class defined in this .cpp.
QTEST_GUILESS_MAIN(SharingThisMacTest)
#include "tst_SharingThisMac.moc"
