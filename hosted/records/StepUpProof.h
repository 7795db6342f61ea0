#pragma once

#include "hosted/json/JSONValue.h"
#include "hosted/records/PasskeyResults.h"

#include <QString>

#include <utility>
#include <variant>

namespace veltrune {

// What the app sends to answer a step-up challenge or the second step of a sign-in.
struct StepUpProof {
    struct Passkey {
        PasskeyAssertion assertion;
        bool operator==(const Passkey&) const = default;
    };
    // A code from the authenticator app.
    struct Totp {
        QString code;
        bool operator==(const Totp&) const = default;
    };
    // One of the account's recovery codes.
    struct RecoveryCode {
        QString code;
        bool operator==(const RecoveryCode&) const = default;
    };
    struct Password {
        QString password;
        bool operator==(const Password&) const = default;
    };

    std::variant<Passkey, Totp, RecoveryCode, Password> value;

    static StepUpProof passkey(PasskeyAssertion assertion) { return {Passkey{std::move(assertion)}}; }
    static StepUpProof totp(QString code) { return {Totp{std::move(code)}}; }
    static StepUpProof recoveryCode(QString code) { return {RecoveryCode{std::move(code)}}; }
    static StepUpProof password(QString password) { return {Password{std::move(password)}}; }

    // One object of two members: "kind" names the case, the other carries its payload as given.
    JSONValue json() const;

    bool operator==(const StepUpProof&) const = default;
};

} // namespace veltrune
