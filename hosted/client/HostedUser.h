#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace veltrune {

// The signed-in user.
struct HostedUser {
    QString id;
    QString email;
    QString displayName;

    // Every member is required. Throws DecodingError.
    static HostedUser decode(const nlohmann::json& json);

    bool operator==(const HostedUser&) const = default;
};

} // namespace veltrune
