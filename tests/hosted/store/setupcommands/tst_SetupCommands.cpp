/*
 * Tests the store's setup-command features against a scripted transport and once over a loopback
 * HTTP server: loading the enrollment-token list, creating (minting) a command, revoking one,
 * dismissing the minted command, and the derived state and waiting count. Create and revoke end
 * with a GET of the token list, so tests queue the action's answer and then a list answer, and
 * isListRead recognizes that closing read. The store keeps the list, the last minted command, an
 * error for the setupCommand area, activity marks, announcements and a toast. Tests seed these
 * with setters and check which ones each outcome keeps, replaces or clears.
 */
#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/TransportError.h"
#include "hosted/json/JSONValue.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// One path serves the list read (GET) and creation (POST); revocation appends the percent-encoded
// id.
const QString tokensPath = QStringLiteral("/v1/machine-enrollments/tokens");

// The default revision r-list is what revokeSendsTheRevision expects when the id is in the list.
// Scope, creation and expiry are fixed because no test varies them.
SetupCommandSummary summary(const QString& id, const QString& state, const QString& revision = QStringLiteral("r-list")) {
    SetupCommandSummary command;
    command.id = id;
    command.revision = revision;
    command.state = state;
    command.scope = {QStringLiteral("build-server"), QStringLiteral("linux")};
    command.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
    command.expiresAt = QStringLiteral("2025-01-01T00:10:00Z");
    return command;
}

// Serializes summaries in the list-answer shape; platform and redeemedMachineId become null when
// unset.
QByteArray listAnswer(const std::vector<SetupCommandSummary>& tokens) {
    JSONValue::Array items;
    for (const SetupCommandSummary& command : tokens) {
        items.push_back(JSONValue::object({
            {QStringLiteral("id"), command.id},
            {QStringLiteral("revision"), command.revision},
            {QStringLiteral("state"), command.state},
            {QStringLiteral("scope"), JSONValue::object({{QStringLiteral("machineName"), command.scope.machineName},
                                                         {QStringLiteral("platform"), JSONValue::optional(command.scope.platform)}})},
            {QStringLiteral("createdAt"), command.createdAt},
            {QStringLiteral("expiresAt"), command.expiresAt},
            {QStringLiteral("redeemedMachineId"), JSONValue::optional(command.redeemedMachineId)},
        }));
    }
    // The list revision is always L1 whatever tokens are passed.
    return JSONValue::object({{QStringLiteral("revision"), "L1"}, {QStringLiteral("tokens"), JSONValue(items)}}).data();
}

// The defaults tok-1 and r-minted let tests tell the minted command's revision apart from a listed
// one (r-list).
MintedSetupCommand minted(const QString& id = QStringLiteral("tok-1"), const QString& revision = QStringLiteral("r-minted")) {
    // The command text is compared only as a whole string.
    return MintedSetupCommand{id, QStringLiteral("curl -fsSL https://veltrune.test/s/abc | sh"),
                              QStringLiteral("2025-01-01T00:10:00Z"), revision};
}

// Gives a complete minted answer; failedCreationKeepsTheMintedCommand instead uses a body with
// only an id to make decoding fail.
QByteArray mintedAnswer(const MintedSetupCommand& command) {
    return JSONValue::object({{QStringLiteral("id"), command.id},
                              {QStringLiteral("command"), command.command},
                              {QStringLiteral("expiresAt"), command.expiresAt},
                              {QStringLiteral("revision"), command.revision}})
        .data();
}

QByteArray problemBody(int status, const char* code) {
    return JSONValue::object({{QStringLiteral("status"), status}, {QStringLiteral("code"), code}}).data();
}

// Expected errors go through the same HostedAPI::problem and HostedError::copy path that the
// store's copies are compared with.
ErrorCopy copyOf(const QByteArray& body, int status) {
    return HostedError::problem(HostedAPI::problem(body, status)).copy(QStringLiteral("this Mac"));
}

