#include "hosted/local/ProcessAgentControl.h"

#include "hosted/client/HostedError.h"
#include "hosted/client/URLSessionTransport.h"

namespace veltrune {

ProcessAgentControl::ProcessAgentControl(int healthPort) : ProcessAgentControl(AgentHome::current(), healthPort) {}

ProcessAgentControl::ProcessAgentControl(AgentHome home, int healthPort, QString serviceManager)
    : m_installRecord(home.installRecord()),
      m_healthURL(QStringLiteral("http://127.0.0.1:%1/api/health/").arg(healthPort)),
      m_serviceManager(std::move(serviceManager), home.launchAgents()),
      m_transport(std::make_shared<URLSessionTransport>()) {}

ProcessAgentControl::~ProcessAgentControl() = default;

QCoro::Task<LocalAgentStatus> ProcessAgentControl::run(QString, QStringList, std::optional<QByteArray>) {
    throw HostedError::agentMissing();
    co_return LocalAgentStatus{};
}

QCoro::Task<std::optional<LocalAgentHealth>> ProcessAgentControl::health() { co_return std::nullopt; }

QCoro::Task<LocalJobState> ProcessAgentControl::job(QString) { co_return LocalJobState::unknown; }

QCoro::Task<void> ProcessAgentControl::restart(QString) {
    throw HostedError::agentMissing();
    co_return;
}

ProcessAgentControl::CommandLine ProcessAgentControl::commandLine(const QString&, const QStringList&) const {
    throw HostedError::agentMissing();
}

LocalJobState ProcessAgentControl::jobState(const QByteArray& print) {
    return ServiceManager::parseShow(print).running() ? LocalJobState::running : LocalJobState::stopped;
}

QCoro::Task<ProcessAgentControl::Output> ProcessAgentControl::execute(QString, QStringList, std::optional<QByteArray>) {
    throw HostedError::agentMissing();
    co_return Output{};
}

} // namespace veltrune
