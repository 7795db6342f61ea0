#pragma once

#include "hosted/client/CancelToken.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace veltrune {

// Starts `task` without awaiting it. The coroutine runs on after its handle is gone; whatever it
// throws, other than a cancellation, is logged under `what` and never rethrown. Buttons start
// store actions this way and return at once. Main thread.
void launchTask(QCoro::Task<void> task, const char* what);

// The stop token of a view's own work (loops, waits, loads tied to the view). A view keeps one
// as a member; its destructor stops every task started through it. Tasks take the token by
// value, sleep through the environment's cancellable sleep, and after every co_await re-check
// both the token and a QPointer to the view, dropping late results:
//
//     m_tasks.start("devices load", [self = QPointer(this), this](CancelToken stop) {
//         return loadInOrder(self, stop);   // a member coroutine taking its parameters by value
//     });
class ViewTasks {
public:
    ViewTasks() = default;
    ~ViewTasks();
    ViewTasks(const ViewTasks&) = delete;
    ViewTasks& operator=(const ViewTasks&) = delete;

    // The token the tasks started so far share.
    CancelToken token() const { return m_token; }
    // Stops every task started so far; later starts get a fresh token.
    void stop();
    // Starts body(token()) through launchTask.
    void start(const char* what, const std::function<QCoro::Task<void>(CancelToken)>& body);

private:
    CancelToken m_token;
};

// A view task keyed by a value: run() with a new key stops the task of the old key and starts
// one for the new key; the same key leaves the running task alone; no key stops it. The
// destructor stops it.
class KeyedViewTask {
public:
    KeyedViewTask() = default;
    ~KeyedViewTask();
    KeyedViewTask(const KeyedViewTask&) = delete;
    KeyedViewTask& operator=(const KeyedViewTask&) = delete;

    // True when a new task was started.
    bool run(const std::optional<QString>& key, const char* what,
             const std::function<QCoro::Task<void>(CancelToken)>& body);
    void stop();
    const std::optional<QString>& key() const { return m_key; }

private:
    std::optional<QString> m_key;
    std::optional<CancelToken> m_token;
};

} // namespace veltrune
