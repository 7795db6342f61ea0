#pragma once

#include "hosted/local/LocalAgentStatus.h"

#include <QString>

#include <optional>

namespace veltrune {

// One of the two ways the agent service reports this Mac's link to be broken, and its remedy.
struct ConnectionProblem {
    enum class Action { repair, shareAgain };

    Action action;
    QString symbol;
    QString title;
    QString detail;
    QString buttonTitle;

    bool operator==(const ConnectionProblem&) const = default;
};

// The problem the connection card shows: the agent's connectivity text taken exactly as sent,
// and only while this Mac is enrolled for the signed-in user; none otherwise.
std::optional<ConnectionProblem> connectionProblem(const std::optional<LocalAgentStatus>& local, bool enrolled);

} // namespace veltrune
