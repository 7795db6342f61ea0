/*
 * Turns the store's state for one installation into what its row shows. ProviderRowInput::from
 * gathers the auth view, sign-in route, machine availability and a busy flag. providerRowContent
 * maps that input alone to the name, subtitle, status, a needs-sign-in flag and at most one
 * action. spokenCode spells a sign-in code for screen readers.
 */
#include "VeltruneSetup/panels/ProviderRowPresenter.h"

#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

#include <QStringList>

namespace veltrune {

ProviderRowInput ProviderRowInput::from(const SetupStore& store, const ProviderInstallation& installation) {
    ProviderRowInput input;
    input.installation = installation;
    input.auth = store.auth(installation);
    input.route = store.signInRoute(installation);
    // Without a machine record, the availability keeps its default. That is not "online", so a
    // browser sign-in ends up gated.
    if (const auto& machine = store.machine()) {
        input.machineAvailability = machine->availability;
    }
    // The row is busy while either a sign-in or a cancel for this installation id runs.
    input.busy = store.isBusy(StoreActivity(StoreActivity::providerSignIn, installation.id)) ||
                 store.isBusy(StoreActivity(StoreActivity::providerCancel, installation.id));
    return input;
}

ProviderRowContent providerRowContent(const ProviderRowInput& input) {
    const ProviderInstallation& installation = input.installation;
    const QString& name = installation.displayLabel;
    const std::optional<VTStatusValue> authStatus =
        input.auth ? VTStatus::providerAuth(input.auth->state.status) : std::nullopt;

    QStringList parts;
    // The subtitle is built from: the version when it is non-empty, the auth label when health
    // isn't "ready", and "Not installed on this Mac" when unavailable. For example, version "2.1",
    // unavailable, no auth gives "2.1 · Not installed on this Mac".
    if (installation.engineVersion && !installation.engineVersion->isEmpty()) {
        parts.append(*installation.engineVersion);
    }
    if (installation.health != QStringLiteral("ready") && authStatus) {
        parts.append(authStatus->label());
    }
    if (installation.health == QStringLiteral("unavailable")) {
        parts.append(QStringLiteral("Not installed on this Mac"));
    }

    // Needs sign-in (the last field) when health is "auth_required" or the auth state is
    // "expired". With no parts, the subtitle is empty.
    ProviderRowContent content{name,
                               parts.isEmpty() ? std::nullopt
                                               : std::optional(parts.join(QStringLiteral(" · "))),
                               authStatus ? std::optional(authStatus->role()) : std::nullopt,
                               VTStatus::provider(installation.health),
                               {},
                               installation.health == QStringLiteral("auth_required") ||
                                   (input.auth && input.auth->state.status == QStringLiteral("expired"))};

    ProviderRowAction& action = content.action;
    // Precedence: busy, then a pending challenge, then an instructions route, then any other route
    // needing sign-in, then an unavailable install. Otherwise the action stays at its default.
    if (input.busy) {
        action.kind = ProviderRowAction::Kind::working;
        action.accessibleLabel = QStringLiteral("Working");
    } else if (input.auth && input.auth->challenge) {
        action.kind = ProviderRowAction::Kind::cancel;
        action.title = QStringLiteral("Cancel");
        action.accessibleLabel = QStringLiteral("Cancel sign-in to ") + name;
    } else if (content.needsSignIn && input.route.is<SignInRoute::Instructions>()) {
        action.kind = ProviderRowAction::Kind::howToSignIn;
        action.title = QStringLiteral("How to sign in");
        action.accessibleLabel = action.title;
    } else if (content.needsSignIn) {
        action.kind = ProviderRowAction::Kind::signIn;
        action.title = QStringLiteral("Sign in");
        action.accessibleLabel = QStringLiteral("Sign in to ") + name;
        // A Terminal route's help names its command and is never gated. Other routes open the
        // browser and are blocked unless the machine is "online".
        if (const auto* terminal = input.route.as<SignInRoute::Terminal>()) {
            action.help =
                QStringLiteral("Runs ") + terminal->command + QStringLiteral(" in Terminal on this Mac.");
        } else {
            action.help =
                QStringLiteral("Opens ") + name + QStringLiteral("'s sign-in page in your browser.");
            if (input.machineAvailability != QStringLiteral("online")) {
                action.gate = VTGate::blocked(QStringLiteral("Available when this Mac is online."));
            }
        }
    } else if (installation.health == QStringLiteral("unavailable")) {
        action.kind = ProviderRowAction::Kind::howToInstall;
        action.title = QStringLiteral("How to install");
        action.accessibleLabel = QStringLiteral("How to install ") + name;
    }
    return content;
}

// "Code" followed by each character as its own word; "AB1" gives "Code A B 1", and an empty code
// gives "Code".
QString spokenCode(const QString& code) {
    QStringList words{QStringLiteral("Code")};
    for (const QChar character : code) {
        words.append(QString(character));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace veltrune
