#pragma once

#include <QString>

#include <array>
#include <optional>

namespace veltrune {

// Which form the account step shows.
enum class AccountMode {
    create,
    signIn,
};

namespace AccountModes {

// In the order the form's picker lists them.
inline constexpr std::array<AccountMode, 2> allCases = {AccountMode::create, AccountMode::signIn};

// "create" or "signIn".
QString rawValue(AccountMode mode);
std::optional<AccountMode> fromRawValue(const QString& rawValue);
QString title(AccountMode mode);

} // namespace AccountModes

} // namespace veltrune
