#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// One signed-in session of the account; `id` is its identity in lists.
struct DeviceSession {
    // The service's risk facts about the session.
    struct Risk {
        // Risk codes, in the service's order.
        std::vector<QString> signals;
        std::optional<QString> lastActiveAt;
        bool secondFactorUsed = false;

        static Risk decode(const nlohmann::json& json);
        bool operator==(const Risk&) const = default;
    };

    QString id;
    QString deviceId;
    QString deviceName;
    // The device's platform code ("ios", "android", "web", "macos", "telegram", ...).
    QString platform;
    QString createdAt;
    QString expiresAt;
    // Absent while the session is in use.
    std::optional<QString> revokedAt;
    // The session of this Mac's own sign-in.
    bool current = false;
    QString revision;
    Risk risk;
    bool pushEnabled = false;
    // Whether the app may sign the session out.
    bool revocable = false;

    static DeviceSession decode(const nlohmann::json& json);

    bool operator==(const DeviceSession&) const = default;
};

// The account's signed-in sessions.
struct DeviceSessionList {
    QString revision;
    // In the service's order.
    std::vector<DeviceSession> sessions;
    // The service sent only the most recent sessions.
    bool truncated = false;

    static DeviceSessionList decode(const nlohmann::json& json);

    // The sessions that are not signed out, in list order.
    std::vector<DeviceSession> active() const;

    bool operator==(const DeviceSessionList&) const = default;
};

} // namespace veltrune
