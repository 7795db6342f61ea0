/*
 * Fills 32 bytes from getrandom and spells each byte as two hexadecimal digits.
 */
#include "desktop-driver/server/SecureToken.h"

#include "desktop-driver/protocol/DriverError.h"

#include <array>
#include <cerrno>

#include <sys/random.h>

namespace veltrune::driver {

std::string makeSecureToken() {
    std::array<unsigned char, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        // An interrupted call is retried; a short read just continues filling the remainder.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes or any other error ends the loop with a throw rather than spinning.
        if (count <= 0) {
            throw DriverError::noSecureRandomSource();
        }
        filled += static_cast<std::size_t>(count);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    // High nibble first, so byte 0x3a becomes "3a".
    for (const unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 0x0F];
    }
    return token;
}

} // namespace veltrune::driver
