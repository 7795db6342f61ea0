/*
 * Tests how the store signs a user in to a provider installation. It covers how a route is chosen
 * (remote reauth, a terminal command or install instructions) from the provider id and the machine
 * ops view, how terminal scripts derive their file name and shown name from a label, and what each
 * route does to the fake terminal, transport, URL opener, toasts, errors and busy marks. Each test
 * builds a fresh StoreFixture, optionally signs in and seeds the view with setOps, and queues
 * transport replies in the order they will be consumed. It then runs the store task with runTask
 * and checks what was recorded. Remote sign-in and cancel both carry the revision of the view held
 * before the call and swap that installation's entry in place, following the same rules that
 * replaceAuth is held to at the end.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/ProviderSignInScript.h"
#include "hosted/store/SignInRoute.h"
#include "tests/hosted/store/providers/ProviderAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::providers;

namespace {

// The closing line that every generated sign-in script must carry. It is shared by the name table
// and the terminal route test so that both compare against the same text.
const QString closing = QStringLiteral("You can close this window. Veltrune notices the sign-in within a minute.");

// Builds the copy the store is expected to record for a hosted problem with this status and code,
// worded for "this Mac", so it can be compared directly with store.error(StoreArea::providers).
ErrorCopy copyOf(int status, const QString& code) {
    return HostedError::problem(HostedProblem::withCode(status, code)).copy(QStringLiteral("this Mac"));
}

// True only when the header is present and is a 36-character hyphenated UUID in lower-case hex. A
// missing header, upper-case hex or missing hyphens all fail. The pattern is static, so it is
// compiled once for every call.
bool lowerCaseUUID(const std::optional<QByteArray>& key) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return key && pattern.match(QString::fromLatin1(*key)).hasMatch();
}

} // namespace

// Registers these types with the meta-type system so they can be used as QTest data columns and
// read back with QFETCH.
Q_DECLARE_METATYPE(SignInRoute)
Q_DECLARE_METATYPE(std::optional<ProviderAuthChallenge>)
Q_DECLARE_METATYPE(std::optional<QUrl>)

class ProviderSignInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each slot ending in _data fills a table, and QTest then runs the slot of the same name
    // without that suffix once per row.
    void route_data();
    void route();
    void scriptNames_data();
    void scriptNames();
    void terminalRoute();
    void terminalRouteKeepsTheLabelInTheToast();
    void terminalRefused();
    void instructionsRouteOpensInstallHelp();
    void remoteSignIn_data();
    void remoteSignIn();
    void remoteSignInFails();
    void secondTapForTheSameProviderIsAbsorbed();
    void cancel();
    void cancelWithoutViewSendsNothing();
    void openSignInPage();
    void replaceAuth();
};

// The rows trace the route choice. A view that supports reauth gives the remote route whether or
// not a command is known. Without reauth, a known provider id gives the terminal route with its
// command, whether or not a view exists. An unknown id gives instructions, carrying the view's
// detail text when there is a view and nothing when there is none.
void ProviderSignInTest::route_data() {
    QTest::addColumn<QString>("providerId");
    QTest::addColumn<bool>("hasView");
    QTest::addColumn<bool>("reauthSupported");
    QTest::addColumn<SignInRoute>("expected");
    const QString known = QStringLiteral("claude");
    const QString unknown = QStringLiteral("aider");
    QTest::addRow("remote wins over a known command") << known << true << true << SignInRoute::remote();
    QTest::addRow("known command, no remote sign-in")
        << known << true << false << SignInRoute::terminal(QStringLiteral("claude setup-token"));
    QTest::addRow("known command, no view") << known << false << false
                                            << SignInRoute::terminal(QStringLiteral("claude setup-token"));
    QTest::addRow("nothing known, no view") << unknown << false << false << SignInRoute::instructions(std::nullopt);
    QTest::addRow("nothing known, the view's detail")
        << unknown << true << false << SignInRoute::instructions(QStringLiteral("Run aider --login"));
    QTest::addRow("remote without a command") << unknown << true << true << SignInRoute::remote();
}

void ProviderSignInTest::route() {
    QFETCH(QString, providerId);
    QFETCH(bool, hasView);
    QFETCH(bool, reauthSupported);
    QFETCH(SignInRoute, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const ProviderInstallation provider =
        installation(QStringLiteral("p1"), QStringLiteral("Tool"), QStringLiteral("auth_required"), providerId);
    // With a view, the ops hold one expired entry for p1 with no challenge, the row's reauth flag
    // and a detail text that only the instructions route surfaces. Without one, the provider list
    // is empty.
    store.setOps(ops(hasView ? std::vector{auth(QStringLiteral("p1"), QStringLiteral("expired"), std::nullopt,
                                                reauthSupported, QStringLiteral("Tool"),
                                                QStringLiteral("Run aider --login"))}
                             : std::vector<ProviderAuthView>{}));
    QCOMPARE(store.signInRoute(provider), expected);
}

// The rows give the expected results. The file name keeps only letters and digits, lower-cased,
// between "sign-in-" and ".command", and falls back to "provider" when nothing is left. The shown
// name drops quotes, $, brackets, parentheses and control characters but keeps spaces, dots and
// dashes, so "!?* /" shows as a single space. Letters of any script survive in both.
void ProviderSignInTest::scriptNames_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("shown");
    // Eighty letters is more than the shown name allows: it is cut to its first 60, while the file
    // name keeps all 80, lower-cased.
    const QString eighty(80, QLatin1Char('A'));
    QTest::addRow("plain") << QStringLiteral("Claude Code") << QStringLiteral("sign-in-claudecode.command")
                           << QStringLiteral("Claude Code");
    QTest::addRow("punctuation only") << QStringLiteral("!?* /") << QStringLiteral("sign-in-provider.command")
                                      << QStringLiteral(" ");
    QTest::addRow("quotes go") << QStringLiteral("Ada's \"Tool\" $(x)") << QStringLiteral("sign-in-adastoolx.command")
                               << QStringLiteral("Adas Tool x");
    QTest::addRow("dots and dashes kept in the name") << QStringLiteral("v1.2-beta") << QStringLiteral("sign-in-v12beta.command")
                                                      << QStringLiteral("v1.2-beta");
    QTest::addRow("accented letters stay") << QStringLiteral("Café Ünï") << QStringLiteral("sign-in-caféünï.command")
                                           << QStringLiteral("Café Ünï");
    QTest::addRow("80 letters") << eighty << QStringLiteral("sign-in-") + eighty.toLower() + QStringLiteral(".command")
                                << eighty.left(60);
    QTest::addRow("line breaks and controls go") << QStringLiteral("A\nB\tC\x1b[2J") << QStringLiteral("sign-in-abc2j.command")
                                                 << QStringLiteral("ABC2J");
    QTest::addRow("letters of other scripts") << QStringLiteral("工具 ٣") << QStringLiteral("sign-in-工具٣.command")
                                              << QStringLiteral("工具 ٣");
}

void ProviderSignInTest::scriptNames() {
    QFETCH(QString, label);
    QFETCH(QString, fileName);
    QFETCH(QString, shown);
    // The command text is split into words, so "codex login" becomes two arguments whatever the
    // label is.
    const TerminalScript script = ProviderSignInScript::script(QStringLiteral("codex login"), label);
    QCOMPARE(script.fileName, fileName);
    QCOMPARE(ProviderSignInScript::shownName(label), shown);
    // The title and intro embed the cleaned shown name, never the raw label. The intro ends with
    // U+2026, the one-character ellipsis.
    QCOMPARE(script.title, QStringLiteral("Veltrune: sign in to ") + shown + QStringLiteral(" on this Mac."));
    QCOMPARE(script.intro, QStringLiteral("Signing in to ") + shown + QChar(0x2026));
    QCOMPARE(script.command, (QStringList{QStringLiteral("codex"), QStringLiteral("login")}));
    QCOMPARE(script.closing, closing);
}

// A known provider id with no ops view set takes the terminal route. Exactly one script is
// launched and an info toast with the terminal symbol appears. No request is sent, no URL is
// opened and no busy mark is left behind.
void ProviderSignInTest::terminalRoute() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const ProviderInstallation provider = installation(QStringLiteral("p1"), QStringLiteral("Claude Code"),
                                                       QStringLiteral("auth_required"), QStringLiteral("claude"));
    runTask(store.signIn(provider));
    const TerminalScript expected{QStringLiteral("sign-in-claudecode.command"),
                                  QStringLiteral("Veltrune: sign in to Claude Code on this Mac."),
                                  QStringLiteral("Signing in to Claude Code…"),
                                  {QStringLiteral("claude"), QStringLiteral("setup-token")},
                                  closing};
    QCOMPARE(fixture.terminal->launches(), std::vector{expected});
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Finish signing in to Claude Code in Terminal."));
    QCOMPARE(store.toast()->symbol, QStringLiteral("terminal"));
    QCOMPARE(store.toast()->role, VTRole::info);
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(fixture.opener.opened().empty());
    QVERIFY(store.activities().isEmpty());

    // Again: the script is written again and a new toast shown.
    const QUuid first = store.toast()->id;
    runTask(store.signIn(provider));
    QCOMPARE(fixture.terminal->launches(), (std::vector{expected, expected}));
    // A fresh toast id means the repeat is not merged into the earlier sign-in; the terminal route
    // runs in full each time it is called.
    QVERIFY(store.toast()->id != first);
}

void ProviderSignInTest::terminalRouteKeepsTheLabelInTheToast() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // openTerminal can be called directly. The script intro uses the cleaned name ("Adas Codex"),
    // while the toast quotes the raw label, apostrophe and quotes included.
    store.openTerminal(QStringLiteral("codex login"), QStringLiteral("Ada's \"Codex\""));
    QCOMPARE(fixture.terminal->launches().size(), std::size_t(1));
    QCOMPARE(fixture.terminal->launches().front().intro, QStringLiteral("Signing in to Adas Codex…"));
    QCOMPARE(store.toast()->text, QStringLiteral("Finish signing in to Ada's \"Codex\" in Terminal."));
}

void ProviderSignInTest::terminalRefused() {
    StoreFixture fixture;
    // Setting a refusal reason makes the fake terminal reject launches. The reason text does not
    // appear in the copy checked below.
    fixture.terminal->refusal = QStringLiteral("no terminal emulator");
    TestStore& store = fixture.store();
    // This installation has no explicit provider id. The expected error copy shows it still takes
    // the terminal route, with the command it names.
    runTask(store.signIn(installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("auth_required"))));
    // The launch attempt is still recorded once even though it was refused.
    QCOMPARE(fixture.terminal->launches().size(), std::size_t(1));
    QVERIFY(!store.toast());
    // When the launch fails, no toast appears. Instead the copy under providers tells the user to
    // run the command by hand, with no fix offered.
    const ErrorCopy expected{QStringLiteral("Couldn't open Terminal."),
                             QStringLiteral("Run codex login in Terminal on this Mac."), ErrorCopy::Fix::none,
                             std::nullopt, false};
    QCOMPARE(store.error(StoreArea::providers), std::optional(expected));
    QVERIFY(fixture.opener.opened().empty());
}

// An id with no known command and no view takes the instructions route. That route only opens the
// provider's install help link; it sends nothing and shows no toast.
void ProviderSignInTest::instructionsRouteOpensInstallHelp() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const ProviderInstallation provider = installation(QStringLiteral("p1"), QStringLiteral("Claude Desktop"),
                                                       QStringLiteral("auth_required"), QStringLiteral("claude-desktop"));
    runTask(store.signIn(provider));
    QCOMPARE(fixture.opener.opened(), std::vector{VeltruneLinks::providerInstall(QStringLiteral("claude-desktop"))});
    QVERIFY(fixture.terminal->launches().empty());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.toast());

    // openInstallHelp works directly and ignores the installation's state (here "ready"). The
    // three-argument installation helper resolves to the id whose install link is checked next.
    store.openInstallHelp(installation(QStringLiteral("p2"), QStringLiteral("Codex"), QStringLiteral("ready")));
    QCOMPARE(fixture.opener.opened().back(), VeltruneLinks::providerInstall(QStringLiteral("codex")));
}

// The challenge's three link fields are tried in order: complete link, then verification link,
// then plain url. The first field that is present decides the outcome. If it is not an https URL
// with a host, nothing is opened and the later fields are not tried. With no challenge, nothing is
// opened.
void ProviderSignInTest::remoteSignIn_data() {
    QTest::addColumn<std::optional<ProviderAuthChallenge>>("pending");
    QTest::addColumn<std::optional<QUrl>>("opened");
    const QString complete = QStringLiteral("https://auth.example.com/device?code=ABCD");
    const QString uri = QStringLiteral("https://auth.example.com/device");
    const QString url = QStringLiteral("https://auth.example.com/login");
    QTest::addRow("complete link first") << std::optional(challenge(complete, uri, url)) << std::optional(QUrl(complete));
    QTest::addRow("verification link next") << std::optional(challenge(std::nullopt, uri, url)) << std::optional(QUrl(uri));
    QTest::addRow("url only") << std::optional(challenge(std::nullopt, std::nullopt, url)) << std::optional(QUrl(url));
    // An empty string still counts as present, so it ends the search rather than falling through
    // to the verification link.
    QTest::addRow("empty first field ends the search")
        << std::optional(challenge(QString(), uri, url)) << std::optional<QUrl>();
    QTest::addRow("not https") << std::optional(challenge(QStringLiteral("http://auth.example.com/device"), uri, url))
                               << std::optional<QUrl>();
    QTest::addRow("no host") << std::optional(challenge(QStringLiteral("https:///device"), uri, url))
                             << std::optional<QUrl>();
    // Any scheme other than https is refused, file included.
    QTest::addRow("another scheme") << std::optional(challenge(QStringLiteral("file:///etc/passwd"), uri, url))
                                    << std::optional<QUrl>();
    QTest::addRow("no challenge") << std::optional<ProviderAuthChallenge>() << std::optional<QUrl>();
}

void ProviderSignInTest::remoteSignIn() {
    QFETCH(std::optional<ProviderAuthChallenge>, pending);
    QFETCH(std::optional<QUrl>, opened);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    const ProviderInstallation provider =
        installation(QStringLiteral("inst/1"), QStringLiteral("Codex"), QStringLiteral("auth_required"));
    const ProviderAuthView other = auth(QStringLiteral("other"), QStringLiteral("authenticated"));
    store.setOps(ops({other, auth(QStringLiteral("inst/1"), QStringLiteral("expired"), std::nullopt, true,
                                  QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-7"))}));
    // The answered view moves the revision from rev-7 to rev-8 and carries the row's challenge.
    // The store takes this challenge as the source of the link it opens.
    const ProviderAuthView started = auth(QStringLiteral("inst/1"), QStringLiteral("expired"), pending, true,
                                          QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-8"));
    // Answered a moment later, so the busy mark can be seen.
    fixture.transport().reply(200, answer(started), {}, 0.001);

    // The returned task is held rather than run, and the reply is delayed, so the busy mark keyed
    // by the installation id can be seen while the request is in flight.
    auto running = store.signIn(provider);
    QVERIFY(store.isBusy(StoreActivity(StoreActivity::providerSignIn, QStringLiteral("inst/1"))));
    runTask(std::move(running));

    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("POST"));
    // The id "inst/1" is percent-encoded as a single path segment, so its slash does not add a
    // path level.
    QCOMPARE(request.url.path(QUrl::FullyEncoded), QStringLiteral("/v1/provider-installations/inst%2F1/reauth"));
    // The body carries the revision of the view held before the call (rev-7), not the answered
    // one.
    QCOMPARE(request.body, std::optional(QByteArray("{\"expectedRevision\":\"rev-7\"}")));
    // The reauth POST allows 200 seconds, ten times the 20 seconds used by cancel and by the
    // account loads.
    QCOMPARE(request.timeoutInterval, 200.0);
    QVERIFY(lowerCaseUUID(request.headers.value("Idempotency-Key")));
    // The view is replaced in place.
    QCOMPARE(store.ops()->providers, (std::vector{other, started}));
    // The opener must hold exactly the row's expected URL, or nothing at all when the row expects
    // none.
    QCOMPARE(fixture.opener.opened(), opened ? std::vector{*opened} : std::vector<QUrl>{});
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

void ProviderSignInTest::remoteSignInFails() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    const MachineOpsView view = ops({auth(QStringLiteral("p1"), QStringLiteral("expired"))});
    store.setOps(view);
    // A 500 with no body still produces copy with the code server_error.
    fixture.transport().reply(500);
    runTask(store.signIn(installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("auth_required"))));
    QCOMPARE(store.error(StoreArea::providers), std::optional(copyOf(500, QStringLiteral("server_error"))));
    // On failure the whole view compares equal to what was set, so nothing in it was replaced.
    QCOMPARE(store.ops(), std::optional(view));
    QVERIFY(fixture.opener.opened().empty());

    // An answer that does not decode counts as an invalid response.
    fixture.transport().reply(200, "{\"unexpected\":true}");
    runTask(store.signIn(installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("auth_required"))));
    QCOMPARE(store.error(StoreArea::providers), std::optional(HostedError::invalidResponse().copy(QStringLiteral("this Mac"))));
    QCOMPARE(store.ops(), std::optional(view));
}

void ProviderSignInTest::secondTapForTheSameProviderIsAbsorbed() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setOps(ops({auth(QStringLiteral("a"), QStringLiteral("expired")), auth(QStringLiteral("b"), QStringLiteral("expired"))}));
    const ProviderInstallation a = installation(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("auth_required"));
    const ProviderInstallation b = installation(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("auth_required"));
    // The replies are consumed in order: the first answers a, the second answers b. Both are
    // delayed so that a's first sign-in is still pending when the repeat arrives.
    fixture.transport().reply(200, answer(auth(QStringLiteral("a"), QStringLiteral("expired"))), {}, 0.001);
    fixture.transport().reply(200, answer(auth(QStringLiteral("b"), QStringLiteral("expired"))), {}, 0.001);
    auto first = store.signIn(a);
    // A second sign-in for a, made while the first is still pending, completes without sending
    // anything, so the request count stays at one.
    runTask(store.signIn(a));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    // Another provider signs in side by side.
    auto other = store.signIn(b);
    // b's request is already recorded before either task is run, because the task begins sending
    // as soon as signIn is called.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(2));
    runTask(std::move(first));
    runTask(std::move(other));
    // Once both tasks finish, no busy mark for either installation remains.
    QVERIFY(store.activities().isEmpty());
}

// Cancelling a pending sign-in sends a DELETE to the reauth path with the current revision
// (rev-3). The answer clears the challenge and moves the revision to rev-4. The busy mark uses the
// providerCancel kind and is gone afterwards.
void ProviderSignInTest::cancel() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    const ProviderAuthView pending = auth(QStringLiteral("p 1"), QStringLiteral("expired"),
                                          challenge(QStringLiteral("https://auth.example.com/x"), std::nullopt, std::nullopt),
                                          true, QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-3"));
    store.setOps(ops({pending}));
    const ProviderAuthView cancelled = auth(QStringLiteral("p 1"), QStringLiteral("expired"), std::nullopt, true,
                                            QStringLiteral("Codex"), std::nullopt, QStringLiteral("rev-4"));
    fixture.transport().reply(200, answer(cancelled), {}, 0.001);
    const ProviderInstallation provider =
        installation(QStringLiteral("p 1"), QStringLiteral("Codex"), QStringLiteral("auth_required"));
    auto running = store.cancelSignIn(provider);
    QVERIFY(store.isBusy(StoreActivity(StoreActivity::providerCancel, QStringLiteral("p 1"))));
    runTask(std::move(running));
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("DELETE"));
    // The space in "p 1" is encoded as %20 within the one path segment.
    QCOMPARE(request.url.path(QUrl::FullyEncoded), QStringLiteral("/v1/provider-installations/p%201/reauth"));
    QCOMPARE(request.body, std::optional(QByteArray("{\"expectedRevision\":\"rev-3\"}")));
    // Cancel uses the shorter 20-second timeout, not the 200 seconds of the POST.
    QCOMPARE(request.timeoutInterval, 20.0);
    QVERIFY(lowerCaseUUID(request.headers.value("Idempotency-Key")));
    QCOMPARE(store.ops()->providers, std::vector{cancelled});
    QVERIFY(!store.toast());
    QVERIFY(fixture.opener.opened().empty());
    QVERIFY(store.activities().isEmpty());

    // A failure is reported under providers, the view stays.
    fixture.transport().reply(409, problemBody(409, QStringLiteral("auth_not_pending")));
    runTask(store.cancelSignIn(provider));
    // The 409 problem body's code is carried into the copy recorded under providers.
    QCOMPARE(store.error(StoreArea::providers), std::optional(copyOf(409, QStringLiteral("auth_not_pending"))));
    QCOMPARE(store.ops()->providers, std::vector{cancelled});
}

// Cancel sends nothing and leaves no busy mark in two cases: when there is no ops view at all, and
// when the view has no entry for the installation.
void ProviderSignInTest::cancelWithoutViewSendsNothing() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    runTask(store.cancelSignIn(installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("ready"))));
    store.setOps(ops({auth(QStringLiteral("p2"), QStringLiteral("expired"))}));
    runTask(store.cancelSignIn(installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("ready"))));
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.activities().isEmpty());
}

// openSignInPage only opens a link already present in the view's challenge and never sends a
// request. It needs both a view entry for the installation and a challenge, and here it takes the
// verification link because that is the only field set.
void ProviderSignInTest::openSignInPage() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const ProviderInstallation provider =
        installation(QStringLiteral("p1"), QStringLiteral("Codex"), QStringLiteral("auth_required"));
    // Without a view, nothing.
    store.openSignInPage(provider);
    store.setOps(ops({auth(QStringLiteral("p1"), QStringLiteral("expired"))}));
    // Without a challenge, nothing.
    store.openSignInPage(provider);
    QVERIFY(fixture.opener.opened().empty());
    store.setOps(ops({auth(QStringLiteral("p1"), QStringLiteral("expired"),
                           challenge(std::nullopt, QStringLiteral("https://auth.example.com/device"), std::nullopt))}));
    store.openSignInPage(provider);
    QCOMPARE(fixture.opener.opened(), std::vector{QUrl(QStringLiteral("https://auth.example.com/device"))});
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(store.activities().isEmpty());
}

void ProviderSignInTest::replaceAuth() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Without a view, nothing.
    store.replaceAuth(auth(QStringLiteral("p1"), QStringLiteral("authenticated")));
    // Replacing without a view does not create one; ops stays empty.
    QVERIFY(!store.ops());

    const ProviderAuthView first = auth(QStringLiteral("p1"), QStringLiteral("expired"));
    const ProviderAuthView twin = auth(QStringLiteral("p1"), QStringLiteral("unknown"));
    const ProviderAuthView other = auth(QStringLiteral("p2"), QStringLiteral("expired"));
    MachineOpsView view = ops({first, other, twin});
    // The telemetry is given a value that differs from its default, so the later comparison would
    // catch any reset.
    view.telemetry.powerState = QStringLiteral("asleep");
    store.setOps(view);

    // The first entry of the installation is replaced, in place.
    const ProviderAuthView signedIn = auth(QStringLiteral("p1"), QStringLiteral("authenticated"));
    store.replaceAuth(signedIn);
    // Only the first entry with a matching installation id is replaced. The later twin with the
    // same id keeps its place and its state.
    QCOMPARE(store.ops()->providers, (std::vector{signedIn, other, twin}));
    // An installation not listed is appended.
    const ProviderAuthView added = auth(QStringLiteral("p3"), QStringLiteral("expired"));
    store.replaceAuth(added);
    QCOMPARE(store.ops()->providers, (std::vector{signedIn, other, twin, added}));
    // The rest of the view is untouched.
    QCOMPARE(store.ops()->telemetry, view.telemetry);
    QCOMPARE(store.ops()->keepAwake, view.keepAwake);
}

// Generates a main that runs this test class under a non-GUI application object. The moc include
// supplies the code generated for Q_OBJECT.
QTEST_GUILESS_MAIN(ProviderSignInTest)
#include "tst_ProviderSignIn.moc"
