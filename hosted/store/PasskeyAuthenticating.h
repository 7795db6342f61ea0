#pragma once

#include "hosted/records/PasskeyOptions.h"
#include "hosted/records/PasskeyResults.h"

#include <QCoroTask>

namespace veltrune {

// The platform's passkeys. The ceremonies show system dialogs, so they run on the main thread
// and suspend until the user is done. They fail with PasskeyError; other errors may pass
// through too.
//
// (`assert` and `register` cannot be C++ member names; the two ceremonies carry the word
// "Passkey" instead.)
class PasskeyAuthenticating {
public:
    virtual ~PasskeyAuthenticating() = default;

    // Passkeys can be used on this computer at all.
    virtual bool isAvailable() const = 0;
    // A passkey sign-in ceremony for the request options; returns the signed assertion.
    virtual QCoro::Task<PasskeyAssertion> assertPasskey(PasskeyAuthenticationOptions options) = 0;
    // A passkey creation ceremony; returns the new credential.
    virtual QCoro::Task<PasskeyRegistration> registerPasskey(PasskeyRegistrationOptions options) = 0;
};

} // namespace veltrune
