/*
 * Turns a step-up challenge into the ways the sheet offers to confirm it, normalises a typed
 * recovery code, and picks how many boxes the authenticator code gets.
 */
#include "VeltruneSetup/panels/StepUpFactors.h"

#include <QList>

namespace veltrune {

std::vector<StepUpFactor> stepUpFactors(const StepUpPrompt& prompt) {
    std::vector<StepUpFactor> factors;
    for (const QString& code : prompt.challenge.accepted) {
        if (code == QStringLiteral("passkey")) {
            if (prompt.passkeyOffered) {
                factors.push_back(StepUpFactor::passkey);
            }
        } else if (code == QStringLiteral("totp")) {
            factors.push_back(StepUpFactor::totp);
        } else if (code == QStringLiteral("recovery_code")) {
            if (prompt.challenge.recoveryCodeAccepted) {
                factors.push_back(StepUpFactor::recoveryCode);
            }
        } else if (code == QStringLiteral("password")) {
            factors.push_back(StepUpFactor::password);
        }
    }
    return factors;
}

QString normalizedRecoveryCode(const QString& typed) {
    QList<uint> kept;
    // Upper-casing comes first, and filtering then goes by whole code points, so a character
    // outside the BMP is kept or dropped as a unit. Example: "ab-12 cd!" becomes "AB-12CD".
    for (const uint c : typed.toUpper().toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == uint('-')) {
            kept.append(c);
        }
    }
    // The QList holds the UCS-4 values as uint; fromUcs4 reads the same 32-bit values as char32_t.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

int stepUpCodeLength(const StepUpChallenge& challenge) {
    constexpr int standard = 6;
    // Authenticator codes are a handful of digits; a length outside any app's range would only
    // draw a row of boxes nobody can fill.
    if (!challenge.totp || challenge.totp->digits < 4 || challenge.totp->digits > 10) {
        return standard;
    }
    // Examples: 8 digits → 8 boxes; 3 or 12 digits, or no totp record → 6.
    return static_cast<int>(challenge.totp->digits);
}

} // namespace veltrune
