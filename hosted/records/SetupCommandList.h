#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// One setup command of the account, without its command text. `state` stays the text the
// service sent.
struct SetupCommandSummary {
    // What the command is for.
    struct Scope {
        QString machineName;
        std::optional<QString> platform;

        static Scope decode(const nlohmann::json& json);

        bool operator==(const Scope&) const = default;
    };

    QString id;
    QString revision;
    QString state;
    Scope scope;
    QString createdAt;
    QString expiresAt;
    std::optional<QString> redeemedMachineId;

    static SetupCommandSummary decode(const nlohmann::json& json);

    bool operator==(const SetupCommandSummary&) const = default;
};

// The account's setup commands, as GET "/v1/machine-enrollments/tokens" answers.
struct SetupCommandList {
    QString revision;
    std::vector<SetupCommandSummary> tokens;

    static SetupCommandList decode(const nlohmann::json& json);

    bool operator==(const SetupCommandList&) const = default;
};

} // namespace veltrune
