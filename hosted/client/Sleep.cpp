#include "hosted/client/Sleep.h"

#include "hosted/client/Cancelled.h"

#include <QTimer>

#include <climits>
#include <cmath>
#include <coroutine>
#include <memory>

namespace veltrune {

namespace {

// Resumes the waiting coroutine once: on the timer or on the token, whichever comes first.
class SleepAwaiter {
public:
    SleepAwaiter(int milliseconds, CancelToken token) : m_milliseconds(milliseconds), m_token(std::move(token)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        m_wait = std::make_shared<Wait>();
        Wait* wait = m_wait.get();
        QTimer* timer = wait->timer.get();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [wait, waiter] { wait->finish(waiter); });
        wait->cancelConnection = m_token.onCancel(timer, [wait, waiter] { wait->finish(waiter); });
        timer->start(m_milliseconds);
    }

    void await_resume() const noexcept {}

private:
    struct Wait {
        std::unique_ptr<QTimer> timer = std::make_unique<QTimer>();
        QMetaObject::Connection cancelConnection;
        bool done = false;

        ~Wait() {
            QObject::disconnect(cancelConnection);
            // The wait ends inside the timer's own event: let the loop delete the timer.
            timer->stop();
            timer->disconnect();
            timer.release()->deleteLater();
        }

        void finish(std::coroutine_handle<> waiter) {
            if (done) {
                return;
            }
            done = true;
            timer->stop();
            // Resume from the event loop, never from inside the signal that fired: whoever
            // cancelled gets control back before the sleeping code runs on.
            QMetaObject::invokeMethod(timer.get(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    };

    int m_milliseconds;
    CancelToken m_token;
    std::shared_ptr<Wait> m_wait;
};

} // namespace

int timerMilliseconds(double seconds) {
    if (!(seconds > 0)) {
        return 0;
    }
    const double milliseconds = std::ceil(seconds * 1000.0);
    return milliseconds >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(milliseconds);
}

QCoro::Task<void> sleep(double seconds, CancelToken token) {
    token.throwIfCancelled();
    co_await SleepAwaiter(timerMilliseconds(seconds), token);
    token.throwIfCancelled();
}

} // namespace veltrune
