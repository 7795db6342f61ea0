#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// The outcome of a command that the recovery helper carried out.
struct SentinelResult {
    QString kind;
    std::optional<QString> code;
    std::optional<QString> detail;
    std::optional<QString> reason;
    QString observedAt;

    static SentinelResult decode(const nlohmann::json& json);

    bool operator==(const SentinelResult&) const = default;
};

// The recovery helper of one machine (the service calls it "sentinel"). Presence and command
// states stay the texts the service sent.
struct SentinelStatusView {
    // The most recent command sent to the recovery helper.
    struct LastCommand {
        QString id;
        QString kind;
        QString state;
        QString requestedAt;
        std::optional<QString> settledAt;
        std::optional<SentinelResult> result;

        static LastCommand decode(const nlohmann::json& json);

        bool operator==(const LastCommand&) const = default;
    };

    QString machineId;
    QString revision;
    QString presence;
    std::optional<QString> version;
    std::optional<QString> lastStartedAt;
    std::optional<QString> observedAt;
    std::vector<QString> supportedCommands;
    std::optional<LastCommand> lastCommand;

    static SentinelStatusView decode(const nlohmann::json& json);

    bool operator==(const SentinelStatusView&) const = default;
};

} // namespace veltrune
