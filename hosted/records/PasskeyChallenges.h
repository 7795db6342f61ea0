#pragma once

#include "hosted/records/PasskeyOptions.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace veltrune {

// The answer that starts a passkey sign-in.
struct PasskeyAuthenticationChallenge {
    QString challengeId;
    PasskeyAuthenticationOptions options;
    QString expiresAt;

    static PasskeyAuthenticationChallenge decode(const nlohmann::json& json);

    bool operator==(const PasskeyAuthenticationChallenge&) const = default;
};

// The answer that starts adding a passkey.
struct PasskeyRegistrationChallenge {
    QString challengeId;
    PasskeyRegistrationOptions options;
    QString expiresAt;

    static PasskeyRegistrationChallenge decode(const nlohmann::json& json);

    bool operator==(const PasskeyRegistrationChallenge&) const = default;
};

} // namespace veltrune
