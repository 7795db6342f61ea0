#pragma once

#include "hosted/store/PasskeyAuthenticating.h"

namespace veltrune {

// Passkeys where the platform offers none (this is what the app uses on Linux): never
// available, and every ceremony fails with PasskeyError::failed.
class UnavailablePasskeys : public PasskeyAuthenticating {
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<PasskeyAssertion> assertPasskey(PasskeyAuthenticationOptions options) override;
    QCoro::Task<PasskeyRegistration> registerPasskey(PasskeyRegistrationOptions options) override;
};

} // namespace veltrune
