#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace veltrune::test {

// Thrown by runTask when the task has not finished in time.
class TaskTimeout : public std::runtime_error {
public:
    TaskTimeout();
};

namespace detail {

template <typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// Awaits the task and records its value or exception; never lets an exception escape, so
// the runner cannot hang on a failing task.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop != nullptr) {
        outcome->loop->quit();
    }
}

} // namespace detail

// A task that runs on while the test acts: started at once, its outcome read once done().
template <typename T = void>
struct RunningTask {
    explicit RunningTask(QCoro::Task<T> task) : outcome(std::make_shared<detail::TaskOutcome<T>>()) {
        running.emplace(detail::collect(std::move(task), outcome));
    }
    bool done() const { return outcome->done; }
    std::shared_ptr<detail::TaskOutcome<T>> outcome;
    std::optional<QCoro::Task<void>> running;
};

// Runs a task to completion on the event loop and returns its value, or rethrows its
// exception. Throws TaskTimeout when it has not finished within `timeout`.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto running = detail::collect(std::move(task), outcome);
    if (!outcome->done) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer::singleShot(timeout, &loop, [&loop] { loop.quit(); });
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done) {
        throw TaskTimeout();
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

} // namespace veltrune::test
