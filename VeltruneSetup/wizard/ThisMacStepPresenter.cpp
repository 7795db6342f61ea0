/*
 * Free functions with no state that turn store state into the "Connect this Mac" step's choices:
 * which card to show, how a retry connects, when Continue is ready, and whether a rename draft may
 * be saved.
 */
#include "VeltruneSetup/wizard/ThisMacStepPresenter.h"

#include "hosted/store/SetupStore.h"

namespace veltrune {

// Failed is checked first, so it wins over every other state. needsConnectionFix only matters once
// connected.
ThisMacContent thisMacContent(const EnrollmentState& enrollment, bool needsConnectionFix) {
    if (enrollment.is<EnrollmentState::Failed>()) {
        return ThisMacContent::failed;
    }
    if (enrollment.is<EnrollmentState::Connected>()) {
        return needsConnectionFix ? ThisMacContent::connectionProblem : ThisMacContent::connected;
    }
    return ThisMacContent::pending;
}

ThisMacRetry thisMacRetry(const std::optional<LocalAgentStatus>& local) {
    if (local && local->connectivity == QStringLiteral("credential_rejected")) {
        return ThisMacRetry::shareAgain;
    }
    return ThisMacRetry::connect;
}

bool thisMacCanContinue(const EnrollmentState& enrollment) {
    return enrollment.is<EnrollmentState::Connected>();
}

// Only spaces and tabs count as blank, so a draft of just a newline is savable.
bool renameDraftSavable(const QString& draft) {
    for (const QChar c : draft) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            return true;
        }
    }
    return false;
}

bool renameDraftTooLong(const QString& draft) {
    return SetupStore::machineNameTooLong(draft);
}

QString renameTooLongHint() {
    return QStringLiteral("Use 120 characters or fewer.");
}

} // namespace veltrune
