#include "hosted/records/DeviceSessionList.h"

#include "hosted/json/JSONDecoding.h"

#include <algorithm>
#include <iterator>

namespace veltrune {

using decoding::required;

DeviceSession::Risk DeviceSession::Risk::decode(const nlohmann::json& json) {
    return {required<std::vector<QString>>(json, "signals"),
            decoding::optional<QString>(json, "lastActiveAt"), required<bool>(json, "secondFactorUsed")};
}

DeviceSession DeviceSession::decode(const nlohmann::json& json) {
    return {required<QString>(json, "id"),
            required<QString>(json, "deviceId"),
            required<QString>(json, "deviceName"),
            required<QString>(json, "platform"),
            required<QString>(json, "createdAt"),
            required<QString>(json, "expiresAt"),
            decoding::optional<QString>(json, "revokedAt"),
            required<bool>(json, "current"),
            required<QString>(json, "revision"),
            required<Risk>(json, "risk"),
            required<bool>(json, "pushEnabled"),
            required<bool>(json, "revocable")};
}

DeviceSessionList DeviceSessionList::decode(const nlohmann::json& json) {
    return {required<QString>(json, "revision"), required<std::vector<DeviceSession>>(json, "sessions"),
            required<bool>(json, "truncated")};
}

std::vector<DeviceSession> DeviceSessionList::active() const {
    std::vector<DeviceSession> result;
    std::copy_if(sessions.begin(), sessions.end(), std::back_inserter(result),
                 [](const DeviceSession& session) { return !session.revokedAt.has_value(); });
    return result;
}

} // namespace veltrune
