/*
 * Moves through the set-up wizard and persists its progress. go() shows a step first, then starts
 * that step's work detached. advance() marks the current step completed and goes to the next one,
 * or finishes setup at done. Every change to the completed set is written as text under
 * completedKey; finishSetup and resetSetupProgress set and clear the flag under finishedKey.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/KeyValueStore.h"
#include "hosted/store/SetupFlow.h"

#include <algorithm>

namespace veltrune {

// Moving through the set-up wizard, what entering a step starts, and the persisted progress.

namespace {

const QString completedKey = QStringLiteral("veltrune.setup.completed");
const QString finishedKey = QStringLiteral("veltrune.setup.finished");

// The raw values in ascending order joined by "," ("0,1,2"); the empty set is the empty text.
QString encodeCompleted(const QSet<SetupStep>& completed) {
    std::vector<int> raw;
    raw.reserve(static_cast<std::size_t>(completed.size()));
    for (SetupStep step : completed) {
        raw.push_back(SetupSteps::rawValue(step));
    }
    // Sorting makes the text independent of QSet iteration order: the set {2,0,1} is always
    // written as "0,1,2".
    std::sort(raw.begin(), raw.end());
    QStringList pieces;
    for (int value : raw) {
        pieces.append(QString::number(value));
    }
    return pieces.join(QLatin1Char(','));
}

} // namespace

void SetupStore::go(SetupStep step) {
    setStep(step);
    // Counts as connected only when enrollment is Connected, the local enrollment belongs to the
    // signed-in user, and a machine is known.
    const bool connected = m_enrollment.is<EnrollmentState::Connected>() && enrolled() && m_machine.has_value();
    // Each step's work runs on its own; the step shows before it begins.
    switch (step) {
    case SetupStep::thisMac:
        // Entering the step again retries a failed attempt.
        if (m_user && !connected && !m_enrollment.is<EnrollmentState::Working>()) {
            detach(connectThisMac(), "Connecting this Mac");
        }
        break;
    case SetupStep::providers:
        detach(refreshProviders(), "Loading the providers");
        break;
    case SetupStep::stayAvailable:
        detach(loadNotificationSettings(), "Loading the notification settings");
        break;
    case SetupStep::phone:
        // Skipped when a link is already shown, so re-entering the step keeps the visible code.
        if (m_env.autoPoll && !m_pairing.link) {
            detach(showPairing(), "Showing the pairing code");
        }
        break;
    default:
        break;
    }
}

void SetupStore::advance() {
    const SetupStep current = m_step;
    markCompleted(current);
    // At done, advancing finishes setup; for other steps, a step with no next one stays where it
    // is.
    if (current == SetupStep::done) {
        finishSetup();
        return;
    }
    if (const auto following = SetupFlow::next(current)) {
        go(*following);
    }
}

void SetupStore::finishSetup() {
    markCompleted(SetupStep::done);
    m_env.defaults->setFlag(true, finishedKey);
    hidePairing();
    setPhase(AppPhase::dashboard);
}

void SetupStore::back() {
    if (const auto previous = SetupFlow::previous(m_step, m_user.has_value())) {
        go(*previous);
    }
}

void SetupStore::visit(SetupStep step) {
    if (SetupFlow::canVisit(step, m_step, m_completed, m_user.has_value(), enrolled())) {
        go(step);
    }
}

void SetupStore::begin(AccountMode mode) {
    setAccountMode(mode);
    setAccountStage(AccountStage::form());
    markCompleted(SetupStep::welcome);
    go(SetupStep::account);
}

void SetupStore::markCompleted(SetupStep step) {
    // A step already recorded changes nothing and does not rewrite the stored text.
    if (m_completed.contains(step)) {
        return;
    }
    edit(m_completed, [step](QSet<SetupStep>& completed) { completed.insert(step); });
    m_env.defaults->setText(encodeCompleted(m_completed), completedKey);
}

void SetupStore::resetSetupProgress(bool keepAccount) {
    QSet<SetupStep> kept;
    // Only welcome and account survive, and only if they were already completed.
    if (keepAccount) {
        for (SetupStep step : {SetupStep::welcome, SetupStep::account}) {
            if (m_completed.contains(step)) {
                kept.insert(step);
            }
        }
    }
    setCompleted(kept);
    m_env.defaults->setText(encodeCompleted(m_completed), completedKey);
    m_env.defaults->setFlag(false, finishedKey);
}

void SetupStore::signInAgain() {
    setSignedOutNotice(std::nullopt);
    setAccountMode(AccountMode::signIn);
    setAccountStage(AccountStage::form());
    setPassword(QString());
    setPhase(AppPhase::setup);
    // The step is set without go(), so no step work is started.
    setStep(SetupStep::account);
}

bool SetupStore::enrolled() const {
    if (!m_local || !m_local->enrolled) {
        return false;
    }
    const std::optional<QString> userId = m_user ? std::optional(m_user->id) : std::nullopt;
    // With no user, userId is empty, so only an ownerId that is also empty matches.
    return m_local->ownerId == userId;
}

} // namespace veltrune
