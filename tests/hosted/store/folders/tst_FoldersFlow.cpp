/*
 * Tests the folder-sharing actions that the store runs through the local agent. approveFolders
 * runs "approve" once per path, in order, and stops at the first failure; each answered status
 * becomes the store's local status, and success ends in a count toast. removeFolder runs "revoke"
 * with the scope id, and its toast names the label the user picked. setShareAllFolders runs
 * "allow-all" or "restrict" only when the wanted state differs from the current browseAll. A
 * failure leaves the status as it was, sets error copy under the folders area, and leaves the
 * connection untouched. Approving and removing share one busy mark, while the switch has its own.
 * The last test repeats the flows over a scripted agent process to check the exact arguments
 * passed and that the hosted server gets no requests.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/Latch.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

using Scope = LocalAgentStatus::Scope;
using Scopes = std::vector<Scope>;

// Builds an installed, loaded, online status with the given scopes and share-all flag; the fake
// agent answers with it, and the tests compare store state against it.
LocalAgentStatus status(Scopes scopes, bool browseAll = false) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.connectivity = QStringLiteral("online");
    status.browseAll = browseAll;
    status.scopes = std::move(scopes);
    return status;
}

Scope scope(const QString& id, const QString& label) {
    return Scope{id, label};
}

// Builds error copy for the "this Mac" subject, matching what the store shows for agent failures.
ErrorCopy copyOf(const HostedError& error) {
    return error.copy(QStringLiteral("this Mac"));
}

// The status line the scripted agent prints.
QByteArray statusLine(const Scopes& scopes, bool browseAll) {
    // Each scope becomes an object with its id and label, and the whole status is one JSON object
    // ending in a newline on standard output.
    JSONValue::Array list;
    for (const Scope& each : scopes) {
        list.push_back(JSONValue::object({{QStringLiteral("id"), each.id}, {QStringLiteral("label"), each.label}}));
    }
    return JSONValue::object({{QStringLiteral("installed"), true},
                              {QStringLiteral("loaded"), true},
                              {QStringLiteral("enrolled"), true},
                              {QStringLiteral("connectivity"), "online"},
                              {QStringLiteral("browseAll"), browseAll},
                              {QStringLiteral("scopes"), JSONValue(list)}})
               .data() +
           "\n";
}

} // namespace

class FoldersFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void derivedValues();
    void approveRunsOneCommandPerPath_data();
    void approveRunsOneCommandPerPath();
    void approveNothingDoesNothing();
    void approveStopsAtTheFirstFailure();
    void removeRevokesTheIdAndNamesTheLabel();
    void failuresLeaveTheStatus_data();
    void failuresLeaveTheStatus();
    void shareAll_data();
    void shareAll();
    void busyMarks();
    void storeGoneWhileApproving();
    void overTheScriptedAgent();
};

// With no status, there are no approved folders and sharing all is off; both values are read from
// the agent status's scopes and browseAll.
void FoldersFlowTest::derivedValues() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QVERIFY(store.approvedFolders().empty());
    QCOMPARE(store.shareAllFolders(), false);

    const Scopes scopes{scope(QStringLiteral("s2"), QStringLiteral("Notes")), scope(QStringLiteral("s1"), QStringLiteral("Code"))};
    store.setLocal(status(scopes, true));
    // In the agent's order.
    QCOMPARE(store.approvedFolders(), scopes);
    QCOMPARE(store.shareAllFolders(), true);
    store.setLocal(status({}, false));
    QCOMPARE(store.shareAllFolders(), false);
}

// One path gives "Folder added", and any other count gives "N folders added"; the twelve-path row
// covers a two-digit count.
void FoldersFlowTest::approveRunsOneCommandPerPath_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("toast");
    QTest::addRow("one") << QStringList{QStringLiteral("/home/ada/Code")} << QStringLiteral("Folder added");
    QTest::addRow("two") << QStringList{QStringLiteral("/srv/a"), QStringLiteral("/srv/b")} << QStringLiteral("2 folders added");
    QTest::addRow("three, one with a space")
        << QStringList{QStringLiteral("/home/ada/My Notes"), QStringLiteral("/b"), QStringLiteral("/c")}
        << QStringLiteral("3 folders added");
    QStringList twelve;
    for (int i = 0; i < 12; ++i) {
        twelve << QStringLiteral("/f%1").arg(i);
    }
    QTest::addRow("twelve") << twelve << QStringLiteral("12 folders added");
}

void FoldersFlowTest::approveRunsOneCommandPerPath() {
    QFETCH(QStringList, paths);
    QFETCH(QString, toast);
    StoreFixture fixture;
    Scopes approved;
    for (const QString& path : paths) {
        // Each path's id is "id-" plus the path, and its label is the last path segment, so
        // "/home/ada/Code" becomes "Code". The answers queue up cumulatively, so the nth approve
        // returns the first n scopes.
        approved.push_back(scope(QStringLiteral("id-") + path, path.section(QLatin1Char('/'), -1)));
        fixture.agent->answer(QStringLiteral("approve"), status(approved));
    }
    TestStore& store = fixture.store();
    // A stale folders error is planted to show that a successful approval clears it.
    store.setErrors({{StoreArea::folders, ErrorCopy{QStringLiteral("old"), {}, ErrorCopy::Fix::none, {}, false}}});

    runTask(store.approveFolders(paths));

    QCOMPARE(fixture.agent->calls().size(), std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const FakeAgentControl::Call& call = fixture.agent->calls().at(std::size_t(i));
        QCOMPARE(call.command, QStringLiteral("approve"));
        QCOMPARE(call.arguments, QStringList{paths.at(i)});
        // Folder paths go as arguments only, never on standard input.
        QVERIFY(!call.input);
    }
    // The local status is the last answer, which lists every approved path.
    QCOMPARE(store.local(), std::optional(status(approved)));
    QCOMPARE(store.approvedFolders(), approved);
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, toast);
    QCOMPARE(store.toast()->symbol, QStringLiteral("folder.badge.plus"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QVERIFY(!store.error(StoreArea::folders));
    QVERIFY(store.activities().isEmpty());
}

// An empty path list returns before clearing the error, marking the area busy or announcing
// anything.
void FoldersFlowTest::approveNothingDoesNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const ErrorCopy shown{QStringLiteral("shown"), {}, ErrorCopy::Fix::none, {}, false};
    store.setErrors({{StoreArea::folders, shown}});
    const auto before = store.announcements();
    runTask(store.approveFolders({}));
    QVERIFY(fixture.agent->calls().empty());
    QCOMPARE(store.announcements(), before);
    QCOMPARE(store.error(StoreArea::folders), std::optional(shown));
    QVERIFY(!store.toast());
}

// The queued answers are success, failure, success; the third is never used, because the loop ends
// at the failure.
void FoldersFlowTest::approveStopsAtTheFirstFailure() {
    StoreFixture fixture;
    const Scopes first{scope(QStringLiteral("s1"), QStringLiteral("a"))};
    fixture.agent->answer(QStringLiteral("approve"), status(first));
    fixture.agent->fail(QStringLiteral("approve"), HostedError::agent(QStringLiteral("no such folder\n")));
    fixture.agent->answer(QStringLiteral("approve"), status({}));
    TestStore& store = fixture.store();

    runTask(store.approveFolders({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}));

    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("approve"), QStringLiteral("approve")}));
    QCOMPARE(fixture.agent->calls().at(1).arguments, QStringList{QStringLiteral("/b")});
    // The first folder stays approved and shown; nothing is announced as added.
    QCOMPARE(store.approvedFolders(), first);
    QVERIFY(!store.toast());
    QCOMPARE(store.error(StoreArea::folders),
             std::optional(copyOf(HostedError::agent(QStringLiteral("no such folder\n")))));
    // The error body is the agent's message with its trailing newline trimmed.
    QCOMPARE(store.error(StoreArea::folders)->body, std::optional(QStringLiteral("no such folder")));
    QVERIFY(store.activities().isEmpty());
}

void FoldersFlowTest::removeRevokesTheIdAndNamesTheLabel() {
    StoreFixture fixture;
    const Scope code = scope(QStringLiteral("scope-7"), QStringLiteral("Code"));
    const Scope notes = scope(QStringLiteral("scope-8"), QStringLiteral("Notes"));
    // The agent may name what is left differently: the toast names what the user picked.
    fixture.agent->answer(QStringLiteral("revoke"), status({scope(QStringLiteral("scope-8"), QStringLiteral("Renamed"))}));
    TestStore& store = fixture.store();
    store.setLocal(status({code, notes}));

    // revoke is sent the scope id "scope-7", not its label.
    runTask(store.removeFolder(code));

    QCOMPARE(fixture.agent->calls().size(), std::size_t(1));
    QCOMPARE(fixture.agent->calls().at(0).command, QStringLiteral("revoke"));
    QCOMPARE(fixture.agent->calls().at(0).arguments, QStringList{QStringLiteral("scope-7")});
    QCOMPARE(store.approvedFolders(), Scopes{scope(QStringLiteral("scope-8"), QStringLiteral("Renamed"))});
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Code removed"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("folder.badge.minus"));
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(store.activities().isEmpty());
}

void FoldersFlowTest::failuresLeaveTheStatus_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("command");
    QTest::addColumn<HostedError>("error");
    const HostedError missing = HostedError::agentMissing();
    const HostedError refused = HostedError::agent(QStringLiteral("The Veltrune service didn't respond."));
    // Each operation is paired with the agent command it runs and the error that command fails
    // with.
    QTest::addRow("remove, agent missing") << "remove" << "revoke" << missing;
    QTest::addRow("remove, command failed") << "remove" << "revoke" << refused;
    QTest::addRow("share all, agent missing") << "shareAll" << "allow-all" << missing;
    QTest::addRow("share all, command failed") << "shareAll" << "allow-all" << refused;
    QTest::addRow("approve, agent missing") << "approve" << "approve" << missing;
}

void FoldersFlowTest::failuresLeaveTheStatus() {
    QFETCH(QString, operation);
    QFETCH(QString, command);
    QFETCH(HostedError, error);
    StoreFixture fixture;
    fixture.agent->fail(command, error);
    TestStore& store = fixture.store();
    const LocalAgentStatus before = status({scope(QStringLiteral("s1"), QStringLiteral("Code"))});
    store.setLocal(before);

    // Runs the operation this row names against the agent failure scripted above.
    if (operation == QLatin1String("remove")) {
        runTask(store.removeFolder(scope(QStringLiteral("s1"), QStringLiteral("Code"))));
    } else if (operation == QLatin1String("shareAll")) {
        runTask(store.setShareAllFolders(true));
    } else {
        runTask(store.approveFolders({QStringLiteral("/x")}));
    }

    QCOMPARE(fixture.agent->commands(), QStringList{command});
    // The status set before the action is still the store's status after the failure.
    QCOMPARE(store.local(), std::optional(before));
    QCOMPARE(store.error(StoreArea::folders), std::optional(copyOf(error)));
    QVERIFY(!store.toast());
    // Agent failures are not connection failures.
    QCOMPARE(store.connection(), ConnectionState::unknown);
    QVERIFY(store.activities().isEmpty());
}

// A command is expected only when the wanted state differs from the status's browseAll. With no
// status the current state counts as off: turning off does nothing, and turning on runs allow-all.
void FoldersFlowTest::shareAll_data() {
    QTest::addColumn<bool>("hasStatus");
    QTest::addColumn<bool>("browseAll");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("command");
    QTest::addRow("on from approved only") << true << false << true << "allow-all";
    QTest::addRow("off from all") << true << true << false << "restrict";
    QTest::addRow("on while already on") << true << true << true << "";
    QTest::addRow("off while already off") << true << false << false << "";
    QTest::addRow("off without a status") << false << false << false << "";
    QTest::addRow("on without a status") << false << false << true << "allow-all";
}

void FoldersFlowTest::shareAll() {
    QFETCH(bool, hasStatus);
    QFETCH(bool, browseAll);
    QFETCH(bool, on);
    QFETCH(QString, command);
    StoreFixture fixture;
    fixture.agent->answer(QStringLiteral("allow-all"), status({}, true));
    fixture.agent->answer(QStringLiteral("restrict"), status({}, false));
    TestStore& store = fixture.store();
    if (hasStatus) {
        store.setLocal(status({}, browseAll));
    }
    const auto before = store.announcements();

    runTask(store.setShareAllFolders(on));

    // No command means no agent call and not even an announcement.
    if (command.isEmpty()) {
        QVERIFY(fixture.agent->calls().empty());
        QCOMPARE(store.announcements(), before);
        return;
    }
    QCOMPARE(fixture.agent->commands(), QStringList{command});
    QVERIFY(fixture.agent->calls().at(0).arguments.isEmpty());
    QVERIFY(!fixture.agent->calls().at(0).input);
    QCOMPARE(store.shareAllFolders(), on);
    // The switch shows the new status; no toast.
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void FoldersFlowTest::busyMarks() {
    StoreFixture fixture;
    Latch latch;
    fixture.agent->holdUntil(QStringLiteral("approve"), latch);
    fixture.agent->answer(QStringLiteral("approve"), status({scope(QStringLiteral("s1"), QStringLiteral("a"))}));
    fixture.agent->answer(QStringLiteral("allow-all"), status({scope(QStringLiteral("s0"), QStringLiteral("z"))}, true));
    TestStore& store = fixture.store();
    const ErrorCopy shown{QStringLiteral("shown"), {}, ErrorCopy::Fix::none, {}, false};
    store.setErrors({{StoreArea::folders, shown}});

    // The task begins at once and stops at the held approve call, so its busy mark and its
    // clearing of the error are already visible.
    auto first = store.approveFolders({QStringLiteral("/a")});
    QVERIFY(store.isBusy(StoreActivity::folders));
    // The action cleared the area's error as it began.
    QVERIFY(!store.error(StoreArea::folders));
    // Plants the error again to show whether the ignored actions below would clear it.
    store.setErrors({{StoreArea::folders, shown}});

    // Approving and removing share one mark: both are ignored, the error stays.
    runTask(store.approveFolders({QStringLiteral("/b")}));
    runTask(store.removeFolder(scope(QStringLiteral("s9"), QStringLiteral("x"))));
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("approve")});
    QCOMPARE(store.error(StoreArea::folders), std::optional(shown));

    // The switch has its own mark and runs meanwhile.
    runTask(store.setShareAllFolders(true));
    QCOMPARE(fixture.agent->commands(), (QStringList{QStringLiteral("approve"), QStringLiteral("allow-all")}));
    QVERIFY(store.shareAllFolders());
    QVERIFY(!store.isBusy(StoreActivity::shareAll));
    QVERIFY(store.isBusy(StoreActivity::folders));

    // Opening the latch lets the held approve return its queued status, so the first task can run
    // to its end.
    latch.open();
    runTask(std::move(first));
    // The approval's answer is the newest status.
    QCOMPARE(store.approvedFolders(), Scopes{scope(QStringLiteral("s1"), QStringLiteral("a"))});
    QCOMPARE(store.toast()->text, QStringLiteral("Folder added"));
    QVERIFY(store.activities().isEmpty());
}

// The store is discarded while the first approve is held. Once that answer arrives, the loop sees
// the store gone and does not run "/b".
void FoldersFlowTest::storeGoneWhileApproving() {
    StoreFixture fixture;
    Latch latch;
    fixture.agent->holdUntil(QStringLiteral("approve"), latch);
    fixture.agent->answer(QStringLiteral("approve"), status({}));
    auto running = fixture.store().approveFolders({QStringLiteral("/a"), QStringLiteral("/b")});
    fixture.discardStore();
    latch.open();
    runTask(std::move(running));
    // The first answer arrived after the store went: nothing more was run.
    QCOMPARE(fixture.agent->commands(), QStringList{QStringLiteral("approve")});
}

// The scripted agent receives the command and then the path as its arguments. "restrict" exits
// with status 1 and a message on standard error, while the other commands succeed with a status
// line.
void FoldersFlowTest::overTheScriptedAgent() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    const Scopes approved{scope(QStringLiteral("s1"), QStringLiteral("Code"))};
    home.answer(QStringLiteral("approve"), {0, statusLine(approved, false), {}});
    home.answer(QStringLiteral("revoke"), {0, statusLine({}, false), {}});
    home.answer(QStringLiteral("allow-all"), {0, statusLine({}, true), {}});
    home.answer(QStringLiteral("restrict"), {1, {}, QByteArray("policy forbids it\n")});
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.realAgent = home.control();
    TestStore& store = fixture.store();

    runTask(store.approveFolders({QStringLiteral("/home/ada/My Code"), QStringLiteral("/srv/data")}));
    QCOMPARE(store.toast()->text, QStringLiteral("2 folders added"));
    QCOMPARE(store.approvedFolders(), approved);

    // Only full paths go to the agent: anything else could be read as an option.
    runTask(store.approveFolders({QStringLiteral("--all")}));
    // "--all" is refused before any agent call, as the count of five calls below confirms, and is
    // reported with code agent_control_failed.
    QVERIFY(store.error(StoreArea::folders));
    QCOMPARE(store.error(StoreArea::folders)->code, std::optional(QStringLiteral("agent_control_failed")));

    runTask(store.removeFolder(approved.front()));
    QCOMPARE(store.toast()->text, QStringLiteral("Code removed"));
    QVERIFY(store.approvedFolders().empty());
    // The successful removal cleared the error left by the refused path.
    QVERIFY(!store.error(StoreArea::folders));

    runTask(store.setShareAllFolders(true));
    QVERIFY(store.shareAllFolders());
    runTask(store.setShareAllFolders(false));
    // The failed restrict leaves the status showing share-all still on, and the error body carries
    // the agent's trimmed message.
    QVERIFY(store.shareAllFolders());
    QCOMPARE(store.error(StoreArea::folders)->body, std::optional(QStringLiteral("policy forbids it")));

    const QList<ScriptedAgentHome::Call> calls = home.agentCalls();
    // Five calls: the two approves, the revoke, allow-all and restrict.
    QCOMPARE(calls.size(), 5);
    QCOMPARE(calls.at(0).arguments, (QStringList{QStringLiteral("approve"), QStringLiteral("/home/ada/My Code")}));
    QCOMPARE(calls.at(1).arguments, (QStringList{QStringLiteral("approve"), QStringLiteral("/srv/data")}));
    QCOMPARE(calls.at(2).arguments, (QStringList{QStringLiteral("revoke"), QStringLiteral("s1")}));
    QCOMPARE(calls.at(3).arguments, QStringList{QStringLiteral("allow-all")});
    QCOMPARE(calls.at(4).arguments, QStringList{QStringLiteral("restrict")});
    for (const ScriptedAgentHome::Call& call : calls) {
        QVERIFY(call.input.isEmpty());
    }
    // Nothing went to the hosted service.
    QVERIFY(server.received().empty());
}

QTEST_GUILESS_MAIN(FoldersFlowTest)
#include "tst_FoldersFlow.moc"