// Only a title is set, so an error seeded with this is easy to tell apart from a freshly derived
// failure copy.
ErrorCopy shown(const QString& title) {
    return ErrorCopy{title, std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};
}

bool isFreshKey(const QByteArray& key) {
    static const QRegularExpression lowerUuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return lowerUuid.match(QString::fromLatin1(key)).hasMatch();
}

// Reads carry no body and no Idempotency-Key, unlike create and revoke, so this distinguishes the
// closing reload from an action.
bool isListRead(const URLRequest& request) {
    return request.method == QStringLiteral("GET") && request.url.path() == tokensPath && !request.body &&
           !request.headers.value("Idempotency-Key");
}

// Builds the expected create body. Absent platform and supervisor are sent as null, and ttl is the
// lifetime in seconds after clamping.
QByteArray createBody(const QString& name, const std::optional<QString>& platform,
                      const std::optional<QString>& supervisor, int ttl) {
    return JSONValue::object({{QStringLiteral("machineName"), name},
                              {QStringLiteral("platform"), JSONValue::optional(platform)},
                              {QStringLiteral("supervisor"), JSONValue::optional(supervisor)},
                              {QStringLiteral("ttlSeconds"), ttl}})
        .data();
}

} // namespace

class SetupCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadWhileSignedOutSendsNothing();
    void loadReplacesTheListAndClearsTheError();
    void loadFailures_data();
    void loadFailures();
    void blankNameDoesNothingAtAll_data();
    void blankNameDoesNothingAtAll();
    void lifetimeIsClamped_data();
    void lifetimeIsClamped();
    void nameIsTrimmedThenCut();
    void creatingWhileACreationRunsOnlyReloads();
    void failedCreationKeepsTheMintedCommand_data();
    void failedCreationKeepsTheMintedCommand();
    void mintedCommandStateFollowsTheList();
    void waitingCountsPendingCommands();
    void revokingAnUnknownIdDoesNothing();
    void revokeSendsTheRevision_data();
    void revokeSendsTheRevision();
    void failedRevocationKeepsTheMintedCommand();
    void revokingWhileTheSameRevocationRunsOnlyReloads();
    void dismissForgetsTheMintedCommandOnly();
    void overRealHTTP();
};

// Without sign-in a load sends nothing and leaves both the list and the earlier error as they
// were.
void SetupCommandsTest::loadWhileSignedOutSendsNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setSetupCommands({summary(QStringLiteral("a"), QStringLiteral("pending"))});
    store.setErrors({{StoreArea::setupCommand, shown(QStringLiteral("earlier"))}});
    runTask(store.loadSetupCommands());
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.setupCommands().size(), std::size_t(1));
    QCOMPARE(store.error(StoreArea::setupCommand), std::optional(shown(QStringLiteral("earlier"))));
}

