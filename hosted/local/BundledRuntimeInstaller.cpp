#include "hosted/local/BundledRuntimeInstaller.h"

#include "hosted/client/HostedError.h"

namespace veltrune {

BundledRuntimeInstaller::BundledRuntimeInstaller(const Bundle& bundle, const AgentHome& home)
    : m_runtime(bundle.runtime()),
      m_build(bundle.runtimeBuild()),
      m_versions(home.versions()),
      m_installRecord(home.installRecord()),
      m_agentJob(home.launchAgents() / "com.veltrune.agent.service") {}

bool BundledRuntimeInstaller::needsInstall() { return false; }

QCoro::Task<void> BundledRuntimeInstaller::install() { co_return; }

std::optional<QString> BundledRuntimeInstaller::installedBuild() const { return std::nullopt; }

bool BundledRuntimeInstaller::shouldInstall(const QString&, const std::optional<QString>&, bool) { return false; }

} // namespace veltrune
