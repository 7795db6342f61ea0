#pragma once

#include "platform/keychain/Keychain.h"

#include <exception>
#include <string>
#include <variant>

namespace veltrune {

// The failure of the keychain session vault, with the keychain's status.
class KeychainError : public std::exception {
public:
    // Reading the saved session failed.
    struct Unreadable {
        KeychainStatus status = 0;
        bool operator==(const Unreadable&) const = default;
    };
    // Writing or deleting the saved session failed.
    struct Unwritable {
        KeychainStatus status = 0;
        bool operator==(const Unwritable&) const = default;
    };
    using Case = std::variant<Unreadable, Unwritable>;

    explicit KeychainError(Case value);
    static KeychainError unreadable(KeychainStatus status) { return KeychainError(Unreadable{status}); }
    static KeychainError unwritable(KeychainStatus status) { return KeychainError(Unwritable{status}); }

    const Case& value() const { return m_case; }
    KeychainStatus status() const;

    bool operator==(const KeychainError& other) const { return m_case == other.m_case; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Case m_case;
    std::string m_what;
};

} // namespace veltrune
