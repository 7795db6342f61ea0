/*
 * Builds the message of a keychain vault failure once, in the constructor, so what() returns a
 * pointer that stays valid as long as the error.
 */
#include "hosted/client/KeychainError.h"

namespace veltrune {

KeychainError::KeychainError(Case value) : m_case(value) {
    // Unwritable covers deletes as well as writes and reads as "write".
    const char* const action = std::holds_alternative<Unreadable>(m_case) ? "read" : "write";
    m_what = std::string("could not ") + action + " the saved session in the keychain (status " +
             std::to_string(status()) + ")";
}

KeychainStatus KeychainError::status() const {
    return std::visit([](const auto& failure) { return failure.status; }, m_case);
}

} // namespace veltrune
