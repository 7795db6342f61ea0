#pragma once

#include "hosted/local/ProcessAgentControl.h"

#include <QFuture>
#include <QObject>
#include <QProcess>
#include <QPromise>

#include <optional>

namespace veltrune {

// Owns one child process from its launch to its exit and then deletes itself, so that a run
// goes on to the child's exit and collects its output even when nobody waits for it any
// more. Qt's event loop feeds the input and drains both outputs as the pipes allow, so a child
// that fills one pipe before writing to the other cannot stall. Main thread only.
class ProcessRunner : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        // False: the program could not be started, and `output` is empty.
        bool launched = false;
        ProcessAgentControl::Output output;
    };

    // Starts `executable` (an absolute path) with `arguments`; the future finishes with the
    // outcome after the child has exited.
    static QFuture<Outcome> start(const QString& executable, const QStringList& arguments,
                                  const std::optional<QByteArray>& input);

    // How many runs are under way: started and not yet collected.
    static int running();

private:
    explicit ProcessRunner(std::optional<QByteArray> input);
    ~ProcessRunner() override;

    void launch(const QString& executable, const QStringList& arguments);
    void writeInput();
    void collect(int exitCode, QProcess::ExitStatus exitStatus);
    void finish(Outcome outcome);

    QProcess m_process;
    QPromise<Outcome> m_promise;
    std::optional<QByteArray> m_input;
    bool m_finished = false;
};

} // namespace veltrune
