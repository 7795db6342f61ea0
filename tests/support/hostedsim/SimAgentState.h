#pragma once

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace veltrune::test {

// What the scripted agent service keeps between its runs, in one JSON file: whether its job
// and the recovery helper's are loaded, its enrollment and its shared folders. The agent and
// systemctl stand-ins change it; the scripted hosted service reads it to answer the agent's
// health probe only while the job is loaded.
struct SimAgentState {
    struct Scope {
        QString id;
        QString label;
        QString path;
    };

    bool loaded = true;
    bool helperLoaded = true;
    bool enrolled = false;
    bool browseAll = false;
    std::vector<Scope> scopes;
    std::optional<QString> machineId;
    std::optional<QString> ownerId;
    std::optional<QString> installationId;
    int nextScope = 1;

    // A missing or unreadable file gives the first state: loaded, not enrolled.
    static SimAgentState load(const QString& path);
    bool save(const QString& path) const;

    // The status line every agent command prints.
    nlohmann::json status() const;
};

// The layout of a scripted agent home under `home`: "<home>/.local/share/veltrune/install.json"
// naming "<home>/agent" as the repository root, the front end "<home>/agent/bin/veltrune", a
// systemctl "<home>/agent/systemctl", the units of both jobs under "<home>/.config/systemd/user",
// and the state file "<home>/agent/state.json". Both programs are two-line scripts that run
// `program` (the scripted service's own binary) in its "agent" or "systemctl" mode.
struct SimAgentHome {
    QString home;

    QString dataHome() const { return home + QStringLiteral("/.local/share"); }
    QString configHome() const { return home + QStringLiteral("/.config"); }
    QString repoRoot() const { return home + QStringLiteral("/agent"); }
    QString frontEnd() const { return repoRoot() + QStringLiteral("/bin/veltrune"); }
    QString systemctl() const { return repoRoot() + QStringLiteral("/systemctl"); }
    QString stateFile() const { return repoRoot() + QStringLiteral("/state.json"); }

    // Lays everything out (an existing state file is kept); false with a reason on failure.
    bool layOut(const QString& program, const QUrl& origin, QString* failure) const;
};

// The stand-ins' command lines: `<program> agent --state FILE --origin URL <command> [args]`
// and `<program> systemctl --state FILE [--user] <subcommand> [args]`. They return the exit
// status.
int runAgentStandIn(const QStringList& arguments);
int runSystemctlStandIn(const QStringList& arguments);

} // namespace veltrune::test
