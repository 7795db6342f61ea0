/*
 * Reads the health answer into HostedHealth; version is the only field read as optional.
 */
#include "hosted/records/HostedHealth.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

HostedHealth HostedHealth::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {required<bool>(json, "ok"), required<QString>(json, "service"),
            required<bool>(json, "emailDeliveryConfigured"), optional<QString>(json, "version")};
}

} // namespace veltrune
