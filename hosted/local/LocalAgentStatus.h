#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// The status the agent's command-line front end prints as the last line of every command.
struct LocalAgentStatus {
    // One approved folder.
    struct Scope {
        // Passed to "revoke".
        QString id;
        // The folder's display name.
        QString label;

        static Scope decode(const nlohmann::json& json);
        bool operator==(const Scope&) const = default;
    };

    bool installed = false;
    // The service's job is loaded.
    bool loaded = false;
    // This computer is connected to an account.
    bool enrolled = false;
    // The service's link to the hosted service, as a wire word ("credential_rejected", ...).
    QString connectivity;
    // Every folder is shared, not only the approved ones.
    bool browseAll = false;
    std::vector<Scope> scopes;
    std::optional<QString> machineId;
    std::optional<QString> ownerId;
    std::optional<QString> installationId;

    static LocalAgentStatus decode(const nlohmann::json& json);

    // The status in a command's standard output: the last non-empty line (lines end at line
    // feeds), or the whole output when it has none. Throws DecodingError when that is not a
    // status object.
    static LocalAgentStatus fromOutput(const QByteArray& output);

    bool operator==(const LocalAgentStatus&) const = default;
};

} // namespace veltrune
