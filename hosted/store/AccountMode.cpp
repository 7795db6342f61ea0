/*
 * Maps each account mode to its raw text and its form title, and maps raw text back to a mode by
 * searching allCases.
 */
#include "hosted/store/AccountMode.h"

namespace veltrune::AccountModes {

QString rawValue(AccountMode mode) {
    return mode == AccountMode::create ? QStringLiteral("create") : QStringLiteral("signIn");
}

// Text that matches no mode's raw value exactly yields nullopt.
std::optional<AccountMode> fromRawValue(const QString& rawValue) {
    for (AccountMode mode : allCases) {
        if (AccountModes::rawValue(mode) == rawValue) {
            return mode;
        }
    }
    return std::nullopt;
}

QString title(AccountMode mode) {
    return mode == AccountMode::create ? QStringLiteral("Create account") : QStringLiteral("Sign in");
}

} // namespace veltrune::AccountModes