// A successful load replaces the whole list, dropping "old", and clears any earlier error.
void SetupCommandsTest::loadReplacesTheListAndClearsTheError() {
    StoreFixture fixture;
    fixture.signIn();
    const std::vector<SetupCommandSummary> listed{summary(QStringLiteral("a"), QStringLiteral("pending")),
                                                  summary(QStringLiteral("b"), QStringLiteral("redeemed"))};
    fixture.transport().reply(200, listAnswer(listed));
    TestStore& store = fixture.store();
    store.setSetupCommands({summary(QStringLiteral("old"), QStringLiteral("pending"))});
    store.setErrors({{StoreArea::setupCommand, shown(QStringLiteral("earlier"))}});
    runTask(store.loadSetupCommands());

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QVERIFY(isListRead(request));
    QCOMPARE(request.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    QCOMPARE(request.timeoutInterval, 20.0);
    QCOMPARE(store.setupCommands(), listed);
    QVERIFY(!store.error(StoreArea::setupCommand));
    // A load is no action.
    QVERIFY(store.activities().isEmpty());
}

// listShown seeds a list and errorShown seeds an earlier error before the load. Status 0 scripts a
// transport failure, and status 200 with this body is a reply the store cannot decode, expected as
// invalidResponse.
void SetupCommandsTest::loadFailures_data() {
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<bool>("errorShown");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray broken = problemBody(500, "server_error");
    QTest::addRow("first load, server error") << false << false << 500 << broken;
    QTest::addRow("first load, undecodable") << false << false << 200 << QByteArray("{\"tokens\":[]}");
    QTest::addRow("first load, offline") << false << false << 0 << QByteArray();
    QTest::addRow("first load over an error") << false << true << 500 << broken;
    QTest::addRow("reload, server error") << true << false << 500 << broken;
    QTest::addRow("reload over an error") << true << true << 500 << broken;
    QTest::addRow("reload, offline") << true << false << 0 << QByteArray();
}

void SetupCommandsTest::loadFailures() {
    QFETCH(bool, listShown);
    QFETCH(bool, errorShown);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    StoreFixture fixture;
    fixture.signIn();
    if (status == 0) {
        fixture.transport().fail(TransportError(QNetworkReply::TemporaryNetworkFailureError, QStringLiteral("offline")));
    } else {
        fixture.transport().reply(status, body);
    }
    TestStore& store = fixture.store();
    std::vector<SetupCommandSummary> before;
    if (listShown) {
        before.push_back(summary(QStringLiteral("a"), QStringLiteral("pending")));
        store.setSetupCommands(before);
    }
    if (errorShown) {
        store.setErrors({{StoreArea::setupCommand, shown(QStringLiteral("earlier"))}});
    }
    runTask(store.loadSetupCommands());

    // A failed load never touches the list already shown.
    QCOMPARE(store.setupCommands(), before);
    const ErrorCopy failure = status == 0   ? HostedError::offline().copy(QStringLiteral("this Mac"))
                              : status == 200 ? HostedError::invalidResponse().copy(QStringLiteral("this Mac"))
                                              : copyOf(body, status);
    // With no list yet, the failure always shows. With a list and an earlier error, the earlier
    // error stays. With a list and no error, a server failure shows but an offline one stays
    // quiet, so "reload, offline" expects no error.
    std::optional<ErrorCopy> expected;
    if (!listShown) {
        expected = failure;  // loud
    } else if (errorShown) {
        expected = shown(QStringLiteral("earlier"));
    } else if (status != 0) {
        expected = failure;  // quiet, but nothing was shown yet
    }
    QCOMPARE(store.error(StoreArea::setupCommand), expected);
    if (status == 0) {
        QCOMPARE(store.connection(), ConnectionState::offline);
    }
}

// Each name is empty or whitespace only, so it is blank once trimmed.
void SetupCommandsTest::blankNameDoesNothingAtAll_data() {
    QTest::addColumn<QString>("name");
    QTest::addRow("empty") << QString();
    QTest::addRow("spaces") << QStringLiteral("     ");
    QTest::addRow("spaces and newlines") << QStringLiteral(" \n\t \r\n ");
}

// A blank name ends the call before anything else: no request (not even a reload), no
// announcement, and the earlier error stays.
void SetupCommandsTest::blankNameDoesNothingAtAll() {
    QFETCH(QString, name);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setErrors({{StoreArea::setupCommand, shown(QStringLiteral("earlier"))}});
    const auto announced = store.announcements();
    runTask(store.createSetupCommand(name, QStringLiteral("linux"), std::nullopt, 10));
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.announcements(), announced);
    QCOMPARE(store.error(StoreArea::setupCommand), std::optional(shown(QStringLiteral("earlier"))));
}

