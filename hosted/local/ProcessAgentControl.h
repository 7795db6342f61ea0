#pragma once

#include "hosted/local/AgentControlling.h"
#include "hosted/local/AgentHome.h"
#include "platform/ServiceManager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace veltrune {

class HTTPTransport;

// The one implementation of AgentControlling: runs the agent's front end "bin/veltrune" under
// the folder its install record names, asks its health endpoint on the loopback address, and
// drives its jobs through the user's service manager. Its fields are fixed at construction;
// nothing is cached, so every call reads "install.json" and asks afresh. Build and use it on
// the main thread.
class ProcessAgentControl : public AgentControlling {
public:
    // What one child process did.
    struct Output {
        // The termination status: 0 for success; a child killed by a signal has a non-zero one.
        std::int32_t status = 0;
        QByteArray stdout;
        QByteArray stderr;

        bool operator==(const Output&) const = default;
    };

    // A located front end and the arguments of one command.
    struct CommandLine {
        QString executable;
        QStringList arguments;

        bool operator==(const CommandLine&) const = default;
    };

    // The current user's agent, with its health endpoint on `healthPort`.
    explicit ProcessAgentControl(int healthPort);
    // The agent of the user whose folders `home` gives; `serviceManager` is the absolute path of
    // systemctl or of a stand-in.
    ProcessAgentControl(AgentHome home, int healthPort, QString serviceManager = ServiceManager::defaultProgram());
    ~ProcessAgentControl() override;

    const std::filesystem::path& installRecord() const { return m_installRecord; }
    // The folder of the user's service units.
    const std::filesystem::path& launchAgents() const { return m_serviceManager.unitFolder(); }
    // "http://127.0.0.1:<port>/api/health/".
    const QUrl& healthURL() const { return m_healthURL; }
    const ServiceManager& serviceManager() const { return m_serviceManager; }

    // How long one front-end command may run: then its child is stopped and the command fails
    // with HostedError::agent. Two minutes unless set.
    static constexpr std::chrono::milliseconds defaultCommandDeadline{120000};
    std::chrono::milliseconds commandDeadline() const { return m_commandDeadline; }
    void setCommandDeadline(std::chrono::milliseconds deadline) { m_commandDeadline = deadline; }

    QCoro::Task<LocalAgentStatus> run(QString command, QStringList arguments = {},
                                      std::optional<QByteArray> input = std::nullopt) override;
    QCoro::Task<std::optional<LocalAgentHealth>> health() override;
    QCoro::Task<LocalJobState> job(QString label) override;
    QCoro::Task<void> restart(QString label) override;

    // Locates the front end for one command: the executable and the command followed by its
    // arguments. Throws HostedError::agentMissing when there is no usable front end.
    CommandLine commandLine(const QString& command, const QStringList& arguments) const;

    // The job state in what the service manager printed for a loaded job: `running` when the
    // first ActiveState is "active", `stopped` otherwise (also when there is none).
    static LocalJobState jobState(const QByteArray& print);

    // Runs one program to its end and yields its status and its whole output. `executable`
    // must be an absolute path: no shell and no search path is involved. `input`, when given,
    // is written to the child's standard input; the input is closed in any case, so the child
    // always reads end of file after it. Standard output and standard error are read at the
    // same time. Fails only when the program cannot be started, with HostedError::agentMissing.
    // The child is never stopped early: when the caller goes away, the run still goes on to
    // the child's exit. Call it on the main thread.
    static QCoro::Task<Output> execute(QString executable, QStringList arguments,
                                       std::optional<QByteArray> input = std::nullopt);

private:
    std::filesystem::path m_installRecord;
    QUrl m_healthURL;
    ServiceManager m_serviceManager;
    std::shared_ptr<HTTPTransport> m_transport;
    std::chrono::milliseconds m_commandDeadline = defaultCommandDeadline;
};

} // namespace veltrune
