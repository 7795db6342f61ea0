#pragma once

#include <QString>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// The sign-in state of one provider installation. `status` stays the text the service sent.
struct ProviderAuthState {
    QString status;
    std::optional<QString> expiresAt;
    std::optional<QString> detail;
    QString observedAt;

    static ProviderAuthState decode(const nlohmann::json& json);

    bool operator==(const ProviderAuthState&) const = default;
};

// A provider sign-in that waits for the user: a code to enter on a verification page
// ("device_code") or a sign-in page to open (every other kind).
struct ProviderAuthChallenge {
    QString kind;
    std::optional<QString> userCode;
    std::optional<QString> verificationUri;
    std::optional<QString> verificationUriComplete;
    std::optional<QString> url;
    QString expiresAt;

    static ProviderAuthChallenge decode(const nlohmann::json& json);

    // The page to open: the first present of verificationUriComplete, verificationUri and
    // url. The first present text decides alone, even when it is empty or unusable; the
    // page is offered only when that text is an absolute https URL with a host.
    std::optional<QUrl> signInURL() const;

    bool operator==(const ProviderAuthChallenge&) const = default;
};

// One provider installation's sign-in, as the service reports it.
struct ProviderAuthView {
    QString machineId;
    QString providerInstallationId;
    QString providerId;
    QString displayLabel;
    QString revision;
    ProviderAuthState state;
    std::optional<ProviderAuthChallenge> challenge;
    std::optional<QString> requestId;
    bool reauthSupported = false;

    static ProviderAuthView decode(const nlohmann::json& json);

    bool operator==(const ProviderAuthView&) const = default;
};

} // namespace veltrune