// Minutes are clamped to 5 through 15 and multiplied by 60. For example, -7 and 0 become 5 (300
// s), 10 stays 600 s, and 60 becomes 15 (900 s). The toast shows the clamped minutes followed by
// ":00".
void SetupCommandsTest::lifetimeIsClamped_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<QString>("toast");
    QTest::addRow("0") << 0 << 300 << QStringLiteral("Setup command ready — expires in 5:00");
    QTest::addRow("-7") << -7 << 300 << QStringLiteral("Setup command ready — expires in 5:00");
    QTest::addRow("5") << 5 << 300 << QStringLiteral("Setup command ready — expires in 5:00");
    QTest::addRow("10") << 10 << 600 << QStringLiteral("Setup command ready — expires in 10:00");
    QTest::addRow("15") << 15 << 900 << QStringLiteral("Setup command ready — expires in 15:00");
    QTest::addRow("60") << 60 << 900 << QStringLiteral("Setup command ready — expires in 15:00");
}

void SetupCommandsTest::lifetimeIsClamped() {
    QFETCH(int, minutes);
    QFETCH(int, ttl);
    QFETCH(QString, toast);
    StoreFixture fixture;
    fixture.signIn();
    // The create answer is queued first, then an empty list for the closing reload.
    fixture.transport().reply(201, mintedAnswer(minted()));
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    // This earlier error must be cleared by a successful creation.
    store.setErrors({{StoreArea::setupCommand, shown(QStringLiteral("earlier"))}});
    runTask(store.createSetupCommand(QStringLiteral("build-server"), QStringLiteral("linux"), QStringLiteral("systemd"),
                                     minutes));

    const auto& requests = fixture.transport().requests();
    QCOMPARE(requests.size(), std::size_t(2));
    const URLRequest& create = requests.at(0);
    QCOMPARE(create.method, QStringLiteral("POST"));
    QCOMPARE(create.url.path(), tokensPath);
    QCOMPARE(create.body, std::optional(createBody(QStringLiteral("build-server"), QStringLiteral("linux"),
                                                   QStringLiteral("systemd"), ttl)));
    QCOMPARE(create.headers.value("Authorization"), std::optional(QByteArray("Bearer access-token")));
    // value_or turns a missing key into an empty array, which isFreshKey rejects.
    QVERIFY(isFreshKey(create.headers.value("Idempotency-Key").value_or(QByteArray())));
    QVERIFY(!create.headers.value("x-step-up-receipt"));
    QCOMPARE(create.timeoutInterval, 20.0);
    QVERIFY(isListRead(requests.at(1)));

    // The minted command is kept even though the reloaded list is empty.
    QCOMPARE(store.mintedCommand(), std::optional(minted()));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, toast);
    QCOMPARE(store.toast()->symbol, QStringLiteral("server.rack"));
    QCOMPARE(store.toast()->role, VTRole::success);
    QVERIFY(!store.error(StoreArea::setupCommand));
    QVERIFY(store.activities().isEmpty());
}

// The name is trimmed of surrounding spaces and newlines, then cut to 240 UTF-16 code units. Here
// 200 pairs make 400 units, so the first 240 are 120 whole pairs. A lifetime of 5 gives 300 s.
void SetupCommandsTest::nameIsTrimmedThenCut() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(201, mintedAnswer(minted()));
    fixture.transport().reply(200, listAnswer({}));
    // 200 characters of two code units each ("e" and a combining acute accent), between spaces.
    QString characters;
    for (int i = 0; i < 200; ++i) {
        characters += QStringLiteral("e\u0301");
    }
    runTask(fixture.store().createSetupCommand(QStringLiteral("  \n") + characters + QStringLiteral(" \n"), std::nullopt,
                                               std::nullopt, 5));
    QCOMPARE(fixture.transport().requests().at(0).body,
             std::optional(createBody(characters.left(240), std::nullopt, std::nullopt, 300)));
}

// A running setupCommand mark turns creation into a reload only, with no toast and no minted
// command.
void SetupCommandsTest::creatingWhileACreationRunsOnlyReloads() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    store.setActivities({StoreActivity::setupCommand});
    runTask(store.createSetupCommand(QStringLiteral("build-server"), std::nullopt, std::nullopt, 10));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(isListRead(fixture.transport().requests().front()));
    QVERIFY(!store.toast());
    QVERIFY(!store.mintedCommand());
}

