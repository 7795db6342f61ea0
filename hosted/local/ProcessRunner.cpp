#include "hosted/local/ProcessRunner.h"

#include <QDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace veltrune {

namespace {

int runs = 0;

} // namespace

QFuture<ProcessRunner::Outcome> ProcessRunner::start(const QString& executable, const QStringList& arguments,
                                                     const std::optional<QByteArray>& input,
                                                     std::optional<std::chrono::milliseconds> deadline) {
    auto* runner = new ProcessRunner(input);
    QFuture<Outcome> future = runner->m_promise.future();
    runner->launch(executable, arguments, deadline);
    return future;
}

int ProcessRunner::running() { return runs; }

ProcessRunner::ProcessRunner(std::optional<QByteArray> input) : m_input(std::move(input)) {
    ++runs;
    m_promise.start();
}

ProcessRunner::~ProcessRunner() { --runs; }

void ProcessRunner::launch(const QString& executable, const QStringList& arguments,
                           std::optional<std::chrono::milliseconds> deadline) {
    // A bare name would be looked up on the search path; only an absolute path is run.
    if (!QDir::isAbsolutePath(executable)) {
        finish({});
        return;
    }
    if (deadline) {
        // A group of its own, so that stopping the child also stops what it started.
        m_ownGroup = true;
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(*deadline);
        connect(&m_deadline, &QTimer::timeout, this, &ProcessRunner::stop);
        connect(&m_process, &QProcess::started, &m_deadline, qOverload<>(&QTimer::start));
        m_kill.setSingleShot(true);
        m_kill.setInterval(stopGrace);
        connect(&m_kill, &QTimer::timeout, this, [this] { signalChild(SIGKILL); });
    }
    connect(&m_process, &QProcess::started, this, &ProcessRunner::writeInput);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Later errors (a write to a child that stopped reading, a crash) are not failures of
        // the run: the child's status tells.
        if (error == QProcess::FailedToStart) {
            finish({});
        }
    });
    connect(&m_process, &QProcess::finished, this, &ProcessRunner::collect);
    m_process.setProgram(executable);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QIODevice::ReadWrite);
}

void ProcessRunner::writeInput() {
    if (m_input && !m_input->isEmpty()) {
        m_process.write(*m_input);
    }
    m_input.reset();
    // The child reads end of file once the input is written.
    m_process.closeWriteChannel();
}

void ProcessRunner::stop() {
    m_timedOut = true;
    signalChild(SIGTERM);
    m_kill.start();
}

void ProcessRunner::signalChild(int signal) {
    const qint64 pid = m_process.processId();
    if (pid <= 0) {
        return;
    }
    // The whole group when the child leads one; the child itself in any case.
    if (m_ownGroup) {
        ::kill(-static_cast<pid_t>(pid), signal);
    }
    ::kill(static_cast<pid_t>(pid), signal);
}

void ProcessRunner::collect(int exitCode, QProcess::ExitStatus exitStatus) {
    m_deadline.stop();
    m_kill.stop();
    Outcome outcome;
    outcome.launched = true;
    outcome.timedOut = m_timedOut;
    // A child killed by a signal reports the signal's number; never 0.
    outcome.output.status = exitStatus == QProcess::CrashExit && exitCode == 0 ? -1 : exitCode;
    outcome.output.stdout = m_process.readAllStandardOutput();
    outcome.output.stderr = m_process.readAllStandardError();
    finish(std::move(outcome));
}

void ProcessRunner::finish(Outcome outcome) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_promise.addResult(std::move(outcome));
    m_promise.finish();
    deleteLater();
}

} // namespace veltrune
