/*
 * Declares the scripted passkey fake, whose queues are filled in order by the answer and fail
 * calls. The fail templates wrap any error value in a std::exception_ptr, so the ceremony rethrows
 * it with its own type and a test can catch PasskeyError as such. The request vectors keep the
 * options of every ceremony, including failed ones.
 */
#pragma once

#include "hosted/store/PasskeyAuthenticating.h"

#include <deque>
#include <exception>
#include <variant>
#include <vector>

namespace veltrune::test {

// Scripted passkeys: each ceremony takes the next queued result or failure (for example
// PasskeyError::cancelled()); a ceremony with nothing queued fails with std::logic_error.
// The options of every ceremony are recorded.
class FakePasskeys : public PasskeyAuthenticating {
public:
    // Only what isAvailable() reports; the ceremonies do not check it and still answer from their
    // queues.
    bool available = true;

    void answerAssertion(PasskeyAssertion assertion) { m_assertions.push_back(std::move(assertion)); }
    void answerRegistration(PasskeyRegistration registration) { m_registrations.push_back(std::move(registration)); }
    // Wrapped by value of type E, so the rethrown exception keeps its exact type.
    template <typename E>
    void failAssertion(E error) {
        m_assertions.push_back(std::make_exception_ptr(std::move(error)));
    }
    template <typename E>
    void failRegistration(E error) {
        m_registrations.push_back(std::make_exception_ptr(std::move(error)));
    }

    const std::vector<PasskeyAuthenticationOptions>& assertionRequests() const { return m_assertionRequests; }
    const std::vector<PasskeyRegistrationOptions>& registrationRequests() const { return m_registrationRequests; }

    bool isAvailable() const override { return available; }
    QCoro::Task<PasskeyAssertion> assertPasskey(PasskeyAuthenticationOptions options) override;
    QCoro::Task<PasskeyRegistration> registerPasskey(PasskeyRegistrationOptions options) override;

private:
    // Each entry is either the result to return or the exception to rethrow, taken from the front.
    std::deque<std::variant<PasskeyAssertion, std::exception_ptr>> m_assertions;
    std::deque<std::variant<PasskeyRegistration, std::exception_ptr>> m_registrations;
    std::vector<PasskeyAuthenticationOptions> m_assertionRequests;
    std::vector<PasskeyRegistrationOptions> m_registrationRequests;
};

} // namespace veltrune::test