// A 500 problem, or a 201 whose body lacks the command, expiry and revision, so decoding fails.
void SetupCommandsTest::failedCreationKeepsTheMintedCommand_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("server error") << 500 << problemBody(500, "server_error");
    QTest::addRow("undecodable minted command") << 201 << QByteArray("{\"id\":\"tok-2\"}");
}

void SetupCommandsTest::failedCreationKeepsTheMintedCommand() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(status, body);
    // The reload succeeds and lists tok-1, which shows that the list is still replaced after the
    // failed creation.
    fixture.transport().reply(200, listAnswer({summary(QStringLiteral("tok-1"), QStringLiteral("pending"))}));
    TestStore& store = fixture.store();
    store.setMintedCommand(minted());
    runTask(store.createSetupCommand(QStringLiteral("second"), std::nullopt, std::nullopt, 10));

    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QVERIFY(isListRead(fixture.transport().requests().at(1)));
    QCOMPARE(store.setupCommands().size(), std::size_t(1));
    // The command minted earlier survives the failed creation unchanged.
    QCOMPARE(store.mintedCommand(), std::optional(minted()));
    QVERIFY(!store.toast());
    // The successful reload does not take the creation's error away.
    const ErrorCopy expected =
        status == 201 ? HostedError::invalidResponse().copy(QStringLiteral("this Mac")) : copyOf(body, status);
    QCOMPARE(store.error(StoreArea::setupCommand), std::optional(expected));
}

// The state is empty with no minted command, "pending" while the minted id is not listed, and
// otherwise the state of the first list entry with that id. It becomes empty again after
// dismissal.
void SetupCommandsTest::mintedCommandStateFollowsTheList() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    QCOMPARE(store.mintedCommandState(), std::optional<QString>());

    fixture.transport().reply(201, mintedAnswer(minted()));
    fixture.transport().reply(200, listAnswer({summary(QStringLiteral("other"), QStringLiteral("redeemed"))}));
    runTask(store.createSetupCommand(QStringLiteral("build-server"), std::nullopt, std::nullopt, 10));
    // Not listed yet.
    QCOMPARE(store.mintedCommandState(), std::optional(QStringLiteral("pending")));

    fixture.transport().reply(200, listAnswer({summary(QStringLiteral("tok-1"), QStringLiteral("pending"))}));
    runTask(store.loadSetupCommands());
    QCOMPARE(store.mintedCommandState(), std::optional(QStringLiteral("pending")));

    // The first entry with the id decides.
    fixture.transport().reply(200, listAnswer({summary(QStringLiteral("other"), QStringLiteral("pending")),
                                               summary(QStringLiteral("tok-1"), QStringLiteral("redeemed")),
                                               summary(QStringLiteral("tok-1"), QStringLiteral("pending"))}));
    runTask(store.loadSetupCommands());
    // The first tok-1 entry says "redeemed", so the later "pending" duplicate is ignored.
    QCOMPARE(store.mintedCommandState(), std::optional(QStringLiteral("redeemed")));

    store.dismissMintedCommand();
    QCOMPARE(store.mintedCommandState(), std::optional<QString>());
}

// Only states exactly equal to "pending" count, so the case-different "Pending" does not. Here
// that is a and d, giving 2. No sign-in is needed because nothing is sent.
void SetupCommandsTest::waitingCountsPendingCommands() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QCOMPARE(store.waitingSetupCommands(), 0);
    store.setSetupCommands({summary(QStringLiteral("a"), QStringLiteral("pending")),
                            summary(QStringLiteral("b"), QStringLiteral("redeemed")),
                            summary(QStringLiteral("c"), QStringLiteral("expired")),
                            summary(QStringLiteral("d"), QStringLiteral("pending")),
                            summary(QStringLiteral("e"), QStringLiteral("Pending"))});
    QCOMPARE(store.waitingSetupCommands(), 2);
}

