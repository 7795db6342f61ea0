/*
 * Builds the WebAuthn option records that the hosted service sends for passkey sign-in and passkey
 * creation from parsed JSON, and writes a credential descriptor back out as JSON. Every decode
 * reads every member through decoding::required, so none of these records has an optional member.
 * Nested objects and arrays are read by the same helper, given the nested or element type. The
 * braced returns use positional aggregate initialization, so their order must follow the member
 * order declared in the header.
 */
#include "hosted/records/PasskeyOptions.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

PublicKeyCredentialDescriptor PublicKeyCredentialDescriptor::decode(const nlohmann::json& json) {
    // Positional order is type, id, then transports; swapping the two QString reads would still
    // compile but would silently exchange the values.
    return {required<QString>(json, "type"), required<QString>(json, "id"),
            required<std::vector<QString>>(json, "transports")};
}

JSONValue PublicKeyCredentialDescriptor::json() const {
    // Copies the QString transports into a JSON array; an empty vector is written as an empty
    // array, not left out.
    JSONValue::Array transportValues(transports.begin(), transports.end());
    return JSONValue::object({{"type", type}, {"id", id}, {"transports", std::move(transportValues)}});
}

PasskeyAuthenticationOptions PasskeyAuthenticationOptions::decode(const nlohmann::json& json) {
    // Fills challenge, rpId, timeoutMs, allowCredentials and userVerification in that order; each
    // allowCredentials element is decoded as a PublicKeyCredentialDescriptor.
    return {required<QString>(json, "challenge"), required<QString>(json, "rpId"),
            required<std::int64_t>(json, "timeoutMs"),
            required<std::vector<PublicKeyCredentialDescriptor>>(json, "allowCredentials"),
            required<QString>(json, "userVerification")};
}

PasskeyRegistrationOptions::RelyingParty
PasskeyRegistrationOptions::RelyingParty::decode(const nlohmann::json& json) {
    return {required<QString>(json, "id"), required<QString>(json, "name")};
}

PasskeyRegistrationOptions::User PasskeyRegistrationOptions::User::decode(const nlohmann::json& json) {
    return {required<QString>(json, "id"), required<QString>(json, "name"),
            required<QString>(json, "displayName")};
}

PasskeyRegistrationOptions::Selection
PasskeyRegistrationOptions::Selection::decode(const nlohmann::json& json) {
    return {required<QString>(json, "residentKey"), required<QString>(json, "userVerification")};
}

PasskeyRegistrationOptions PasskeyRegistrationOptions::decode(const nlohmann::json& json) {
    // The seven reads follow the member order of PasskeyRegistrationOptions; "rp", "user" and
    // "authenticatorSelection" are read as nested records, and "excludeCredentials" as a vector of
    // descriptors.
    return {required<QString>(json, "challenge"),
            required<RelyingParty>(json, "rp"),
            required<User>(json, "user"),
            required<std::int64_t>(json, "timeoutMs"),
            required<std::vector<PublicKeyCredentialDescriptor>>(json, "excludeCredentials"),
            required<Selection>(json, "authenticatorSelection"),
            required<QString>(json, "attestation")};
}

} // namespace veltrune
