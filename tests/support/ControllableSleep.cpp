/*
 * Each sleep made through function() records its seconds in the shared State, then waits on a
 * started QPromise queued in arrival order. complete() or cancel() ends the oldest open wait, and
 * a fired token ends its own wait as cancelled. Wait::end runs only once, so a wait the token
 * already ended is skipped and popped when endOldest reaches it.
 */
#include "tests/support/ControllableSleep.h"

#include "hosted/client/Cancelled.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <QCoroFuture>

#include <deque>

namespace veltrune::test {

namespace {

struct Wait {
    QPromise<void> promise;
    bool cancelled = false;
    bool ended = false;

    void end(bool asCancelled) {
        if (ended) {
            return;
        }
        ended = true;
        cancelled = asCancelled;
        promise.finish();
    }
};

} // namespace

struct ControllableSleep::State {
    std::vector<double> requested;
    std::deque<std::shared_ptr<Wait>> waiting;

    // Waits already ended by their token are popped and discarded on the way. False comes back
    // only when no open wait is left.
    bool endOldest(bool cancelled) {
        while (!waiting.empty()) {
            const std::shared_ptr<Wait> wait = waiting.front();
            waiting.pop_front();
            if (!wait->ended) {
                wait->end(cancelled);
                return true;
            }
        }
        return false;
    }
};

ControllableSleep::ControllableSleep() : m_state(std::make_shared<State>()) {}

Environment::Sleep ControllableSleep::function() const {
    return [state = m_state](double seconds, CancelToken token) { return sleepOn(state, seconds, std::move(token)); };
}

const std::vector<double>& ControllableSleep::requested() const {
    return m_state->requested;
}

// Ended waits can still sit in the deque until endOldest pops them, so only open ones are counted.
std::size_t ControllableSleep::waiting() const {
    std::size_t count = 0;
    for (const auto& wait : m_state->waiting) {
        count += wait->ended ? 0 : 1;
    }
    return count;
}

bool ControllableSleep::complete() {
    return m_state->endOldest(false);
}

bool ControllableSleep::cancel() {
    return m_state->endOldest(true);
}

QCoro::Task<void> ControllableSleep::sleepOn(std::shared_ptr<State> state, double seconds, CancelToken token) {
    state->requested.push_back(seconds);
    // A token that is already cancelled throws before a wait is queued, though its seconds are
    // still recorded.
    token.throwIfCancelled();
    auto wait = std::make_shared<Wait>();
    wait->promise.start();
    state->waiting.push_back(wait);
    QObject context;
    token.onCancel(&context, [wait] { wait->end(true); });
    co_await wait->promise.future();
    // Set by end(true), through either cancel() or the token.
    if (wait->cancelled) {
        throw Cancelled();
    }
}

} // namespace veltrune::test
