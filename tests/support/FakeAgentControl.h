#pragma once

#include "hosted/local/AgentControlling.h"
#include "tests/support/Latch.h"

#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace veltrune::test {

// The local agent for store tests. Each command takes the next answer queued for it (a
// status, a failure, or a wait at a latch before the next answer), else `defaultStatus`; a
// command with neither fails with std::logic_error naming it. Every call is recorded.
class FakeAgentControl : public AgentControlling {
public:
    struct Call {
        QString command;
        QStringList arguments;
        std::optional<QByteArray> input;
    };

    void answer(const QString& command, LocalAgentStatus status);
    void fail(const QString& command, std::exception_ptr error);
    template <typename E>
    void fail(const QString& command, E error) {
        fail(command, std::make_exception_ptr(std::move(error)));
    }
    // The next run of the command waits until the latch opens, then takes the next answer.
    void holdUntil(const QString& command, Latch latch);

    // The answer of every command with nothing queued for it.
    std::optional<LocalAgentStatus> defaultStatus;
    // What health() answers.
    std::optional<LocalAgentHealth> healthAnswer;
    // What job(label) answers; `unknown` for labels not listed.
    std::map<QString, LocalJobState> jobs;
    // When set, restart() fails with it.
    std::exception_ptr restartFailure;

    const std::vector<Call>& calls() const { return m_calls; }
    // The commands run, in order.
    QStringList commands() const;
    const std::vector<QString>& restarts() const { return m_restarts; }

    QCoro::Task<LocalAgentStatus> run(QString command, QStringList arguments = {},
                                      std::optional<QByteArray> input = std::nullopt) override;
    QCoro::Task<std::optional<LocalAgentHealth>> health() override;
    QCoro::Task<LocalJobState> job(QString label) override;
    QCoro::Task<void> restart(QString label) override;

private:
    using Step = std::variant<LocalAgentStatus, std::exception_ptr, Latch>;

    std::map<QString, std::deque<Step>> m_steps;
    std::vector<Call> m_calls;
    std::vector<QString> m_restarts;
};

} // namespace veltrune::test