// An id found neither in the list nor as the minted command sends nothing and announces nothing.
void SetupCommandsTest::revokingAnUnknownIdDoesNothing() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setSetupCommands({summary(QStringLiteral("a"), QStringLiteral("pending"))});
    store.setMintedCommand(minted());
    const auto announced = store.announcements();
    runTask(store.revokeSetupCommand(QStringLiteral("unknown")));
    QVERIFY(fixture.transport().requests().empty());
    QCOMPARE(store.announcements(), announced);
}

// When the id is both listed and minted, the list's revision wins; the minted revision is used
// only when the id is not listed.
void SetupCommandsTest::revokeSendsTheRevision_data() {
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("isMinted");
    QTest::addColumn<QString>("revision");
    QTest::addRow("listed and minted: the list's revision") << true << true << QStringLiteral("r-list");
    QTest::addRow("listed only") << true << false << QStringLiteral("r-list");
    QTest::addRow("minted only") << false << true << QStringLiteral("r-minted");
}

void SetupCommandsTest::revokeSendsTheRevision() {
    QFETCH(bool, listed);
    QFETCH(bool, isMinted);
    QFETCH(QString, revision);
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(204);
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    // The slash must reach the server percent-encoded as %2F within the single id segment.
    const QString id = QStringLiteral("tok/1");
    if (listed) {
        // Entry "a" comes first with a different revision (r-a), proving that the revision is
        // taken from the entry whose id matches rather than from the first entry.
        store.setSetupCommands({summary(QStringLiteral("a"), QStringLiteral("pending"), QStringLiteral("r-a")),
                                summary(id, QStringLiteral("pending"))});
    }
    // Another command minted later stays when this one goes.
    store.setMintedCommand(isMinted ? minted(id) : minted(QStringLiteral("tok-2")));
    runTask(store.revokeSetupCommand(id));

    const auto& requests = fixture.transport().requests();
    QCOMPARE(requests.size(), std::size_t(2));
    const URLRequest& revoke = requests.at(0);
    QCOMPARE(revoke.method, QStringLiteral("DELETE"));
    QCOMPARE(revoke.url.path(QUrl::FullyEncoded), QStringLiteral("/v1/machine-enrollments/tokens/tok%2F1"));
    // Unlike the device-session DELETE, this one carries a JSON body with expectedRevision.
    QCOMPARE(revoke.body,
             std::optional(JSONValue::object({{QStringLiteral("expectedRevision"), revision}}).data()));
    QVERIFY(isFreshKey(revoke.headers.value("Idempotency-Key").value_or(QByteArray())));
    QCOMPARE(revoke.timeoutInterval, 20.0);
    QVERIFY(isListRead(requests.at(1)));

    // The minted command is cleared only when its id is the one revoked.
    QCOMPARE(store.mintedCommand(), isMinted ? std::nullopt : std::optional(minted(QStringLiteral("tok-2"))));
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Setup command revoked"));
    QCOMPARE(store.toast()->symbol, QStringLiteral("xmark.circle"));
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(store.activities().isEmpty());
}

// A failed revocation keeps the minted command and shows no toast. The problem error stays under
// setupCommand after the successful reload.
void SetupCommandsTest::failedRevocationKeepsTheMintedCommand() {
    StoreFixture fixture;
    fixture.signIn();
    const QByteArray broken = problemBody(500, "server_error");
    fixture.transport().reply(500, broken);
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    store.setMintedCommand(minted());
    runTask(store.revokeSetupCommand(QStringLiteral("tok-1")));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    QCOMPARE(store.mintedCommand(), std::optional(minted()));
    QVERIFY(!store.toast());
    QCOMPARE(store.error(StoreArea::setupCommand), std::optional(copyOf(broken, 500)));
}

