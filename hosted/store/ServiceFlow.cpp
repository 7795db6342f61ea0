#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/local/AgentJob.h"
#include "hosted/status/VTStatus.h"

#include <utility>

namespace veltrune {

// The local agent service and its recovery helper as the This Mac page shows them, fresh
// health figures from the hosted service, and starting, stopping and restarting the two jobs.

namespace {

// The connectivity codes that mean the agent's credential can no longer be used.
const QString credentialUnavailable = QStringLiteral("credential_unavailable");
const QString credentialRejected = QStringLiteral("credential_rejected");

} // namespace

bool SetupStore::needsConnectionFix() const {
    if (!enrolled() || !m_local) {
        return false;
    }
    return m_local->connectivity == credentialUnavailable || m_local->connectivity == credentialRejected;
}

QString SetupStore::notReportedInReason() const {
    if (m_local && enrolled()) {
        if (m_local->connectivity == credentialUnavailable) {
            return QStringLiteral("Repair this Mac's connection first.");
        }
        if (m_local->connectivity == credentialRejected) {
            return QStringLiteral("Share this Mac again first.");
        }
    }
    return QStringLiteral("Waiting for this Mac to report in.");
}

VTStatusValue SetupStore::serviceStatus() const {
    if (!m_local) {
        return VTStatusValue::unknown();
    }
    // The service's own job, in the words every job is shown with.
    if (!m_local->installed) {
        return VTStatus::job(LocalJobState::notInstalled);
    }
    return VTStatus::job(m_local->loaded ? LocalJobState::running : LocalJobState::stopped);
}

VTStatusValue SetupStore::recoveryHelperStatus() const {
    // The hosted service's view while it has one; the service manager's otherwise.
    if (m_ops && m_ops->sentinel.presence != QStringLiteral("unknown")) {
        return VTStatus::recoveryHelper(m_ops->sentinel.presence);
    }
    return VTStatus::job(m_helperJob);
}

std::optional<QString> SetupStore::serviceVersion() const {
    if (!m_agentHealth || !m_agentHealth->version || *m_agentHealth->version == QStringLiteral("unknown")) {
        return std::nullopt;
    }
    return m_agentHealth->version;
}

QCoro::Task<void> SetupStore::askForHealth() {
    if (!m_machine || !m_ops) {
        co_return;
    }
    const QString machineId = m_machine->id;
    const QString revision = m_ops->telemetry.revision;

    Action action(this, StoreActivity::telemetry, StoreArea::health);
    if (!action) co_return;
    try {
        const std::shared_ptr<HostedAPI> api = m_env.api;
        const QString path = QStringLiteral("/v1/machines/") + pathSegment(machineId) + QStringLiteral("/telemetry/refresh");
        const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), revision}});
        const QByteArray answer =
            co_await api->send(QStringLiteral("POST"), path, {}, body, true, freshKey(), std::nullopt, true, 60);
        if (!action) co_return;
        MachineTelemetryView telemetry = HostedAPI::decode<MachineTelemetryView>(answer);
        // The view may have gone meanwhile (signed out, stopped sharing): then the answer is dropped.
        if (m_ops) {
            edit(m_ops, [&telemetry](std::optional<MachineOpsView>& ops) { ops->telemetry = std::move(telemetry); });
        }
        setLastUpdated(m_env.now());
    } catch (...) {
        action.fail(std::current_exception());
    }
}

// The three service actions refresh what the page shows when they end, also when they were
// skipped because the same action was still running.

QCoro::Task<void> SetupStore::restartService() {
    const QPointer<SetupStore> self(this);
    {
        Action action(this, StoreActivity::restartService, StoreArea::service);
        if (action) {
            try {
                const std::shared_ptr<AgentControlling> agent = m_env.agent;
                co_await agent->run(QStringLiteral("stop"));
                if (!action) co_return;
                LocalAgentStatus status = co_await agent->run(QStringLiteral("start"));
                if (!action) co_return;
                setLocal(std::move(status));
                actionDone(Fresh::local);
                setToast(VTToastMessage(QStringLiteral("Veltrune service restarted"), QStringLiteral("arrow.clockwise"),
                                        VTRole::success));
            } catch (...) {
                action.fail(std::current_exception());
            }
        }
    }
    // A failed command may have ended while the store went away.
    if (!self) co_return;
    co_await refreshLocal();
}

QCoro::Task<void> SetupStore::setServiceRunning(bool running) {
    const QPointer<SetupStore> self(this);
    {
        Action action(this, StoreActivity::toggleService, StoreArea::service);
        if (action) {
            try {
                const std::shared_ptr<AgentControlling> agent = m_env.agent;
                LocalAgentStatus status = co_await agent->run(running ? QStringLiteral("start") : QStringLiteral("stop"));
                if (!action) co_return;
                setLocal(std::move(status));
                actionDone(Fresh::local);
                setToast(running ? VTToastMessage(QStringLiteral("Veltrune service started"),
                                                  QStringLiteral("play.circle"), VTRole::success)
                                 : VTToastMessage(QStringLiteral("Veltrune service stopped"),
                                                  QStringLiteral("stop.circle"), VTRole::info));
            } catch (...) {
                action.fail(std::current_exception());
            }
        }
    }
    // A failed command may have ended while the store went away.
    if (!self) co_return;
    co_await refreshLocal();
}

QCoro::Task<void> SetupStore::restartRecoveryHelper() {
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<AgentControlling> agent = m_env.agent;
    {
        Action action(this, StoreActivity::restartHelper, StoreArea::service);
        if (action) {
            try {
                co_await agent->restart(AgentJob::sentinel);
                if (!action) co_return;
                setToast(VTToastMessage(QStringLiteral("Recovery helper restarted"), QStringLiteral("lifepreserver"),
                                        VTRole::success));
            } catch (...) {
                action.fail(std::current_exception());
            }
        }
    }
    if (!self) co_return;
    // Leaves the area's error alone, so a failed restart stays shown.
    const LocalJobState job = co_await agent->job(AgentJob::sentinel);
    if (!self) co_return;
    setHelperJob(job);
}

} // namespace veltrune
