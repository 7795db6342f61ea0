/*
 * Maps the local agent's connectivity string to the connection card's problem. Two exact values
 * yield a repair or a share-again problem with its symbol, texts and button title. No status, not
 * enrolled, or any other value yields none.
 */
#include "VeltruneSetup/panels/ConnectionProblemPresenter.h"

namespace veltrune {

std::optional<ConnectionProblem> connectionProblem(const std::optional<LocalAgentStatus>& local, bool enrolled) {
    if (!local || !enrolled) {
        return std::nullopt;
    }
    // The comparison is exact and case-sensitive: "Credential_Unavailable" yields no problem.
    if (local->connectivity == QStringLiteral("credential_unavailable")) {
        return ConnectionProblem{
            ConnectionProblem::Action::repair,
            QStringLiteral("wrench.and.screwdriver"),
            QStringLiteral("This Mac's saved connection needs a one-time repair"),
            QStringLiteral("macOS may ask you to allow Veltrune to use its saved item in your Keychain once."),
            QStringLiteral("Repair"),
        };
    }
    if (local->connectivity == QStringLiteral("credential_rejected")) {
        return ConnectionProblem{
            ConnectionProblem::Action::shareAgain,
            QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("Veltrune no longer accepts this Mac's connection"),
            QStringLiteral("Your phone can't use this Mac until you share it again. Your folders and settings on "
                           "this Mac stay as they are."),
            QStringLiteral("Share this Mac again"),
        };
    }
    // Also reached for an empty connectivity string.
    return std::nullopt;
}

} // namespace veltrune
