/*
 * Decides whether the bundled runtime build must be installed for the agent service, and runs the
 * bundle's install script. needsInstall() checks for a bundled build and a runnable node, reads
 * the installed build from the versions/current link and leaves the choice to shouldInstall().
 * install() runs the script under bash with the build as its argument and turns any failure into
 * HostedError::agent.
 */
#include "hosted/local/BundledRuntimeInstaller.h"

#include "hosted/client/HostedError.h"
#include "hosted/local/AgentJob.h"
#include "hosted/local/ProcessAgentControl.h"
#include "hosted/local/StandardErrorTail.h"

#include <QFile>

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include <unistd.h>

namespace veltrune {

namespace {

// A decimal integer: an optional sign, then digits only, within 64 bits.
std::optional<std::int64_t> decimal(const QString& text) {
    // A '+' is dropped because from_chars does not accept one, while a '-' stays for from_chars
    // and the digit check starts after it. "+-5" and "" fail, and a value too large for 64 bits
    // fails in from_chars.
    std::string digits = text.toStdString();
    std::size_t first = 0;
    if (!digits.empty() && digits.front() == '+') {
        digits.erase(0, 1);
    } else if (!digits.empty() && digits.front() == '-') {
        first = 1;
    }
    if (digits.size() == first) {
        return std::nullopt;
    }
    for (std::size_t index = first; index < digits.size(); ++index) {
        if (digits[index] < '0' || digits[index] > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

BundledRuntimeInstaller::BundledRuntimeInstaller(const Bundle& bundle, const AgentHome& home)
    : m_runtime(bundle.runtime()),
      m_build(bundle.runtimeBuild()),
      m_versions(home.versions()),
      m_installRecord(home.installRecord()),
      m_agentJob(home.launchAgents() / ServiceManager::unitName(AgentJob::agent).toStdString()) {}

bool BundledRuntimeInstaller::needsInstall() {
    if (!m_build) {
        return false;
    }
    if (!isExecutableFile(m_runtime / "bin" / "node")) {
        return false;
    }
    // A missing install record or agent unit marks the install as incomplete, which makes the same
    // build install again.
    const bool complete = fileExists(m_installRecord) && fileExists(m_agentJob);
    return shouldInstall(*m_build, installedBuild(), complete);
}

QCoro::Task<void> BundledRuntimeInstaller::install() {
    if (!m_build) {
        co_return;
    }
    const QString script = QFile::decodeName((m_runtime / "scripts" / "app-install.sh").c_str());
    const QStringList arguments{script, *m_build};
    std::optional<ProcessAgentControl::Output> output;
    // A failure to run the script is reported with a fixed message. A script that runs but exits
    // with a nonzero status is reported with the end of its standard error.
    try {
        output = co_await ProcessAgentControl::execute(QStringLiteral("/bin/bash"), arguments);
    } catch (const HostedError&) {
        throw HostedError::agent(QStringLiteral("macOS didn't let Veltrune set itself up."));
    }
    if (output->status != 0) {
        throw HostedError::agent(
            standardErrorTail(output->stderr, QStringLiteral("Veltrune couldn't set itself up on this Mac.")));
    }
}

std::optional<QString> BundledRuntimeInstaller::installedBuild() const {
    std::error_code error;
    // The link's target text is the build. A missing link or any other error gives no installed
    // build, and shouldInstall() then always installs.
    const std::filesystem::path target = std::filesystem::read_symlink(m_versions / "current", error);
    if (error) {
        return std::nullopt;
    }
    return QFile::decodeName(target.c_str());
}

bool BundledRuntimeInstaller::shouldInstall(const QString& bundled, const std::optional<QString>& installed,
                                            bool complete) {
    const std::optional<std::int64_t> ours = decimal(bundled);
    if (!ours) {
        return false;
    }
    if (!installed) {
        return true;
    }
    const std::optional<std::int64_t> theirs = decimal(*installed);
    if (!theirs) {
        return false;
    }
    // For example, with bundled "42": installed "41" installs, "42" installs only when incomplete,
    // and "43" or a non-number such as "dev" does not install.
    return *theirs < *ours || (*theirs == *ours && !complete);
}

} // namespace veltrune
