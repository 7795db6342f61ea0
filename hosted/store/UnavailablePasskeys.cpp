/*
 * Both passkey ceremonies fail at once with PasskeyError::failed.
 */
#include "hosted/store/UnavailablePasskeys.h"

#include "hosted/store/PasskeyError.h"

namespace veltrune {

QCoro::Task<PasskeyAssertion> UnavailablePasskeys::assertPasskey(PasskeyAuthenticationOptions) {
    throw PasskeyError::failed();
    // The co_return makes this a coroutine, so the error surfaces when the task is awaited, not at
    // the call.
    co_return PasskeyAssertion{};
}

QCoro::Task<PasskeyRegistration> UnavailablePasskeys::registerPasskey(PasskeyRegistrationOptions) {
    throw PasskeyError::failed();
    co_return PasskeyRegistration{};
}

} // namespace veltrune
