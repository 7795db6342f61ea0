/*
 * Decodes one provider installation's sign-in view from service JSON. The view holds a required
 * state and an optional challenge, and each is decoded by its own type. The designated
 * initializers must stay in the header's declaration order. signInURL chooses which challenge
 * address to open and accepts it only as a strictly parsed https URL with a host.
 */
#include "hosted/records/ProviderAuthView.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

ProviderAuthState ProviderAuthState::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .status = required<QString>(json, "status"),
        .expiresAt = optional<QString>(json, "expiresAt"),
        .detail = optional<QString>(json, "detail"),
        .observedAt = required<QString>(json, "observedAt"),
    };
}

ProviderAuthChallenge ProviderAuthChallenge::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .kind = required<QString>(json, "kind"),
        .userCode = optional<QString>(json, "userCode"),
        .verificationUri = optional<QString>(json, "verificationUri"),
        .verificationUriComplete = optional<QString>(json, "verificationUriComplete"),
        .url = optional<QString>(json, "url"),
        .expiresAt = required<QString>(json, "expiresAt"),
    };
}

std::optional<QUrl> ProviderAuthChallenge::signInURL() const {
    // The first present text wins: if verificationUriComplete is present but empty, it is chosen
    // and the result is none, even when verificationUri holds a usable address.
    const std::optional<QString>& chosen = verificationUriComplete ? verificationUriComplete
                                           : verificationUri       ? verificationUri
                                                                   : url;
    if (!chosen) {
        return std::nullopt;
    }
    // In StrictMode, QUrl marks malformed input as invalid instead of correcting it, so a bad text
    // yields none rather than a repaired address.
    const QUrl link(*chosen, QUrl::StrictMode);
    // Refuses an http link, a link with another scheme, or an https text with no host, such as
    // "https:path".
    if (!link.isValid() || link.scheme() != QLatin1String("https") || link.host().isEmpty()) {
        return std::nullopt;
    }
    return link;
}

ProviderAuthView ProviderAuthView::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .machineId = required<QString>(json, "machineId"),
        .providerInstallationId = required<QString>(json, "providerInstallationId"),
        .providerId = required<QString>(json, "providerId"),
        .displayLabel = required<QString>(json, "displayLabel"),
        .revision = required<QString>(json, "revision"),
        .state = required<ProviderAuthState>(json, "state"),
        .challenge = optional<ProviderAuthChallenge>(json, "challenge"),
        .requestId = optional<QString>(json, "requestId"),
        .reauthSupported = required<bool>(json, "reauthSupported"),
    };
}

} // namespace veltrune
