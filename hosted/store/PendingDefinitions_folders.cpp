#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedError.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/local/AgentJob.h"
#include "hosted/store/LoginItemControlling.h"

// Temporary until the other flow lands: minimal definitions of methods that the folders,
// keep-awake, service and updates flows call, so that they link and can be tested. The
// start-up and navigation flows define the real ones; this file goes when they land.

namespace veltrune {

// Temporary until the other flow lands (navigation): this computer is enrolled for the
// signed-in user.
bool SetupStore::enrolled() const {
    if (!m_local || !m_local->enrolled) {
        return false;
    }
    const std::optional<QString> userId = m_user ? std::optional(m_user->id) : std::nullopt;
    return m_local->ownerId == userId;
}

// Temporary until the other flow lands (start-up): the local agent's status, health, the
// recovery helper's job and the login item.
QCoro::Task<void> SetupStore::refreshLocal() {
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<AgentControlling> agent = m_env.agent;
    try {
        LocalAgentStatus status = co_await agent->run(QStringLiteral("status"));
        if (!self) co_return;
        setLocal(std::move(status));
        clearError(StoreArea::service);
    } catch (...) {
        const ErrorCopy copy = HostedError::from(std::current_exception()).copy(computerName);
        if (!self) co_return;
        edit(m_errors, [&copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(StoreArea::service, copy); });
    }
    std::optional<LocalAgentHealth> health = co_await agent->health();
    if (!self) co_return;
    setAgentHealth(std::move(health));
    const LocalJobState job = co_await agent->job(AgentJob::sentinel);
    if (!self) co_return;
    setHelperJob(job);
    setLoginItemState(m_env.loginItem->state());
}

} // namespace veltrune
