#pragma once

#include "hosted/client/HostedUser.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// The signed-in session, as the sign-in and refresh calls answer it.
struct HostedSession {
    // The bearer token of the "Authorization" header.
    QString accessToken;
    // Buys a new session when the access token expires.
    QString refreshToken;
    // ISO-8601 text; parsed each time it is needed.
    QString accessExpiresAt;
    std::optional<QString> sessionId;
    HostedUser user;

    // Every member but "sessionId" is required; a null or missing "sessionId" is absent.
    // Throws DecodingError.
    static HostedSession decode(const nlohmann::json& json);

    // The vault's form: compact JSON with the keys "accessToken", "refreshToken",
    // "accessExpiresAt", "sessionId" (only when present) and "user" in that order; the user's
    // keys are "id", "email", "displayName". It decodes back into an equal session.
    QByteArray encode() const;

    bool operator==(const HostedSession&) const = default;
};

} // namespace veltrune
