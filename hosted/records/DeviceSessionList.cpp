/*
 * Decodes the session list answer: the list holds DeviceSession objects, each carrying a nested
 * Risk object. active() then filters the decoded list without reordering it. Nothing here catches,
 * so a decoding error in any one session fails the whole list.
 */
#include "hosted/records/DeviceSessionList.h"

#include "hosted/json/JSONDecoding.h"

#include <algorithm>
#include <iterator>

namespace veltrune {

using decoding::required;

DeviceSession::Risk DeviceSession::Risk::decode(const nlohmann::json& json) {
    // Designated initializers must follow the members' declaration order, so reordering the fields
    // of DeviceSession or Risk means reordering these lines, or the build fails.
    return {
        .signals = required<std::vector<QString>>(json, "signals"),
        .lastActiveAt = decoding::optional<QString>(json, "lastActiveAt"),
        .secondFactorUsed = required<bool>(json, "secondFactorUsed"),
    };
}

DeviceSession DeviceSession::decode(const nlohmann::json& json) {
    return {
        .id = required<QString>(json, "id"),
        .deviceId = required<QString>(json, "deviceId"),
        .deviceName = required<QString>(json, "deviceName"),
        .platform = required<QString>(json, "platform"),
        .createdAt = required<QString>(json, "createdAt"),
        .expiresAt = required<QString>(json, "expiresAt"),
        .revokedAt = decoding::optional<QString>(json, "revokedAt"),
        .current = required<bool>(json, "current"),
        .revision = required<QString>(json, "revision"),
        .risk = required<Risk>(json, "risk"),
        .pushEnabled = required<bool>(json, "pushEnabled"),
        .revocable = required<bool>(json, "revocable"),
    };
}

DeviceSessionList DeviceSessionList::decode(const nlohmann::json& json) {
    return {
        .revision = required<QString>(json, "revision"),
        .sessions = required<std::vector<DeviceSession>>(json, "sessions"),
        .truncated = required<bool>(json, "truncated"),
    };
}

// Returns copies, so the result stays valid after the list changes. A session is kept only when
// revokedAt is absent, whatever its expiresAt says; a list where every session is revoked gives an
// empty vector.
std::vector<DeviceSession> DeviceSessionList::active() const {
    std::vector<DeviceSession> result;
    std::copy_if(sessions.begin(), sessions.end(), std::back_inserter(result),
                 [](const DeviceSession& session) { return !session.revokedAt.has_value(); });
    return result;
}

} // namespace veltrune
