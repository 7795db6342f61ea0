/*
 * Gives each passkey failure kind a fixed message; a value outside the enum gets the generic
 * failure text.
 */
#include "hosted/store/PasskeyError.h"

namespace veltrune {

const char* PasskeyError::what() const noexcept {
    switch (m_kind) {
    case Kind::cancelled: return "passkey ceremony cancelled";
    case Kind::noCredential: return "no matching passkey";
    case Kind::failed: return "passkey ceremony failed";
    }
    return "passkey ceremony failed";
}

} // namespace veltrune
