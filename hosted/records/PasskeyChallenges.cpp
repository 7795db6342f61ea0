/*
 * Decodes the two answers that open a passkey ceremony; both have the same shape and differ only
 * in which options record the "options" key is read into.
 */
#include "hosted/records/PasskeyChallenges.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

PasskeyAuthenticationChallenge PasskeyAuthenticationChallenge::decode(const nlohmann::json& json) {
    return {required<QString>(json, "challengeId"), required<PasskeyAuthenticationOptions>(json, "options"),
            required<QString>(json, "expiresAt")};
}

PasskeyRegistrationChallenge PasskeyRegistrationChallenge::decode(const nlohmann::json& json) {
    return {required<QString>(json, "challengeId"), required<PasskeyRegistrationOptions>(json, "options"),
            required<QString>(json, "expiresAt")};
}

} // namespace veltrune
