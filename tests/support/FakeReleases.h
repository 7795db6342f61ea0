#pragma once

#include "hosted/local/ReleaseChecking.h"
#include "tests/support/Latch.h"

#include <deque>
#include <exception>
#include <variant>

namespace veltrune::test {

// The release channel for store tests: each check takes the next queued release, failure or
// wait at a latch; a check with nothing queued fails with std::logic_error.
class FakeReleases : public ReleaseChecking {
public:
    void answer(ReleaseInfo release) { m_steps.push_back(std::move(release)); }
    template <typename E>
    void fail(E error) {
        m_steps.push_back(std::make_exception_ptr(std::move(error)));
    }
    // The next check waits until the latch opens, then takes the next step.
    void holdUntil(Latch latch) { m_steps.push_back(std::move(latch)); }

    int checks() const { return m_checks; }

    QCoro::Task<ReleaseInfo> latest() override;

private:
    std::deque<std::variant<ReleaseInfo, std::exception_ptr, Latch>> m_steps;
    int m_checks = 0;
};

} // namespace veltrune::test
