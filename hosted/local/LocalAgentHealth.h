#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace veltrune {

// The answer of the local agent service's health endpoint.
struct LocalAgentHealth {
    bool ok = false;
    QString service;
    std::optional<QString> version;
    std::optional<std::int64_t> build;
    std::optional<QString> connectivity;

    // The service name the agent answers with.
    static QString agentService() { return QStringLiteral("veltrune-agent"); }

    static LocalAgentHealth decode(const nlohmann::json& json);

    // The body of a 200 answer as the agent's health, or none when it does not decode or
    // names another service. `ok` is not looked at.
    static std::optional<LocalAgentHealth> fromAnswer(const QByteArray& body);

    bool operator==(const LocalAgentHealth&) const = default;
};

} // namespace veltrune
