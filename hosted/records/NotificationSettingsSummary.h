#pragma once

#include "hosted/json/JSONValue.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// Whether notifications of one kind are on.
struct NotificationPreference {
    // A dotted code such as "machine.offline".
    QString kind;
    bool enabled = false;
    // The service's delivery style, kept as it came.
    std::optional<QString> style;

    static NotificationPreference decode(const nlohmann::json& json);
    // "kind", "enabled" and "style", the last one null when absent.
    JSONValue json() const;

    bool operator==(const NotificationPreference&) const = default;
};

// The account's notification settings.
struct NotificationSettingsSummary {
    // Sent back as the expected revision when a setting changes.
    QString revision;
    // The account-wide switch.
    bool enabled = false;
    // One per kind, in the service's order.
    std::vector<NotificationPreference> preferences;
    // The kinds this account may turn on.
    std::vector<QString> supportedKinds;

    static NotificationSettingsSummary decode(const nlohmann::json& json);

    bool operator==(const NotificationSettingsSummary&) const = default;
};

} // namespace veltrune
