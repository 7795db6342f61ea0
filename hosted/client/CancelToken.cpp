#include "hosted/client/CancelToken.h"

#include "hosted/client/Cancelled.h"

namespace veltrune {

CancelToken::CancelToken() : m_state(std::make_shared<CancelSignal>()) {}

void CancelToken::cancel() const {
    if (m_state->cancelled.exchange(true)) {
        return;
    }
    // Keep the state alive while receivers run, even if they drop the last other copy.
    const auto keepAlive = m_state;
    Q_EMIT keepAlive->fired();
}

void CancelToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw Cancelled();
    }
}

QMetaObject::Connection CancelToken::onCancel(QObject* context, std::function<void()> action) const {
    return QObject::connect(m_state.get(), &CancelSignal::fired, context, std::move(action),
                            Qt::SingleShotConnection);
}

} // namespace veltrune
