#pragma once

#include "hosted/records/PasskeyOptions.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrune {

// The service's request for a proof before it repeats a refused request.
struct StepUpChallenge {
    struct Totp {
        std::int64_t digits = 0;
        std::int64_t periodSeconds = 0;

        static Totp decode(const nlohmann::json& json);
        bool operator==(const Totp&) const = default;
    };

    // Sent back beside the proof.
    QString challengeId;
    // The dotted operation code being confirmed.
    QString operation;
    // The request binding the challenge is tied to, as the service returns it.
    QString bindingHash;
    // The kinds of proof accepted, in the service's order.
    std::vector<QString> accepted;
    std::optional<PasskeyAuthenticationOptions> passkeyOptions;
    std::optional<Totp> totp;
    bool recoveryCodeAccepted = false;
    QString expiresAt;

    static StepUpChallenge decode(const nlohmann::json& json);

    bool operator==(const StepUpChallenge&) const = default;
};

// The service's confirmation that a proof was accepted; the confirmed request is sent again
// with the receipt id.
struct StepUpReceipt {
    QString receiptId;
    QString operation;
    QString method;
    QString expiresAt;

    static StepUpReceipt decode(const nlohmann::json& json);

    bool operator==(const StepUpReceipt&) const = default;
};

} // namespace veltrune
