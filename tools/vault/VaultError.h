#pragma once

#include "platform/keychain/Keychain.h"

#include <exception>

namespace veltrune::vault {

// A failed run of the helper (the error domain "VeltruneVault"). The code is the keychain
// status of the call that failed, or one of the request codes below. Nothing of it is ever
// printed: every failure shows the same single line.
class VaultError : public std::exception {
public:
    static constexpr int inputTooLarge = 1;
    static constexpr int invalidAccount = 2;
    static constexpr int missingSecret = 3;
    static constexpr int unknownAction = 4;

    explicit VaultError(int code) : m_code(code) {}

    int code() const { return m_code; }
    const char* what() const noexcept override { return "Veltrune Keychain operation failed"; }

private:
    int m_code;
};

} // namespace veltrune::vault
