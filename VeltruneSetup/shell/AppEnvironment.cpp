/*
 * Turns the test build's VELTRUNE_TEST_… variables into AppOverrides and assembles the store's
 * Environment from the concrete clients, vault, agent control, openers and installers. Each
 * override is parsed and validated on its own; an unusable value is logged and left unset, so the
 * default is used for it. build() creates one settings store, passed to both the hosted client and
 * the environment, and returns the client's transport and defaults beside the environment. make()
 * keeps only the environment.
 */
#include "VeltruneSetup/shell/AppEnvironment.h"

#include "VeltruneSetup/shell/AppRelocation.h"
#include "VeltruneSetup/shell/DesktopOpener.h"
#include "hosted/client/HostedAPI.h"
#include "hosted/client/KeychainSessionVault.h"
#include "hosted/client/SettingsKeyValueStore.h"
#include "hosted/client/URLSessionTransport.h"
#include "hosted/local/AgentHome.h"
#include "hosted/local/BundledRuntimeInstaller.h"
#include "hosted/local/ProcessAgentControl.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/local/VeltruneReleaseChannel.h"
#include "hosted/store/MainAppLoginItem.h"
#include "hosted/store/UnavailablePasskeys.h"
#include "platform/AppLocation.h"
#include "platform/Bundle.h"
#include "platform/ComputerName.h"
#include "platform/DesktopTerminalLauncher.h"
#include "platform/LoginItem.h"
#include "platform/ServiceManager.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <memory>

namespace veltrune {

// Category for the warnings emitted when an override is ignored.
Q_LOGGING_CATEGORY(environmentLog, "veltrune.environment")

namespace {

// Accepts only an http or https URL that has a host, no user info, a path that is empty or "/",
// and no query or fragment. It returns the URL with its path cleared, so a trailing "/" is dropped
// and an address with path "/v1" or a query is rejected.
std::optional<QUrl> origin(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    QUrl clean = url;
    clean.setPath(QString());
    return clean;
}

// Looser than origin(): the path and query are kept, because a manifest address names a file
// rather than a server.
std::optional<QUrl> address(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

AppOverrides AppOverrides::fromEnvironment(const QProcessEnvironment& environment) {
    AppOverrides overrides;
    // Tells an unset variable apart from one that is set but empty. An empty value is read and
    // then fails its parser, so it produces a warning instead of being silently skipped.
    auto read = [&environment](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!environment.contains(key)) {
            return std::nullopt;
        }
        return environment.value(key);
    };
    if (auto text = read("VELTRUNE_TEST_API_ORIGIN")) {
        overrides.apiOrigin = origin(*text);
        if (!overrides.apiOrigin) {
            qCWarning(environmentLog, "VELTRUNE_TEST_API_ORIGIN is not an http or https origin; ignored");
        }
    }
    if (auto text = read("VELTRUNE_TEST_AGENT_HEALTH_PORT")) {
        bool ok = false;
        // Text such as "abc" fails toInt, and "0" or "70000" parses but falls outside 1–65535.
        // Both cases are ignored with the warning.
        const int port = text->toInt(&ok);
        if (ok && port >= 1 && port <= 65535) {
            overrides.agentHealthPort = port;
        } else {
            qCWarning(environmentLog, "VELTRUNE_TEST_AGENT_HEALTH_PORT is not a port; ignored");
        }
    }
    if (auto text = read("VELTRUNE_TEST_SYSTEMCTL")) {
        // Only the form of the path is checked; whether a program exists at that absolute path is
        // not.
        if (QDir::isAbsolutePath(*text)) {
            overrides.systemctl = *text;
        } else {
            qCWarning(environmentLog, "VELTRUNE_TEST_SYSTEMCTL is not an absolute path; ignored");
        }
    }
    if (auto text = read("VELTRUNE_TEST_RELEASE_MANIFEST")) {
        overrides.releaseManifest = address(*text);
        if (!overrides.releaseManifest) {
            qCWarning(environmentLog, "VELTRUNE_TEST_RELEASE_MANIFEST is not an http or https address; ignored");
        }
    }
    return overrides;
}

namespace AppEnvironment {

Environment make(const AppOverrides& overrides) {
    return build(overrides).environment;
}

Built build(const AppOverrides& overrides) {
    Built built;
    Environment& environment = built.environment;
    // One defaults object: the hosted client and the store share it.
    auto defaults = std::make_shared<SettingsKeyValueStore>();
    // The session vault stores its item in the Secret Service keychain under sessionService and
    // sessionAccount.
    auto vault = std::make_shared<KeychainSessionVault>(std::make_shared<SecretServiceKeychain>(), sessionService,
                                                        sessionAccount);
    auto transport = std::make_unique<URLSessionTransport>();
    // The raw pointer is taken before the transport is moved into HostedAPI. HostedAPI owns the
    // transport after this, and the pointer is only for comparing the wiring.
    built.apiTransport = transport.get();
    built.apiDefaults = defaults;
    environment.api = std::make_shared<HostedAPI>(overrides.apiOrigin.value_or(VeltruneLinks::apiOrigin()),
                                                  std::move(transport), vault, defaults);
    const AgentHome home = AgentHome::current();
    // With no overrides, the agent uses port agentHealthPort and ServiceManager's default program.
    environment.agent = std::make_shared<ProcessAgentControl>(home, overrides.agentHealthPort.value_or(agentHealthPort),
                                                              overrides.systemctl.value_or(ServiceManager::defaultProgram()));
    environment.defaults = defaults;
    environment.passkeys = std::make_shared<UnavailablePasskeys>();

    // This opener is kept alive by the login item's callback. It is built with a different flag
    // from the links opener created below.
    auto folders = std::make_shared<DesktopOpener>(true);
    environment.loginItem = std::make_shared<MainAppLoginItem>(
        LoginItem(QCoreApplication::applicationFilePath().toStdString()),
        [folders](const QUrl& url) { folders->open(url); }, [] { return AppLocation::runsFromTransientLocation(); });

    // The release channel has its own transport: it sends no credentials and follows its own rules.
    auto releases = std::make_shared<VeltruneReleaseChannel>(std::make_shared<URLSessionTransport>());
    // Without an override, the release channel keeps the manifest address it was constructed with.
    if (overrides.releaseManifest) {
        releases->setManifestURL(*overrides.releaseManifest);
    }
    environment.releases = releases;
    environment.runtime = std::make_shared<BundledRuntimeInstaller>(Bundle::main(), home);
    // AppRelocation::current() runs each time relocate is called, so the program path and home are
    // read at that moment, not when the environment is built.
    environment.relocate = [] { return AppRelocation::offerMoveToApplications(AppRelocation::current()); };
    environment.macName = ComputerName::current(QStringLiteral("This Mac"));
    environment.appVersion = Bundle::main().shortVersion();

    auto links = std::make_shared<DesktopOpener>(false);
    environment.openURL = [links](const QUrl& url) { links->open(url); };
    environment.autoPoll = true;
    environment.terminal = std::make_shared<DesktopTerminalLauncher>();
    return built;
}

} // namespace AppEnvironment

} // namespace veltrune
