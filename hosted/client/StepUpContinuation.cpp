/*
 * Implements the one-shot waiter through a State shared by the continuation and its awaiters.
 * Settle writes the outcome once and schedules any coroutine already suspended. An awaiter either
 * finds the outcome at once or leaves its handle for settle to pick up. Because the state is
 * shared, the awaiting coroutine can still read the outcome after the continuation is destroyed.
 */
#include "hosted/client/StepUpContinuation.h"

#include "hosted/client/HostedError.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cassert>
#include <utility>

namespace veltrune {

struct StepUpContinuation::State {
    bool settled = false;
    QString receiptId;
    std::exception_ptr error;
    // The coroutine suspended on the waiter, until it is resumed.
    std::coroutine_handle<> waiting;
};

namespace {

// Posts the resume to the application's event queue. With no application object there is no loop
// to post to, so the coroutine resumes inline.
void resumeLater(std::coroutine_handle<> waiting) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    } else {
        waiting.resume();
    }
}

} // namespace

// When the waiter is already settled, the coroutine does not suspend and await_resume runs
// straight away.
bool StepUpContinuation::Awaiter::await_ready() const noexcept { return m_state->settled; }

void StepUpContinuation::Awaiter::await_suspend(std::coroutine_handle<> waiting) {
    assert(!m_state->waiting && "a step-up continuation is awaited once");
    m_state->waiting = waiting;
}

QString StepUpContinuation::Awaiter::await_resume() {
    if (m_state->error) {
        std::rethrow_exception(m_state->error);
    }
    return m_state->receiptId;
}

StepUpContinuation::StepUpContinuation() : m_state(std::make_shared<State>()) {}

// Settling twice does nothing, so this only affects a waiter that is still open.
StepUpContinuation::~StepUpContinuation() {
    settle(QString(), std::make_exception_ptr(HostedError::cancelled()));
}

bool StepUpContinuation::resume(QString receiptId) { return settle(std::move(receiptId), nullptr); }

bool StepUpContinuation::resume(std::exception_ptr error) {
    // A null pointer would read as success with an empty receipt id, so it becomes the cancelled
    // error.
    if (!error) {
        error = std::make_exception_ptr(HostedError::cancelled());
    }
    return settle(QString(), std::move(error));
}

bool StepUpContinuation::settled() const { return m_state->settled; }

bool StepUpContinuation::settle(QString receiptId, std::exception_ptr error) {
    if (m_state->settled) {
        return false;
    }
    m_state->settled = true;
    m_state->receiptId = std::move(receiptId);
    m_state->error = std::move(error);
    // Clearing the handle while taking it ensures it is resumed at most once.
    if (const std::coroutine_handle<> waiting = std::exchange(m_state->waiting, nullptr)) {
        resumeLater(waiting);
    }
    return true;
}

} // namespace veltrune
