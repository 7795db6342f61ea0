/*
 * run records each call and then takes the steps queued for its command in order. Statuses are
 * returned, stored exceptions are rethrown and latches are awaited before the next step. Once the
 * queue is empty, a copy of defaultStatus answers, or else std::logic_error is thrown. health, job
 * and restart answer from the public fields the test sets.
 */
#include "tests/support/FakeAgentControl.h"

#include <stdexcept>

namespace veltrune::test {

void FakeAgentControl::answer(const QString& command, LocalAgentStatus status) {
    m_steps[command].push_back(std::move(status));
}

void FakeAgentControl::fail(const QString& command, std::exception_ptr error) {
    m_steps[command].push_back(std::move(error));
}

void FakeAgentControl::holdUntil(const QString& command, Latch latch) {
    m_steps[command].push_back(std::move(latch));
}

QStringList FakeAgentControl::commands() const {
    QStringList names;
    for (const Call& call : m_calls) {
        names.append(call.command);
    }
    return names;
}

QCoro::Task<LocalAgentStatus> FakeAgentControl::run(QString command, QStringList arguments,
                                                    std::optional<QByteArray> input) {
    // Recorded before any step is taken, so failing and held calls also appear in calls() and
    // commands().
    m_calls.push_back(Call{command, arguments, input});
    // Loops so that a latch is followed by the next queued step. For example, holdUntil then
    // answer makes the first pass wait and the second return the status.
    while (true) {
        // Looked up again on each pass, so answers queued while a latch held are seen.
        std::deque<Step>& steps = m_steps[command];
        if (steps.empty()) {
            if (defaultStatus) {
                // A copy: co_return of an lvalue moves from it, which would empty the default.
                co_return LocalAgentStatus(*defaultStatus);
            }
            throw std::logic_error("FakeAgentControl: nothing queued for \"" + command.toStdString() + "\"");
        }
        // Moved out of the queue before popping, so the popped element's destruction does not
        // touch the step in use.
        Step step = std::move(steps.front());
        steps.pop_front();
        if (auto* status = std::get_if<LocalAgentStatus>(&step)) {
            co_return *status;
        }
        if (auto* error = std::get_if<std::exception_ptr>(&step)) {
            std::rethrow_exception(*error);
        }
        co_await std::get<Latch>(step).wait();
    }
}

QCoro::Task<std::optional<LocalAgentHealth>> FakeAgentControl::health() {
    co_return std::optional<LocalAgentHealth>(healthAnswer); // a copy, as above
}

QCoro::Task<LocalJobState> FakeAgentControl::job(QString label) {
    const auto found = jobs.find(label);
    // Labels not listed in jobs answer unknown.
    co_return found == jobs.end() ? LocalJobState::unknown : found->second;
}

QCoro::Task<void> FakeAgentControl::restart(QString label) {
    // Recorded even when restartFailure then makes it fail.
    m_restarts.push_back(label);
    if (restartFailure) {
        std::rethrow_exception(restartFailure);
    }
    co_return;
}

} // namespace veltrune::test
