/*
 * Starts coroutines without awaiting them and keeps cancellation tokens for view work.
 * launchTask() wraps a task in guardedTask(), which awaits it and logs any failure other than a
 * cancellation. ViewTasks passes its current token to every body it starts and replaces the token
 * on stop(). KeyedViewTask holds at most one token, tied to an optional key.
 */
#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/client/HostedError.h"

#include <QLoggingCategory>

namespace veltrune {

Q_LOGGING_CATEGORY(viewTaskLog, "veltrune.screens")

namespace {

QCoro::Task<void> guardedTask(QCoro::Task<void> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        // Any exception is converted to a HostedError; cancellations are dropped without a log.
        const HostedError error = HostedError::from(std::current_exception());
        if (!error.is<HostedError::Cancelled>()) {
            qCWarning(viewTaskLog, "%s failed: %s", what, error.what());
        }
    }
}

} // namespace

void launchTask(QCoro::Task<void> task, const char* what) {
    // The guard owns the task until it ends; its own handle may go, the coroutine runs on.
    auto running = guardedTask(std::move(task), what);
    Q_UNUSED(running);
}

ViewTasks::~ViewTasks() {
    m_token.cancel();
}

void ViewTasks::stop() {
    m_token.cancel();
    // Earlier tasks keep the cancelled token; later starts get the new one.
    m_token = CancelToken();
}

void ViewTasks::start(const char* what, const std::function<QCoro::Task<void>(CancelToken)>& body) {
    launchTask(body(m_token), what);
}

KeyedViewTask::~KeyedViewTask() {
    stop();
}

bool KeyedViewTask::run(const std::optional<QString>& key, const char* what,
                        const std::function<QCoro::Task<void>(CancelToken)>& body) {
    // Nothing to do when the key is unchanged and either a task holds a token or there is no key
    // at all. For example, run("a") while "a" runs returns false.
    if (key == m_key && (m_token || !key)) {
        return false;
    }
    // stop() also clears the key, so it is set again afterwards.
    stop();
    m_key = key;
    if (!key) {
        return false;
    }
    m_token = CancelToken();
    launchTask(body(*m_token), what);
    return true;
}

void KeyedViewTask::stop() {
    if (m_token) {
        m_token->cancel();
        m_token.reset();
    }
    m_key.reset();
}

} // namespace veltrune
