#pragma once

#include "hosted/json/JSONValue.h"

#include <QString>

#include <optional>

namespace veltrune {

// What the platform returns for a passkey sign-in or second step. Every text is the
// Base64URL encoding of the platform's bytes.
struct PasskeyAssertion {
    QString credentialId;
    QString clientDataJSON;
    QString authenticatorData;
    QString signature;
    // Absent when the platform returns no user handle or an empty one.
    std::optional<QString> userHandle;

    // The WebAuthn response object the hosted service expects.
    JSONValue json() const;

    bool operator==(const PasskeyAssertion&) const = default;
};

// What the platform returns when it creates a passkey; texts as for PasskeyAssertion.
struct PasskeyRegistration {
    QString credentialId;
    QString clientDataJSON;
    QString attestationObject;

    // The WebAuthn response object the hosted service expects.
    JSONValue json() const;

    bool operator==(const PasskeyRegistration&) const = default;
};

} // namespace veltrune
