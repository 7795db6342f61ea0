#pragma once

#include "hosted/json/JSONValue.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

namespace veltrune {

// A WebAuthn credential reference: one that may answer a sign-in, or one that already exists
// when a passkey is added.
struct PublicKeyCredentialDescriptor {
    QString type;
    // Base64URL text.
    QString id;
    std::vector<QString> transports;

    static PublicKeyCredentialDescriptor decode(const nlohmann::json& json);
    // The same three members, always all three.
    JSONValue json() const;

    bool operator==(const PublicKeyCredentialDescriptor&) const = default;
};

// What the platform is asked to sign for a passkey sign-in or a passkey second step.
struct PasskeyAuthenticationOptions {
    // Base64URL text.
    QString challenge;
    QString rpId;
    std::int64_t timeoutMs = 0;
    std::vector<PublicKeyCredentialDescriptor> allowCredentials;
    QString userVerification;

    static PasskeyAuthenticationOptions decode(const nlohmann::json& json);

    bool operator==(const PasskeyAuthenticationOptions&) const = default;
};

// What the platform is asked to create when a passkey is added.
struct PasskeyRegistrationOptions {
    struct RelyingParty {
        QString id;
        QString name;

        static RelyingParty decode(const nlohmann::json& json);
        bool operator==(const RelyingParty&) const = default;
    };

    struct User {
        // The user handle, Base64URL text.
        QString id;
        QString name;
        QString displayName;

        static User decode(const nlohmann::json& json);
        bool operator==(const User&) const = default;
    };

    struct Selection {
        QString residentKey;
        QString userVerification;

        static Selection decode(const nlohmann::json& json);
        bool operator==(const Selection&) const = default;
    };

    // Base64URL text.
    QString challenge;
    RelyingParty rp;
    User user;
    std::int64_t timeoutMs = 0;
    std::vector<PublicKeyCredentialDescriptor> excludeCredentials;
    Selection authenticatorSelection;
    QString attestation;

    static PasskeyRegistrationOptions decode(const nlohmann::json& json);

    bool operator==(const PasskeyRegistrationOptions&) const = default;
};

} // namespace veltrune
