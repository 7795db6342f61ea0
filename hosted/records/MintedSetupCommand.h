#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace veltrune {

// A setup command just created by POST "/v1/machine-enrollments/tokens": the only record
// that carries the command line itself, which works once until `expiresAt`.
struct MintedSetupCommand {
    QString id;
    QString command;
    QString expiresAt;
    QString revision;

    static MintedSetupCommand decode(const nlohmann::json& json);

    bool operator==(const MintedSetupCommand&) const = default;
};

} // namespace veltrune
