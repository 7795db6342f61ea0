/*
 * Builds AccountSecuritySummary and its nested records from the service's JSON, each decode
 * reading one object by key. Nothing here catches, so a decoding error in any nested field leaves
 * through the outer call and no partial summary is returned.
 */
#include "hosted/records/AccountSecuritySummary.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

AccountSecuritySummary::Passkey AccountSecuritySummary::Passkey::decode(const nlohmann::json& json) {
    return {required<QString>(json, "id"), required<QString>(json, "label")};
}

AccountSecuritySummary::Totp AccountSecuritySummary::Totp::decode(const nlohmann::json& json) {
    // An empty totp object still gives a Totp, with confirmedAt left empty.
    return {decoding::optional<QString>(json, "confirmedAt")};
}

AccountSecuritySummary::RecoveryCodes
AccountSecuritySummary::RecoveryCodes::decode(const nlohmann::json& json) {
    return {required<std::int64_t>(json, "total"), required<std::int64_t>(json, "remaining")};
}

AccountSecuritySummary AccountSecuritySummary::decode(const nlohmann::json& json) {
    return {required<QString>(json, "revision"),
            required<bool>(json, "secondFactorEnabled"),
            required<std::vector<Passkey>>(json, "passkeys"),
            decoding::optional<Totp>(json, "totp"),
            required<RecoveryCodes>(json, "recoveryCodes"),
            required<QString>(json, "passwordHashUpgrade"),
            required<std::int64_t>(json, "activeSessionCount")};
}

} // namespace veltrune
