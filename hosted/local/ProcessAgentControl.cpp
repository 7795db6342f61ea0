/*
 * Drives the locally installed agent service. Commands go to its front end, which is found through
 * the install record. Health is read over HTTP from the loopback port, and job state and restarts
 * go through the service manager program. Before launch, the front end's folder must be an
 * absolute path to a real folder owned by this user and not writable by group or others, and the
 * front end must be an executable file inside it. Any failure to find or launch the front end is
 * reported as a missing agent. A non-zero exit becomes an error carrying the tail of standard
 * error; otherwise standard output is decoded into a status.
 */
#include "hosted/local/ProcessAgentControl.h"

#include "hosted/client/CancelToken.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/URLSessionTransport.h"
#include "hosted/json/JSONDecoding.h"
#include "hosted/local/InstallRecord.h"
#include "hosted/local/ProcessRunner.h"
#include "hosted/local/StandardErrorTail.h"

#include <QCoroFuture>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace veltrune {

namespace {

// The user-facing messages for the agent errors raised below.
const QString noResponse = QStringLiteral("The Veltrune service didn't respond.");
const QString unrecognised =
    QStringLiteral("The Veltrune service answered in a form this app doesn't recognise. Update Veltrune.");
const QString notAFullPath = QStringLiteral("Veltrune can share a folder only by its full path.");
const QString tookTooLong = QStringLiteral("The Veltrune service took too long to answer and was stopped.");

// The install record names the program that receives the account's access token, and the
// record itself is only a file in the user's data folder. So the folder it names must be a
// real folder (not a link), owned by this user and writable by nobody else.
bool isTrustedRoot(const QString& repoRoot) {
    // A relative root would resolve against the current folder, so it is refused.
    if (!repoRoot.startsWith(QLatin1Char('/'))) {
        return false;
    }
    QByteArray path = QFile::encodeName(repoRoot);
    // Trailing slashes are trimmed so lstat examines the folder entry itself; with a trailing
    // slash, a link would be followed. The size check keeps "/" intact.
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    struct stat info {};
    // lstat does not follow a final link, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    // Write permission for group or others would let someone else replace the front end.
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isExecutableFile(const QByteArray& path) {
    struct stat info {};
    // stat follows links, so a link to a regular executable file passes; access checks execute
    // permission for this process.
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.constData(), X_OK) == 0;
}

} // namespace

ProcessAgentControl::ProcessAgentControl(int healthPort) : ProcessAgentControl(AgentHome::current(), healthPort) {}

// The health URL carries the port that health() later reads back for the ownership check.
ProcessAgentControl::ProcessAgentControl(AgentHome home, int healthPort, QString serviceManager)
    : m_installRecord(home.installRecord()),
      m_healthURL(QStringLiteral("http://127.0.0.1:%1/api/health/").arg(healthPort)),
      m_serviceManager(std::move(serviceManager), home.launchAgents()),
      m_transport(std::make_shared<URLSessionTransport>()) {}

ProcessAgentControl::~ProcessAgentControl() = default;