// A revokeSetupCommand mark for the same id turns the call into a reload only, and the minted
// command stays.
void SetupCommandsTest::revokingWhileTheSameRevocationRunsOnlyReloads() {
    StoreFixture fixture;
    fixture.signIn();
    fixture.transport().reply(200, listAnswer({}));
    TestStore& store = fixture.store();
    store.setMintedCommand(minted());
    store.setActivities({StoreActivity(StoreActivity::revokeSetupCommand, QStringLiteral("tok-1"))});
    runTask(store.revokeSetupCommand(QStringLiteral("tok-1")));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(isListRead(fixture.transport().requests().front()));
    QCOMPARE(store.mintedCommand(), std::optional(minted()));
    QVERIFY(!store.toast());
}

// Dismissing is local only: it sends no request and leaves the list intact.
void SetupCommandsTest::dismissForgetsTheMintedCommandOnly() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setMintedCommand(minted());
    store.setSetupCommands({summary(QStringLiteral("tok-1"), QStringLiteral("pending"))});
    store.dismissMintedCommand();
    QVERIFY(!store.mintedCommand());
    QCOMPARE(store.setupCommands().size(), std::size_t(1));
    QVERIFY(fixture.transport().requests().empty());
}

// answerOnce serves only the first POST to the tokens path, and later GETs on that path get the
// list answer. The name " build-server " is trimmed, and 12 minutes lies inside the clamp, giving
// 720 s.
void SetupCommandsTest::overRealHTTP() {
    LoopbackHTTPServer server;
    StoreFixture fixture(server);
    fixture.signIn();
    TestStore& store = fixture.store();
    const QByteArray path = tokensPath.toUtf8();
    const QList<QPair<QByteArray, QByteArray>> jsonType{{"Content-Type", "application/json"}};
    server.answerOnce(path, 201, mintedAnswer(minted()), jsonType);
    server.answer(path, 200, listAnswer({summary(QStringLiteral("tok-1"), QStringLiteral("pending"))}), jsonType);
    server.answer(path + "/tok-1", 204, QByteArray());

    runTask(store.createSetupCommand(QStringLiteral(" build-server "), QStringLiteral("linux"), std::nullopt, 12));
    QCOMPARE(store.mintedCommand(), std::optional(minted()));
    QCOMPARE(store.mintedCommandState(), std::optional(QStringLiteral("pending")));
    // The reloaded list has one pending entry, tok-1, which is also the minted command.
    QCOMPARE(store.waitingSetupCommands(), 1);
    QCOMPARE(store.toast()->text, QStringLiteral("Setup command ready — expires in 12:00"));
    runTask(store.revokeSetupCommand(QStringLiteral("tok-1")));
    QVERIFY(!store.mintedCommand());
    QCOMPARE(store.toast()->text, QStringLiteral("Setup command revoked"));
    QVERIFY(store.errors().isEmpty());

    // The order is POST create, GET reload, DELETE revoke and GET reload.
    const auto& received = server.received();
    QCOMPARE(received.size(), std::size_t(4));
    QCOMPARE(received[0].method, QByteArray("POST"));
    QCOMPARE(received[0].target, path);
    QCOMPARE(received[0].body, createBody(QStringLiteral("build-server"), QStringLiteral("linux"), std::nullopt, 720));
    QCOMPARE(received[0].header("Authorization"), QByteArray("Bearer access-token"));
    QVERIFY(isFreshKey(received[0].header("Idempotency-Key")));
    QCOMPARE(received[1].method, QByteArray("GET"));
    QVERIFY(received[1].body.isEmpty());
    QVERIFY(received[1].header("Idempotency-Key").isEmpty());
    QCOMPARE(received[2].method, QByteArray("DELETE"));
    QCOMPARE(received[2].target, path + "/tok-1");
    // tok-1 was listed by the reload, so the list's revision r-list is sent instead of r-minted.
    QCOMPARE(received[2].body, QByteArray("{\"expectedRevision\":\"r-list\"}"));
    QVERIFY(isFreshKey(received[2].header("Idempotency-Key")));
    QCOMPARE(received[3].method, QByteArray("GET"));
}

QTEST_GUILESS_MAIN(SetupCommandsTest)
#include "tst_SetupCommands.moc"
