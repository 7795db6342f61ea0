/*
 * Reads the signed-in user's three text members from JSON. A missing or mistyped member makes
 * decode throw.
 */
#include "hosted/client/HostedUser.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

HostedUser HostedUser::decode(const nlohmann::json& json) {
    return {
        .id = decoding::required<QString>(json, "id"),
        .email = decoding::required<QString>(json, "email"),
        .displayName = decoding::required<QString>(json, "displayName"),
    };
}

} // namespace veltrune
