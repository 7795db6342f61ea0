#pragma once

#include "hosted/local/AgentHome.h"
#include "hosted/local/RuntimeInstalling.h"
#include "platform/Bundle.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace veltrune {

// Installs the agent service that ships with the app by running the shipped copy's install
// script, which does all the work (files, "install.json", the service unit). Its fields are
// fixed at construction; the state lives in the user's files.
class BundledRuntimeInstaller : public RuntimeInstalling {
public:
    // The app's bundle and the folders of the user to install for.
    BundledRuntimeInstaller(const Bundle& bundle, const AgentHome& home);

    bool needsInstall() override;
    QCoro::Task<void> install() override;

    // The target text of the "current" link among the installed builds (never resolved), or
    // none when the link is missing or cannot be read.
    std::optional<QString> installedBuild() const;

    // The decision rule: install when the installed build is absent or older than the shipped
    // one, or the same but incomplete. Either number that is not a decimal integer (an optional
    // sign, then digits, within 64 bits) means no.
    static bool shouldInstall(const QString& bundled, const std::optional<QString>& installed, bool complete);

    const std::filesystem::path& runtime() const { return m_runtime; }
    const std::optional<QString>& build() const { return m_build; }
    const std::filesystem::path& versions() const { return m_versions; }
    const std::filesystem::path& installRecord() const { return m_installRecord; }
    // The agent service's unit file.
    const std::filesystem::path& agentJob() const { return m_agentJob; }

private:
    std::filesystem::path m_runtime;
    std::optional<QString> m_build;
    std::filesystem::path m_versions;
    std::filesystem::path m_installRecord;
    std::filesystem::path m_agentJob;
};

} // namespace veltrune
