/*
 * Turns the passkey results the platform returns into the credential JSON the hosted service
 * expects. Both json() methods build their own response object and client extension results, then
 * hand them to one shared helper. That helper adds the members common to both: the id copied into
 * "id" and "rawId", the fixed type "public-key" and the attachment "platform".
 */
#include "hosted/records/PasskeyResults.h"

namespace veltrune {

namespace {

// The members every platform credential shares: its id twice, its type and where it lives.
JSONValue credential(const QString& credentialId, JSONValue response, JSONValue clientExtensionResults) {
    // "rawId" repeats the same Base64URL id text, so both members always hold the same string.
    return JSONValue::object({
        {"id", credentialId},
        {"rawId", credentialId},
        {"type", "public-key"},
        {"authenticatorAttachment", "platform"},
        {"response", std::move(response)},
        {"clientExtensionResults", std::move(clientExtensionResults)},
    });
}

} // namespace

JSONValue PasskeyAssertion::json() const {
    // An assertion reports credProps as null.
    return credential(credentialId,
                      JSONValue::object({
                          {"clientDataJSON", clientDataJSON},
                          {"authenticatorData", authenticatorData},
                          {"signature", signature},
                          {"userHandle", JSONValue::optional(userHandle)},
                      }),
                      JSONValue::object({{"credProps", JSONValue::null()}}));
}

JSONValue PasskeyRegistration::json() const {
    // Transports are fixed to "internal" and "hybrid", and credProps to rk true; only the id,
    // client data and attestation object come from the record.
    return credential(credentialId,
                      JSONValue::object({
                          {"clientDataJSON", clientDataJSON},
                          {"attestationObject", attestationObject},
                          {"transports", JSONValue::array({"internal", "hybrid"})},
                      }),
                      JSONValue::object({{"credProps", JSONValue::object({{"rk", true}})}}));
}

} // namespace veltrune
