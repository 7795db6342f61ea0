/*
 * Decodes one installed provider and its models from service JSON. Only engineVersion may be
 * absent; capabilities and models are required arrays whose elements are decoded as QString and
 * Model. The designated initializers must follow the header's member order.
 */
#include "hosted/records/ProviderInstallation.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

ProviderInstallation::Model ProviderInstallation::Model::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .id = required<QString>(json, "id"),
        .name = required<QString>(json, "name"),
    };
}

ProviderInstallation ProviderInstallation::decode(const nlohmann::json& json) {
    using namespace decoding;
    // health and observedAt are kept as the service sent them; nothing here checks their values.
    return {
        .id = required<QString>(json, "id"),
        .machineId = required<QString>(json, "machineId"),
        .providerId = required<QString>(json, "providerId"),
        .displayLabel = required<QString>(json, "displayLabel"),
        .health = required<QString>(json, "health"),
        .observedAt = required<QString>(json, "observedAt"),
        .engineVersion = optional<QString>(json, "engineVersion"),
        .capabilities = required<std::vector<QString>>(json, "capabilities"),
        .models = required<std::vector<Model>>(json, "models"),
    };
}

} // namespace veltrune
