// What a provider row shows for one installation, as a table over health, sign-in status,
// challenge, route, this Mac's availability and the busy marks: the subtitle and its tone, and the
// one action with its label, help and gate.
#include "VeltruneSetup/panels/ProviderRowPresenter.h"

#include "hosted/status/VTStatus.h"

#include <QTest>

using namespace veltrune;

using Kind = ProviderRowAction::Kind;
// Registering these types lets QTest::addColumn and QFETCH carry them in QVariant; a table column
// of an unregistered type does not compile.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<VTRole>)
Q_DECLARE_METATYPE(SignInRoute)
Q_DECLARE_METATYPE(VTGate)

namespace {

// The terminal route carries the command "claude /login", which is why each terminal sign-in row
// expects the help "Runs claude /login in Terminal on this Mac."
const SignInRoute terminal = SignInRoute::terminal(QStringLiteral("claude /login"));
const SignInRoute remote = SignInRoute::remote();
const SignInRoute instructions = SignInRoute::instructions(std::nullopt);
// This is the gate that every remote sign-in row expects when availability is "offline" or has no
// machine record; every other row expects VTGate::open().
const VTGate offline = VTGate::blocked(QStringLiteral("Available when this Mac is online."));

} // namespace

class ProviderRowPresenterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is one input combination together with the whole expected row content. The columns
    // in front of "subtitle" are inputs, and "subtitle" and every column after it are expected
    // outputs.
    void content_data() {
        QTest::addColumn<QString>("health");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("authStatus"); // none: no sign-in view
        QTest::addColumn<bool>("challenge");
        QTest::addColumn<SignInRoute>("route");
        QTest::addColumn<std::optional<QString>>("availability"); // none: no machine record
        QTest::addColumn<bool>("busy");
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<std::optional<VTRole>>("tone");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("help");
        QTest::addColumn<VTGate>("gate");

        // The same empty optional stands for a missing input (version, view, machine record) and
        // for an expected missing subtitle.
        const std::optional<QString> none;
        const std::optional<QString> v142 = QStringLiteral("1.4.2");
        const std::optional<QString> expired = QStringLiteral("expired");
        const std::optional<QString> online = QStringLiteral("online");
        const std::optional<VTRole> noTone;
        const VTGate open = VTGate::open();

        // With health ready and no sign-in view, the subtitle is the bare version, there is no
        // tone, and the action is none, with empty texts and an open gate.
        QTest::addRow("ready, no view: version, no action")
            << "ready" << v142 << none << false << terminal << online << false << v142 << noTone << Kind::none
            << ""
            << ""
            << "" << open;
        // The health is still ready, but an expired view turns the version warning-toned and
        // brings a sign-in action, so the view's status can ask for sign-in on its own.
        QTest::addRow("ready, expired view: version in the warning tone, sign in")
            << "ready" << v142 << expired << false << terminal << online << false << v142
            << std::optional(VTRole::warning) << Kind::signIn << "Sign in"
            << "Sign in to Claude Code"
            << "Runs claude /login in Terminal on this Mac." << open;
        // The version and "Signed out" are joined with " · " to make "1.4.2 · Signed out".
        QTest::addRow("auth required, expired, terminal")
            << "auth_required" << v142 << expired << false << terminal << online << false
            << std::optional<QString>(QStringLiteral("1.4.2 · Signed out")) << std::optional(VTRole::warning)
            << Kind::signIn << "Sign in"
            << "Sign in to Claude Code"
            << "Runs claude /login in Terminal on this Mac." << open;
        // An authenticated view adds no status part and no tone, yet auth_required health alone
        // still yields a sign-in action.
        QTest::addRow("auth required, authenticated view: no status part, no tone")
            << "auth_required" << v142 << std::optional<QString>(QStringLiteral("authenticated")) << false
            << terminal << online << false << v142 << noTone << Kind::signIn << "Sign in"
            << "Sign in to Claude Code"
            << "Runs claude /login in Terminal on this Mac." << open;
        // A missing version on an unavailable install gives "Not installed on this Mac" and the
        // install-help action, with empty help and an open gate.
        QTest::addRow("unavailable without version")
            << "unavailable" << none << none << false << terminal << online << false
            << std::optional<QString>(QStringLiteral("Not installed on this Mac")) << noTone
            << Kind::howToInstall << "How to install"
            << "How to install Claude Code"
            << "" << open;
        // An empty version adds no part, so the subtitle starts with "Signed out". The expired
        // view picks sign-in over install help.
        QTest::addRow("unavailable, empty version, expired: sign-in wins")
            << "unavailable" << std::optional<QString>(QString()) << expired << false << terminal << online
            << false << std::optional<QString>(QStringLiteral("Signed out · Not installed on this Mac"))
            << std::optional(VTRole::warning) << Kind::signIn << "Sign in"
            << "Sign in to Claude Code"
            << "Runs claude /login in Terminal on this Mac." << open;
        // With no view and no version there is no subtitle. The remote route's help names the
        // browser, and an online machine leaves the gate open.
        QTest::addRow("remote, online") << "auth_required" << none << none << false << remote << online
                                        << false << none << noTone << Kind::signIn << "Sign in"
                                        << "Sign in to Claude Code"
                                        << "Opens Claude Code's sign-in page in your browser." << open;
        // An "offline" availability keeps the sign-in action but closes its gate with the offline
        // reason.
        QTest::addRow("remote, offline: blocked")
            << "auth_required" << none << none << false << remote
            << std::optional<QString>(QStringLiteral("offline")) << false << none << noTone << Kind::signIn
            << "Sign in"
            << "Sign in to Claude Code"
            << "Opens Claude Code's sign-in page in your browser." << offline;
        // A missing machine record blocks remote sign-in in the same way as "offline".
        QTest::addRow("remote, no machine record: blocked")
            << "auth_required" << none << none << false << remote << none << false << none << noTone
            << Kind::signIn << "Sign in"
            << "Sign in to Claude Code"
            << "Opens Claude Code's sign-in page in your browser." << offline;
        // The instructions route swaps sign-in for a how-to action whose title and label are both
        // "How to sign in". It stays open even with no machine record.
        QTest::addRow("instructions: how to sign in, no gate")
            << "auth_required" << none << none << false << instructions << none << false << none << noTone
            << Kind::howToSignIn << "How to sign in"
            << "How to sign in"
            << "" << open;
        // A waiting challenge replaces sign-in with cancel, even on the remote route.
        QTest::addRow("challenge waiting: cancel")
            << "auth_required" << none << expired << true << remote << online << false
            << std::optional<QString>(QStringLiteral("Signed out")) << std::optional(VTRole::warning)
            << Kind::cancel << "Cancel"
            << "Cancel sign-in to Claude Code"
            << "" << open;
        // A busy mark takes precedence over the waiting challenge and shows the working action
        // with an empty title and the label "Working". The subtitle and tone are the same as in
        // the non-busy row.
        QTest::addRow("busy beats a waiting challenge")
            << "auth_required" << none << expired << true << remote << online << true
            << std::optional<QString>(QStringLiteral("Signed out")) << std::optional(VTRole::warning)
            << Kind::working << ""
            << "Working"
            << "" << open;
        // Busy yields the working action even on a ready provider that would otherwise have no
        // action.
        QTest::addRow("busy on a ready provider") << "ready" << none << none << false << terminal << online
                                                  << true << none << noTone << Kind::working << ""
                                                  << "Working"
                                                  << "" << open;
        // An "unknown" status gives a neutral tone and an explanatory sentence, not a warning, and
        // no action.
        QTest::addRow("unknown health, unknown status: neutral tone, no action")
            << "unknown" << none << std::optional<QString>(QStringLiteral("unknown")) << false << terminal
            << online << false
            << std::optional<QString>(
                   QStringLiteral("Sign-in status unknown \u2014 this provider doesn't report it"))
            << std::optional(VTRole::neutral) << Kind::none << ""
            << ""
            << "" << open;
    }

    // Builds one ProviderRowInput from the row's inputs, calls providerRowContent once, and checks
    // every output column.
    void content() {
        QFETCH(QString, health);
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, authStatus);
        QFETCH(bool, challenge);
        QFETCH(SignInRoute, route);
        QFETCH(std::optional<QString>, availability);
        QFETCH(bool, busy);

        ProviderRowInput input;
        input.installation.id = QStringLiteral("pi-1");
        input.installation.providerId = QStringLiteral("claude-code");
        // The display label "Claude Code" is the source of the provider name inside the expected
        // titles, labels and help texts.
        input.installation.displayLabel = QStringLiteral("Claude Code");
        input.installation.health = health;
        input.installation.engineVersion = version;
        // A view is attached only when the row gives a status, which is how "none" in that column
        // means no sign-in view.
        if (authStatus) {
            ProviderAuthView view;
            // The view names the same installation id as the input.
            view.providerInstallationId = input.installation.id;
            view.state.status = *authStatus;
            if (challenge) {
                // Only whether a challenge is present varies in the table. Its contents are fixed
                // and do not show up in any expected column.
                view.challenge = ProviderAuthChallenge{QStringLiteral("device_code"),
                                                       QStringLiteral("ABCD-1234"),
                                                       std::nullopt,
                                                       std::nullopt,
                                                       std::nullopt,
                                                       QStringLiteral("2030-01-01T00:00:00Z")};
            }
            input.auth = view;
        }
        input.route = route;
        input.machineAvailability = availability;
        input.busy = busy;

        const ProviderRowContent content = providerRowContent(input);
        // QTEST compares each value with the current row's column of the given name.
        QTEST(content.subtitle, "subtitle");
        QTEST(content.subtitleRole, "tone");
        QTEST(content.action.kind, "kind");
        QTEST(content.action.title, "title");
        QTEST(content.action.accessibleLabel, "label");
        QTEST(content.action.help, "help");
        QTEST(content.action.gate, "gate");
        // The status is not a table column. It must always equal VTStatus::provider(health), so it
        // follows the health alone.
        QCOMPARE(content.status, VTStatus::provider(health));
    }

    // spokenCode puts "Code" first and then each character separated by spaces, with no trailing
    // space for an empty code.
    void spokenCodeNamesEveryCharacter() {
        QCOMPARE(spokenCode(QStringLiteral("AB-12")), QStringLiteral("Code A B - 1 2"));
        QCOMPARE(spokenCode(QString()), QStringLiteral("Code"));
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ProviderRowPresenterTest)
#include "tst_ProviderRowPresenter.moc"
