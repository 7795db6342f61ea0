#include "hosted/local/ProcessAgentControl.h"

#include "hosted/client/HostedError.h"
#include "hosted/client/URLSessionTransport.h"
#include "hosted/local/ProcessRunner.h"

#include <QCoroFuture>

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

QCoro::Task<ProcessAgentControl::Output> ProcessAgentControl::execute(QString executable, QStringList arguments,
                                                                      std::optional<QByteArray> input) {
    // The runner, not this frame, owns the child: it runs on to the child's exit whatever
    // becomes of the caller.
    ProcessRunner::Outcome outcome = co_await ProcessRunner::start(executable, arguments, input);
    if (!outcome.launched) {
        throw HostedError::agentMissing();
    }
    co_return std::move(outcome.output);
}

} // namespace veltrune
