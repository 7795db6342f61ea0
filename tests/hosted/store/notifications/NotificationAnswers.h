/*
 * Builds notification-settings records for tests, along with the JSON bytes a settings answer
 * carries, so a test can set state directly or queue the same data as a reply. The three strings
 * are the availability kinds that the switch in the store's tests is built on.
 */
#pragma once

#include "hosted/json/JSONValue.h"
#include "hosted/records/NotificationSettingsSummary.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Notification settings as records and as the service writes them.
namespace veltrune::test::notifications {

inline const QString offline = QStringLiteral("machine.offline");
inline const QString asleep = QStringLiteral("machine.asleep");
inline const QString online = QStringLiteral("machine.online");

// A preference with no style unless one is given; a missing style is written as null in saved
// bodies.
inline NotificationPreference preference(const QString& kind, bool enabled,
                                         std::optional<QString> style = std::nullopt) {
    return NotificationPreference{kind, enabled, std::move(style)};
}

// The revision defaults to r1, and supported becomes supportedKinds as given, order kept.
inline NotificationSettingsSummary settings(bool enabled, std::vector<NotificationPreference> preferences,
                                            std::vector<QString> supported, const QString& revision = QStringLiteral("r1")) {
    return NotificationSettingsSummary{revision, enabled, std::move(preferences), std::move(supported)};
}

// Serialises each preference through its own json() and the supported kinds as plain strings,
// under the same four keys the summary has.
inline QByteArray answer(const NotificationSettingsSummary& summary) {
    JSONValue::Array preferences;
    for (const NotificationPreference& value : summary.preferences) {
        preferences.push_back(value.json());
    }
    JSONValue::Array supported;
    for (const QString& kind : summary.supportedKinds) {
        supported.emplace_back(kind);
    }
    return JSONValue::object({
                                 {QStringLiteral("revision"), summary.revision},
                                 {QStringLiteral("enabled"), summary.enabled},
                                 {QStringLiteral("preferences"), JSONValue(preferences)},
                                 {QStringLiteral("supportedKinds"), JSONValue(supported)},
                             })
        .data();
}

} // namespace veltrune::test::notifications
