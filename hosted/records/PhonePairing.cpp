/*
 * Decodes a phone pairing claim and its status from service JSON; every member is required, and
 * expiresAt stays text.
 */
#include "hosted/records/PhonePairing.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

PhonePairing PhonePairing::decode(const nlohmann::json& json) {
    return {required<QString>(json, "claim"), required<QString>(json, "expiresAt")};
}

PhonePairingStatus PhonePairingStatus::decode(const nlohmann::json& json) {
    return {required<bool>(json, "claimed"), required<bool>(json, "activated")};
}

} // namespace veltrune
