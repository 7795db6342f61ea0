#pragma once

#include "hosted/records/LoginSecondFactorChallenge.h"

#include <QString>

namespace veltrune {

// Which factors the second-factor screen offers for a challenge.
struct SecondFactorOffer {
    // "Use passkey": the challenge accepts "passkey", carries passkey options, and passkeys work here.
    bool passkey = false;
    // The six code boxes: "totp" accepted and the recovery entry not chosen.
    bool authenticatorCode = false;
    // "Use a recovery code": "recovery_code" accepted and the entry not chosen yet.
    bool recoveryLink = false;
    // The recovery-code entry: "recovery_code" accepted and chosen.
    bool recoveryEntry = false;

    bool operator==(const SecondFactorOffer&) const = default;
};

SecondFactorOffer secondFactorOffer(const LoginSecondFactorChallenge& challenge, bool passkeysAvailable,
                                    bool usesRecovery);

// A typed recovery code as the service wants it: upper case, keeping only letters, numbers (in
// the Unicode sense) and hyphen-minus.
QString normalizedRecovery(const QString& typed);

// A normalised recovery code long enough to send (8 characters or more).
bool recoveryCodeSubmittable(const QString& normalized);

} // namespace veltrune
