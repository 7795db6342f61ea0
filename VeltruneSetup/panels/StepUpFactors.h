#pragma once

#include "hosted/store/StepUpPrompt.h"

#include <QString>

#include <vector>

namespace veltrune {

// One way to confirm a step-up on this Mac.
enum class StepUpFactor { passkey, totp, recoveryCode, password };

// The ways the sheet offers, in the service's order: the challenge's accepted codes mapped one
// by one ("passkey" only when the prompt offers a passkey, "recovery_code" only when the
// challenge accepts recovery codes), unknown codes dropped, neither sorted nor de-duplicated.
// The first is the primary way.
std::vector<StepUpFactor> stepUpFactors(const StepUpPrompt& prompt);

// A recovery code as sent: upper-cased, keeping only letters, numbers and "-".
QString normalizedRecoveryCode(const QString& typed);

// A recovery code needs at least this many characters after normalising.
inline constexpr qsizetype recoveryCodeMinimum = 8;

// The number of boxes of the authenticator code: the challenge's digits, 6 without a record (or
// with a length no authenticator uses).
int stepUpCodeLength(const StepUpChallenge& challenge);

} // namespace veltrune
