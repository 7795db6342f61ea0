/*
 * Both ceremonies record their options, then pop the front of their own queue, rethrowing a queued
 * exception or returning the queued result. The assertion and registration queues are separate, so
 * answers for one never serve the other.
 */
#include "tests/support/FakePasskeys.h"

#include <stdexcept>

namespace veltrune::test {

QCoro::Task<PasskeyAssertion> FakePasskeys::assertPasskey(PasskeyAuthenticationOptions options) {
    m_assertionRequests.push_back(std::move(options));
    // The options are recorded before this check, so a ceremony that fails for lack of a queued
    // answer still shows in the request list.
    if (m_assertions.empty()) {
        throw std::logic_error("FakePasskeys: no assertion queued");
    }
    auto next = std::move(m_assertions.front());
    m_assertions.pop_front();
    if (auto* error = std::get_if<std::exception_ptr>(&next)) {
        std::rethrow_exception(*error);
    }
    co_return std::get<PasskeyAssertion>(std::move(next));
}

QCoro::Task<PasskeyRegistration> FakePasskeys::registerPasskey(PasskeyRegistrationOptions options) {
    m_registrationRequests.push_back(std::move(options));
    if (m_registrations.empty()) {
        throw std::logic_error("FakePasskeys: no registration queued");
    }
    auto next = std::move(m_registrations.front());
    m_registrations.pop_front();
    if (auto* error = std::get_if<std::exception_ptr>(&next)) {
        std::rethrow_exception(*error);
    }
    co_return std::get<PasskeyRegistration>(std::move(next));
}

} // namespace veltrune::test
