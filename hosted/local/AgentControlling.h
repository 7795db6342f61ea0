#pragma once

#include "hosted/local/LocalAgentHealth.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/local/LocalJobState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace veltrune {

// The app's bridge to the local agent service: its command-line front end, its health
// endpoint and its service-manager jobs. Call it on the main thread.
class AgentControlling {
public:
    virtual ~AgentControlling() = default;

    // Runs one front-end command ("status", "enroll", ...) with its arguments; `input`, when
    // given, is written to the command's standard input (secrets travel only there). Yields
    // the status the command prints. Fails with HostedError: agentMissing when there is no
    // usable front end, agent(text) when the command fails or answers in an unknown form.
    virtual QCoro::Task<LocalAgentStatus> run(QString command, QStringList arguments = {},
                                              std::optional<QByteArray> input = std::nullopt) = 0;

    // The health endpoint's answer, or none when it gives no valid answer as the agent
    // service. Never fails.
    virtual QCoro::Task<std::optional<LocalAgentHealth>> health() = 0;

    // The state of the job with that label. Never fails: `unknown` when the service manager
    // cannot be asked.
    virtual QCoro::Task<LocalJobState> job(QString label) = 0;

    // Restarts the job with that label, loading it first when it is not loaded. Fails with
    // HostedError: agentMissing when the job is not installed or the service manager cannot
    // be run, agent(text) when the service manager refuses.
    virtual QCoro::Task<void> restart(QString label) = 0;
};

} // namespace veltrune
