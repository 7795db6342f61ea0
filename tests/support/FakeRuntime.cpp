/*
 * Counts every install, including held and failed ones, and clears `needed` only when no failure
 * is set.
 */
#include "tests/support/FakeRuntime.h"

namespace veltrune::test {

QCoro::Task<void> FakeRuntime::install() {
    ++m_installs;
    if (hold) {
        // The copy shares the gate, so the test may reset `hold` during the wait.
        const Latch latch = *hold;
        co_await latch.wait();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    needed = false;
}

} // namespace veltrune::test
