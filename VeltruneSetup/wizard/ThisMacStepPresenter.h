#pragma once

#include "hosted/local/LocalAgentStatus.h"
#include "hosted/store/EnrollmentState.h"

#include <QString>

#include <optional>

namespace veltrune {

// What the "Connect this Mac" step shows in its content column.
enum class ThisMacContent {
    // Not connected yet, or connecting: the pending card.
    pending,
    // The last attempt failed: its copy with "Try again".
    failed,
    // Connected: the connected card, then the privacy and tip rows.
    connected,
    // Connected, but the local agent reports a broken credential: the connection-problem card in
    // place of the connected card, then the same rows.
    connectionProblem,
};

ThisMacContent thisMacContent(const EnrollmentState& enrollment, bool needsConnectionFix);

// How "Try again" connects after a failure: sharing again (a reissued credential) when the local
// agent's last status reports its credential rejected, connecting afresh otherwise (no status,
// an unavailable credential, or any other connectivity).
enum class ThisMacRetry { shareAgain, connect };

ThisMacRetry thisMacRetry(const std::optional<LocalAgentStatus>& local);

// "Continue" is ready exactly when this Mac is connected.
bool thisMacCanContinue(const EnrollmentState& enrollment);

// "Save" takes a draft that is not empty once leading and trailing spaces and tabs are gone.
bool renameDraftSavable(const QString& draft);

// A draft the store would refuse for its length (SetupStore::machineNameTooLong).
bool renameDraftTooLong(const QString& draft);

// What the editor says under the field about a draft that is too long.
QString renameTooLongHint();

} // namespace veltrune
