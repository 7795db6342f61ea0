/*
 * Pure functions that turn a second-factor challenge into the set of factors to offer and bring a
 * typed recovery code into the form that is sent; they read no store and keep no state.
 */
#include "VeltruneSetup/wizard/SecondFactorPresenter.h"

#include <QList>

#include <algorithm>

namespace veltrune {

namespace {

// This is an exact string match against the challenge's accepted kinds, so a missing kind or an
// empty list gives false.
bool accepts(const LoginSecondFactorChallenge& challenge, const QString& kind) {
    const std::vector<QString>& accepted = challenge.requirement.accepted;
    return std::find(accepted.begin(), accepted.end(), kind) != accepted.end();
}

} // namespace

SecondFactorOffer secondFactorOffer(const LoginSecondFactorChallenge& challenge, bool passkeysAvailable,
                                    bool usesRecovery) {
    SecondFactorOffer offer;
    offer.passkey = passkeysAvailable && accepts(challenge, QStringLiteral("passkey")) &&
                    challenge.passkeyOptions.has_value();
    // The code boxes, the link and the entry all follow the one usesRecovery flag. With accepted
    // {"totp","recovery_code"} and usesRecovery false, the boxes and the link show. With
    // usesRecovery true, only the entry shows.
    offer.authenticatorCode = accepts(challenge, QStringLiteral("totp")) && !usesRecovery;
    const bool recovery = accepts(challenge, QStringLiteral("recovery_code"));
    offer.recoveryLink = recovery && !usesRecovery;
    offer.recoveryEntry = recovery && usesRecovery;
    return offer;
}

QString normalizedRecovery(const QString& typed) {
    const QString upper = typed.toUpper();
    QString kept;
    kept.reserve(upper.size());
    // By code point, so letters and numbers outside the basic plane are kept whole.
    for (const char32_t point : upper.toUcs4()) {
        // Spaces and any punctuation other than hyphen-minus are dropped after upper-casing, so
        // "ab cd-12.34" becomes "ABCD-1234".
        if (QChar::isLetter(point) || QChar::isNumber(point) || point == U'-') {
            kept.append(QString::fromUcs4(&point, 1));
        }
    }
    return kept;
}

bool recoveryCodeSubmittable(const QString& normalized) {
    // size counts UTF-16 units, so a kept character outside the basic plane counts as two towards
    // the eight.
    return normalized.size() >= 8;
}

} // namespace veltrune