ProcessAgentControl::CommandLine ProcessAgentControl::commandLine(const QString& command,
                                                                  const QStringList& arguments) const {
    // The record is read again on every command, and every way it can fail below is reported as a
    // missing agent.
    QFile file(QString::fromStdString(m_installRecord.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        throw HostedError::agentMissing();
    }
    InstallRecord record;
    try {
        record = decoding::value<InstallRecord>(decoding::parse(file.readAll()));
    } catch (const DecodingError&) {
        throw HostedError::agentMissing();
    }
    if (record.repoRoot.isEmpty() || !isTrustedRoot(record.repoRoot)) {
        throw HostedError::agentMissing();
    }
    QByteArray executable = QFile::encodeName(record.repoRoot);
    // "/opt/veltrune" and "/opt/veltrune/" both become "/opt/veltrune/bin/veltrune".
    if (!executable.endsWith('/')) {
        executable += '/';
    }
    executable += "bin/veltrune";
    if (!isExecutableFile(executable)) {
        throw HostedError::agentMissing();
    }
    // The command word goes first, then its arguments: "approve" with "/home/me" gives [approve,
    // /home/me].
    return {QFile::decodeName(executable), QStringList{command} + arguments};
}

QCoro::Task<LocalAgentStatus> ProcessAgentControl::run(QString command, QStringList arguments,
                                                       std::optional<QByteArray> input) {
    // The command line is built before the folder check, so a missing agent is reported ahead of a
    // bad folder.
    const CommandLine line = commandLine(command, arguments);
    // A folder is given by its full path; anything else could be read as an option.
    if (command == QLatin1String("approve")) {
        for (const QString& folder : arguments) {
            if (!folder.startsWith(QLatin1Char('/'))) {
                throw HostedError::agent(notAFullPath);
            }
        }
    }
    // A command that hangs would hold up everything waiting for it (a sign-out waits for
    // "enroll"): it gets a deadline of its own, and past it the child is stopped.
    const ProcessRunner::Outcome outcome =
        co_await ProcessRunner::start(line.executable, line.arguments, input, m_commandDeadline);
    // A child that could not be started at all counts as a missing agent.
    if (!outcome.launched) {
        throw HostedError::agentMissing();
    }
    if (outcome.timedOut) {
        throw HostedError::agent(tookTooLong);
    }
    const Output& output = outcome.output;
    // A non-zero exit reports the end of standard error, with the no-response message passed as
    // the fallback text.
    if (output.status != 0) {
        throw HostedError::agent(standardErrorTail(output.stderr, noResponse));
    }
    std::optional<LocalAgentStatus> status;
    try {
        // Only the last non-empty line of standard output is decoded; anything that is not a
        // status object becomes the update message.
        status = LocalAgentStatus::fromOutput(output.stdout);
    } catch (const DecodingError&) {
        throw HostedError::agent(unrecognised);
    }
    co_return std::move(*status);
}

QCoro::Task<std::optional<LocalAgentHealth>> ProcessAgentControl::health() {
    // The shared transport is copied into the coroutine frame, so it stays alive until the request
    // finishes.
    const std::shared_ptr<HTTPTransport> transport = m_transport;
    URLRequest request;
    request.url = m_healthURL;
    // The timeout of 2 keeps a silent port from holding up the check, and the cache policy forces
    // a fresh answer.
    request.timeoutInterval = 2;
    request.cachePolicy = URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    std::optional<HTTPTransport::Result> answer;
    try {
        answer = co_await transport->send(request, CancelToken());
    } catch (...) {
        // No answer at all, whatever the reason, is no health.
    }
    // Any status other than 200 means no health, just as no answer does.
    if (!answer || answer->response.statusCode != 200) {
        co_return std::nullopt;
    }
    // The port is read back from the URL, so the owner check looks at the same port that answered.
    co_return LocalAgentHealth::fromOwnListener(answer->data, quint16(m_healthURL.port()));
}

QCoro::Task<LocalJobState> ProcessAgentControl::job(QString label) {
    // The manager is copied into the frame, so after a suspension the coroutine does not read this
    // object's member.
    const ServiceManager manager = m_serviceManager;
    std::optional<Output> print;
    try {
        print = co_await execute(manager.program(), manager.printArguments(label));
    } catch (const HostedError&) {
        co_return LocalJobState::unknown;
    }
    // systemctl also answers for a unit it cannot find; only a loaded unit has a state.
    if (print->status != 0 || !ServiceManager::parseShow(print->stdout).loaded()) {
        co_return manager.hasUnitFile(label) ? LocalJobState::stopped : LocalJobState::notInstalled;
    }
    // A loaded unit is only told apart as running or stopped.
    co_return jobState(print->stdout);
}

QCoro::Task<void> ProcessAgentControl::restart(QString label) {
    const ServiceManager manager = m_serviceManager;
    // Unlike in job(), an error from execute here propagates to the caller.
    const Output print = co_await execute(manager.program(), manager.printArguments(label));
    // A unit that is not loaded is enabled, the manager reloaded and the unit started before the
    // restart; a missing unit file means there is no agent.
    if (print.status != 0 || !ServiceManager::parseShow(print.stdout).loaded()) {
        if (!manager.hasUnitFile(label)) {
            throw HostedError::agentMissing();
        }
        // Only the reload and the start below are checked for success.
        co_await execute(manager.program(), manager.enableArguments(label));
        const QString notLoaded = QStringLiteral("macOS didn't load ") + label + QLatin1Char('.');
        const Output reload = co_await execute(manager.program(), manager.reloadArguments());
        if (reload.status != 0) {
            throw HostedError::agent(notLoaded);
        }
        const Output start = co_await execute(manager.program(), manager.startArguments(label));
        if (start.status != 0) {
            throw HostedError::agent(notLoaded);
        }
    }
    // The kickstart runs on both paths, so a unit that is already loaded is restarted directly.
    const Output kickstart = co_await execute(manager.program(), manager.kickstartArguments(label));
    if (kickstart.status != 0) {
        throw HostedError::agent(QStringLiteral("macOS didn't restart ") + label + QLatin1Char('.'));
    }
}

LocalJobState ProcessAgentControl::jobState(const QByteArray& print) {
    return ServiceManager::parseShow(print).running() ? LocalJobState::running : LocalJobState::stopped;
}

QCoro::Task<ProcessAgentControl::Output> ProcessAgentControl::execute(QString executable, QStringList arguments,
                                                                      std::optional<QByteArray> input) {
    // The runner, not this frame, owns the child: it runs on to the child's exit whatever
    // becomes of the caller.
    ProcessRunner::Outcome outcome = co_await ProcessRunner::start(executable, arguments, input);
    // Only a failure to launch throws; any exit status is returned for the caller to judge.
    if (!outcome.launched) {
        throw HostedError::agentMissing();
    }
    co_return std::move(outcome.output);
}

} // namespace veltrune
