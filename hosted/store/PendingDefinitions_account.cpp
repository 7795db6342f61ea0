// Temporary until the other flows land: the lead deletes this file when merging them.
//
// The account flows call these methods of the navigation, status-summary and connect flows,
// which are built beside them. These stand-ins only let the account branch link and test on
// its own; they follow the methods' contracts as far as the account flows' tests rely on them.
#include "hosted/store/SetupStore.h"

#include "hosted/client/KeyValueStore.h"
#include "hosted/local/AgentControlling.h"

#include <algorithm>

namespace veltrune {

QString SetupStore::deviceId() {
    const QString key = QStringLiteral("veltrune.hosted.deviceId");
    if (const std::optional<QString> stored = m_env.defaults->text(key)) {
        return *stored;
    }
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_env.defaults->setText(created, key);
    return created;
}

JSONValue::Object SetupStore::deviceFields() {
    return {
        {QStringLiteral("deviceId"), deviceId()},
        {QStringLiteral("deviceName"), m_env.macName},
        {QStringLiteral("platform"), QStringLiteral("macos")},
    };
}

void SetupStore::markCompleted(SetupStep step) {
    if (m_completed.contains(step)) {
        return;
    }
    edit(m_completed, [step](QSet<SetupStep>& completed) { completed.insert(step); });
    QList<int> raw;
    for (SetupStep done : m_completed) {
        raw.append(SetupSteps::rawValue(done));
    }
    std::sort(raw.begin(), raw.end());
    QStringList texts;
    for (int value : raw) {
        texts.append(QString::number(value));
    }
    m_env.defaults->setText(texts.join(QLatin1Char(',')), QStringLiteral("veltrune.setup.completed"));
}

bool SetupStore::enrolled() const {
    return m_local && m_local->enrolled &&
           m_local->ownerId == (m_user ? std::optional<QString>(m_user->id) : std::nullopt);
}

void SetupStore::go(SetupStep step) {
    setStep(step);
    if (step == SetupStep::thisMac && m_user && !m_enrollment.is<EnrollmentState::Working>() &&
        !(m_enrollment.is<EnrollmentState::Connected>() && enrolled() && m_machine)) {
        detach(connectThisMac(), "Connecting this computer");
    }
}

void SetupStore::signInAgain() {
    setSignedOutNotice(std::nullopt);
    setAccountMode(AccountMode::signIn);
    setAccountStage(AccountStage::form());
    setPassword(QString());
    setPhase(AppPhase::setup);
    setStep(SetupStep::account);
}

QCoro::Task<void> SetupStore::connectThisMac() {
    const QPointer<SetupStore> self(this);
    try {
        LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("status"));
        if (!self) {
            co_return;
        }
        setLocal(std::move(status));
    } catch (...) {
    }
}

} // namespace veltrune
