#pragma once

#include "hosted/local/ProcNetTcp.h"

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

    // The same, believed only when what answers on 127.0.0.1:`port` is this user's own: any local
    // program may listen on the port, and one of another user must not pass for the user's agent.
    // The listeners' owners come from the kernel's socket tables unless `owners` is given, the
    // user is this process's unless `uid` is.
    static std::optional<LocalAgentHealth> fromOwnListener(const QByteArray& body, quint16 port,
                                                           const ProcNetTcp::ListenerOwners& owners = {},
                                                           std::optional<std::uint32_t> uid = std::nullopt);

    bool operator==(const LocalAgentHealth&) const = default;
};

} // namespace veltrune
