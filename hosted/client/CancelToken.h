#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace veltrune {

class CancelSignal : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> cancelled{false};

Q_SIGNALS:
    void fired();
};

// A shared cancellation flag with a signal, passed explicitly to the operations it may stop.
// Copies share one state; cancelling any copy cancels them all. Cancel it on the thread that
// owns the operations waiting on it (the main thread).
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const { return m_state->cancelled.load(); }
    // Throws Cancelled when the token has fired.
    void throwIfCancelled() const;

    // Calls `action` once when the token fires while `context` lives. Does nothing when the
    // token has already fired (check isCancelled() first).
    QMetaObject::Connection onCancel(QObject* context, std::function<void()> action) const;

private:
    std::shared_ptr<CancelSignal> m_state;
};

} // namespace veltrune
