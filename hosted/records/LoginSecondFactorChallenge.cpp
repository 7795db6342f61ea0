/*
 * Decodes the sign-in answer that demands a second factor: its requirement and, when the service
 * sends them, the passkey options for that step.
 */
#include "hosted/records/LoginSecondFactorChallenge.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

LoginSecondFactorChallenge::Requirement
LoginSecondFactorChallenge::Requirement::decode(const nlohmann::json& json) {
    // The member named "required" hides the helper inside this record.
    return {decoding::required<bool>(json, "required"),
            decoding::required<std::vector<QString>>(json, "accepted"),
            decoding::required<QString>(json, "reason")};
}

LoginSecondFactorChallenge LoginSecondFactorChallenge::decode(const nlohmann::json& json) {
    // Here the unqualified required is the using-declared helper; only the nested record needs the
    // qualified name.
    return {required<QString>(json, "code"), required<QString>(json, "challengeId"),
            required<Requirement>(json, "requirement"),
            decoding::optional<PasskeyAuthenticationOptions>(json, "passkeyOptions"),
            required<QString>(json, "expiresAt")};
}

} // namespace veltrune
