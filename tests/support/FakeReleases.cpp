/*
 * Serves each latest() call from the queued steps: the check is counted first, even one that then
 * fails on an empty queue, and steps are popped until a release or failure ends it.
 */
#include "tests/support/FakeReleases.h"

#include <stdexcept>

namespace veltrune::test {

QCoro::Task<ReleaseInfo> FakeReleases::latest() {
    ++m_checks;
    while (true) {
        if (m_steps.empty()) {
            throw std::logic_error("FakeReleases: nothing queued");
        }
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        if (auto* release = std::get_if<ReleaseInfo>(&step)) {
            co_return *release;
        }
        if (auto* error = std::get_if<std::exception_ptr>(&step)) {
            std::rethrow_exception(*error);
        }
        // A latch step only delays; once it opens the loop pops the following step, so one check
        // can pass several latches.
        co_await std::get<Latch>(step).wait();
    }
}

} // namespace veltrune::test
