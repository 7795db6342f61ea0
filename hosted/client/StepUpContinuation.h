#pragma once

#include <QString>

#include <coroutine>
#include <exception>
#include <memory>

namespace veltrune {

// A one-shot waiter: one coroutine awaits it (`co_await continuation.wait()`) until other code
// settles it, exactly once, with a receipt id or an error.
//
// The waiting coroutine resumes on a later turn of the event loop, never inside the call that
// settles it, so the settling code finishes first. A waiter destroyed before it was settled
// settles itself with HostedError::cancelled, so whoever owned it can go away without leaving
// the awaiting coroutine suspended for ever. Main thread only.
class StepUpContinuation {
    struct State;

public:
    // What the awaiting coroutine holds: the outcome, not the waiter itself.
    class Awaiter {
    public:
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        // The receipt id, or the error rethrown.
        QString await_resume();

    private:
        friend class StepUpContinuation;
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    StepUpContinuation();
    ~StepUpContinuation();
    StepUpContinuation(const StepUpContinuation&) = delete;
    StepUpContinuation& operator=(const StepUpContinuation&) = delete;

    // Settles the waiter; false, and nothing changes, when it was settled before.
    bool resume(QString receiptId);
    bool resume(std::exception_ptr error);
    bool settled() const;

    // Awaited at most once.
    Awaiter wait() const { return Awaiter(m_state); }

private:
    bool settle(QString receiptId, std::exception_ptr error);

    std::shared_ptr<State> m_state;
};

} // namespace veltrune
