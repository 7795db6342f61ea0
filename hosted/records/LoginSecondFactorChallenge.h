#pragma once

#include "hosted/records/PasskeyOptions.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// A sign-in answer that asks for a second step before a session is granted.
struct LoginSecondFactorChallenge {
    struct Requirement {
        bool required = false;
        // The kinds of proof accepted, in the service's order.
        std::vector<QString> accepted;
        QString reason;

        static Requirement decode(const nlohmann::json& json);
        bool operator==(const Requirement&) const = default;
    };

    QString code;
    // Sent back with the proof.
    QString challengeId;
    Requirement requirement;
    std::optional<PasskeyAuthenticationOptions> passkeyOptions;
    QString expiresAt;

    static LoginSecondFactorChallenge decode(const nlohmann::json& json);

    bool operator==(const LoginSecondFactorChallenge&) const = default;
};

} // namespace veltrune
