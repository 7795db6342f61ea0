/*
 * Signs a provider installation in on this Mac by one of three routes and keeps m_ops in step with
 * the service's answers. signInRoute picks the route from the installation's sign-in view (through
 * auth) and its provider id. signIn then opens a terminal script, opens the install help page, or
 * starts a re-authentication and opens the returned verification link. cancelSignIn withdraws a
 * started re-authentication, and both calls write the answer back through replaceAuth.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/ProviderLoginCommand.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/ProviderSignInScript.h"
#include "hosted/store/SignInRoute.h"
#include "platform/TerminalLauncher.h"

namespace veltrune {

namespace {

// Path of an installation's re-authentication resource, used by the POST in signIn and the DELETE
// in cancelSignIn; the id passes through pathSegment first.
QString reauthPath(const QString& installationId) {
    return QStringLiteral("/v1/provider-installations/") + pathSegment(installationId) + QStringLiteral("/reauth");
}

// Body of both calls: the revision of the sign-in view the store last held.
JSONValue expectedRevision(const ProviderAuthView& view) {
    return JSONValue::object({{QStringLiteral("expectedRevision"), view.revision}});
}

// The page where the user finishes a sign-in: only an https link with a host.
std::optional<QUrl> verificationLink(const ProviderAuthView& view) {
    // Without a challenge there is no page, so signIn and openSignInPage open nothing.
    if (!view.challenge) {
        return std::nullopt;
    }
    return view.challenge->signInURL();
}

} // namespace

// Order matters: a view with reauthSupported takes the remote route even when a login command
// exists, a known command comes next, and otherwise instructions carry the view's state detail, or
// nothing when no view is loaded.
SignInRoute SetupStore::signInRoute(const ProviderInstallation& installation) const {
    const std::optional<ProviderAuthView> view = auth(installation);
    if (view && view->reauthSupported) {
        return SignInRoute::remote();
    }
    if (const std::optional<QString> command = ProviderLoginCommand::command(installation.providerId)) {
        return SignInRoute::terminal(*command);
    }
    return SignInRoute::instructions(view ? view->state.detail : std::nullopt);
}

QCoro::Task<void> SetupStore::signIn(ProviderInstallation installation) {
    const SignInRoute route = signInRoute(installation);
    if (const auto* terminal = route.as<SignInRoute::Terminal>()) {
        openTerminal(terminal->command, installation.displayLabel);
        co_return;
    }
    if (route.is<SignInRoute::Instructions>()) {
        openInstallHelp(installation);
        co_return;
    }
    // Remote: the route exists only with a sign-in view.
    const ProviderAuthView view = *auth(installation);

    // The activity carries the installation id beside its kind; the method stops whenever the
    // action reports false, here and after each await.
    Action action(this, StoreActivity(StoreActivity::providerSignIn, installation.id), StoreArea::providers);
    if (!action) co_return;
    try {
        const std::shared_ptr<HostedAPI> api = m_env.api;
        // Built apart from the co_await: g++ 12 miscompiles a braced list inside one.
        JSONValue body = expectedRevision(view);
        const QByteArray answer = co_await api->send(QStringLiteral("POST"), reauthPath(installation.id), {},
                                                     std::move(body), true, freshKey(), std::nullopt, true, 200);
        if (!action) co_return;
        const ProviderAuthView started = HostedAPI::decode<ProviderAuthView>(answer);
        // The started view is stored before the link opens, so the new challenge and revision are
        // already in m_ops when the user reaches the page.
        replaceAuth(started);
        if (const std::optional<QUrl> link = verificationLink(started)) {
            m_env.openURL(*link);
        }
    } catch (...) {
        action.fail(std::current_exception());
    }
}

// No loaded view means no expected revision to send, so nothing is cancelled.
QCoro::Task<void> SetupStore::cancelSignIn(ProviderInstallation installation) {
    const std::optional<ProviderAuthView> view = auth(installation);
    if (!view) {
        co_return;
    }
    Action action(this, StoreActivity(StoreActivity::providerCancel, installation.id), StoreArea::providers);
    if (!action) co_return;
    try {
        const std::shared_ptr<HostedAPI> api = m_env.api;
        JSONValue body = expectedRevision(*view);
        const QByteArray answer = co_await api->send(QStringLiteral("DELETE"), reauthPath(installation.id), {},
                                                     std::move(body), true, freshKey(), std::nullopt, true, 20);
        if (!action) co_return;
        replaceAuth(HostedAPI::decode<ProviderAuthView>(answer));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

// Reopens the page of a challenge already in the store without asking the service.
void SetupStore::openSignInPage(const ProviderInstallation& installation) {
    const std::optional<ProviderAuthView> view = auth(installation);
    if (!view) {
        return;
    }
    if (const std::optional<QUrl> link = verificationLink(*view)) {
        m_env.openURL(*link);
    }
}

void SetupStore::openInstallHelp(const ProviderInstallation& installation) {
    m_env.openURL(VeltruneLinks::providerInstall(installation.providerId));
}

// Replaces the first entry with the same providerInstallationId, or appends the view when none
// matches; with no operations view the answer is dropped.
void SetupStore::replaceAuth(ProviderAuthView view) {
    if (!m_ops) {
        return;
    }
    edit(m_ops, [&view](std::optional<MachineOpsView>& ops) {
        std::vector<ProviderAuthView>& providers = ops->providers;
        for (ProviderAuthView& entry : providers) {
            if (entry.providerInstallationId == view.providerInstallationId) {
                entry = std::move(view);
                return;
            }
        }
        providers.push_back(std::move(view));
    });
}

// The sign-in command runs in the user's terminal from a script in a folder only the user can
// reach (see DesktopTerminalLauncher), never from a shared temporary folder.
void SetupStore::openTerminal(const QString& command, const QString& provider) {
    // Any failure, a missing launcher included, ends in the providers-area error below, which
    // tells the user to run the command by hand; the toast shows only after a launch that did not
    // throw.
    try {
        if (!m_env.terminal) {
            throw TerminalLaunchError("No terminal launcher");
        }
        m_env.terminal->launch(ProviderSignInScript::script(command, provider));
    } catch (...) {
        const ErrorCopy copy{QStringLiteral("Couldn't open Terminal."),
                             QStringLiteral("Run ") + command + QStringLiteral(" in Terminal on this Mac."),
                             ErrorCopy::Fix::none, std::nullopt, false};
        edit(m_errors, [&copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(StoreArea::providers, copy); });
        return;
    }
    setToast(VTToastMessage(QStringLiteral("Finish signing in to ") + provider + QStringLiteral(" in Terminal."),
                            QStringLiteral("terminal"), VTRole::info));
}

} // namespace veltrune
