/*
 * Latch keeps its open flag and a started QPromise in one shared State, so every copy sees one
 * gate.
 */
#include "tests/support/Latch.h"

#include <QCoroFuture>

namespace veltrune::test {

Latch::Latch() : m_state(std::make_shared<State>()) {
    m_state->promise.start();
}

QCoro::Task<void> Latch::wait() const {
    if (m_state->open) {
        co_return;
    }
    // The local pointer keeps the state alive across the suspension even if this Latch is
    // destroyed.
    const std::shared_ptr<State> state = m_state;
    co_await state->promise.future();
}

void Latch::open() {
    if (m_state->open) {
        return;
    }
    m_state->open = true;
    m_state->promise.finish();
}

bool Latch::isOpen() const {
    return m_state->open;
}

} // namespace veltrune::test
