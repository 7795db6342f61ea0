#pragma once

#include "hosted/store/Environment.h"

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace veltrune {

class HTTPTransport;
class KeyValueStore;

// What the test build reads from its environment to point the app at stand-ins: another hosted
// origin, the local agent's health port, a systemctl stand-in, another release manifest. The
// app proper reads none of it.
struct AppOverrides {
    std::optional<QUrl> apiOrigin;
    std::optional<int> agentHealthPort;
    std::optional<QString> systemctl;
    std::optional<QUrl> releaseManifest;

    // The four VELTRUNE_TEST_… variables. A value that is not usable (an origin that is not an
    // http or https origin without a path, a port outside 1–65535, a relative program path) is
    // left out with a warning.
    static AppOverrides fromEnvironment(const QProcessEnvironment& environment);

    bool operator==(const AppOverrides&) const = default;
};

// The composition root: every outside dependency of the store, built once, in one place.
namespace AppEnvironment {

// The hosted session's keychain item.
inline const QString sessionService = QStringLiteral("com.veltrune.macos.hosted-account.v2");
inline const QString sessionAccount = QStringLiteral("session");
// The local agent's health port.
inline constexpr int agentHealthPort = 4793;

// The store's environment for this app: the hosted client on the API origin with the Secret
// Service vault and the user defaults, the local agent on port 4793, no passkeys, the autostart
// login item, the release channel on a transport of its own, the bundled runtime installer,
// this computer's name, the app's version, the https-only opener, the desktop terminal, the
// relocation offer, automatic polling on. `overrides` (the test build's) replace the origin,
// port, systemctl and manifest.
Environment make(const AppOverrides& overrides = {});

// make() with what the hosted client was given beside it, for checking the wiring.
struct Built {
    Environment environment;
    std::shared_ptr<KeyValueStore> apiDefaults;
    const HTTPTransport* apiTransport = nullptr;
};
Built build(const AppOverrides& overrides = {});

} // namespace AppEnvironment

} // namespace veltrune
