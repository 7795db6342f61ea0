#pragma once

#include "hosted/local/ProcessAgentControl.h"

#include <QFuture>
#include <QObject>
#include <QProcess>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <optional>

namespace veltrune {

// Owns one child process from its launch to its exit and then deletes itself, so that a run
// goes on to the child's exit and collects its output even when nobody waits for it any
// more. Qt's event loop feeds the input and drains both outputs as the pipes allow, so a child
// that fills one pipe before writing to the other cannot stall. A run with a deadline stops its
// child (and whatever the child started) when the deadline passes. Main thread only.
class ProcessRunner : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        // False: the program could not be started, and `output` is empty.
        bool launched = false;
        // The deadline passed and the child was stopped: `output` is what it wrote until then.
        bool timedOut = false;
        ProcessAgentControl::Output output;
    };

    // How long a stopped child has to end after SIGTERM before it gets SIGKILL.
    static constexpr std::chrono::milliseconds stopGrace{2000};

    // Starts `executable` (an absolute path) with `arguments`; the future finishes with the
    // outcome after the child has exited. With a `deadline`, the child runs in a process group
    // of its own, and the group is stopped when the deadline passes (SIGTERM, then SIGKILL).
    static QFuture<Outcome> start(const QString& executable, const QStringList& arguments,
                                  const std::optional<QByteArray>& input,
                                  std::optional<std::chrono::milliseconds> deadline = std::nullopt);

    // How many runs are under way: started and not yet collected.
    static int running();

private:
    explicit ProcessRunner(std::optional<QByteArray> input);
    ~ProcessRunner() override;

    void launch(const QString& executable, const QStringList& arguments,
                std::optional<std::chrono::milliseconds> deadline);
    void writeInput();
    void stop();
    void signalChild(int signal);
    void collect(int exitCode, QProcess::ExitStatus exitStatus);
    void finish(Outcome outcome);

    QProcess m_process;
    QPromise<Outcome> m_promise;
    std::optional<QByteArray> m_input;
    QTimer m_deadline;
    QTimer m_kill;
    // The child leads a process group of its own (runs with a deadline).
    bool m_ownGroup = false;
    bool m_timedOut = false;
    bool m_finished = false;
};

} // namespace veltrune
