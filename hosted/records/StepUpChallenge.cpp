/*
 * Decodes a step-up challenge, its TOTP parameters, and the receipt the service returns after a
 * proof is accepted. All three use positional braced initialization, so each return's order must
 * match the member order.
 */
#include "hosted/records/StepUpChallenge.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

StepUpChallenge::Totp StepUpChallenge::Totp::decode(const nlohmann::json& json) {
    // Both values are read as 64-bit integers with no range check here, so zero or negative values
    // pass through.
    return {required<std::int64_t>(json, "digits"), required<std::int64_t>(json, "periodSeconds")};
}

StepUpChallenge StepUpChallenge::decode(const nlohmann::json& json) {
    // passkeyOptions and totp are the only optional members; passkeyOptions is decoded as
    // PasskeyAuthenticationOptions, the same record a passkey sign-in uses.
    return {required<QString>(json, "challengeId"),
            required<QString>(json, "operation"),
            required<QString>(json, "bindingHash"),
            required<std::vector<QString>>(json, "accepted"),
            decoding::optional<PasskeyAuthenticationOptions>(json, "passkeyOptions"),
            decoding::optional<Totp>(json, "totp"),
            required<bool>(json, "recoveryCodeAccepted"),
            required<QString>(json, "expiresAt")};
}

StepUpReceipt StepUpReceipt::decode(const nlohmann::json& json) {
    return {required<QString>(json, "receiptId"), required<QString>(json, "operation"),
            required<QString>(json, "method"), required<QString>(json, "expiresAt")};
}

} // namespace veltrune
