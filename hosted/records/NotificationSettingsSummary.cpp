/*
 * Decodes the notification settings and writes one preference back as JSON with the same three
 * keys that decode reads.
 */
#include "hosted/records/NotificationSettingsSummary.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

NotificationPreference NotificationPreference::decode(const nlohmann::json& json) {
    return {required<QString>(json, "kind"), required<bool>(json, "enabled"),
            decoding::optional<QString>(json, "style")};
}

JSONValue NotificationPreference::json() const {
    return JSONValue::object({{"kind", kind}, {"enabled", enabled}, {"style", JSONValue::optional(style)}});
}

NotificationSettingsSummary NotificationSettingsSummary::decode(const nlohmann::json& json) {
    // The account switch and the per-kind preferences are stored apart, so a preference may read
    // enabled while the account switch is off.
    return {required<QString>(json, "revision"), required<bool>(json, "enabled"),
            required<std::vector<NotificationPreference>>(json, "preferences"),
            required<std::vector<QString>>(json, "supportedKinds")};
}

} // namespace veltrune
