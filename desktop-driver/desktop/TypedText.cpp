#include "desktop-driver/desktop/TypedText.h"

#include <cstdio>

namespace veltrune::driver::typedText {

std::optional<char32_t> firstControlCharacter(std::string_view text, bool message) {
    // Bytes below 0x80 are always whole characters in UTF-8, so a byte scan finds them; the
    // C1 controls U+0080 to U+009F are the two bytes 0xC2 0x80 to 0xC2 0x9F.
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto value = static_cast<unsigned char>(text[index]);
        if (value == 0xC2 && index + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[index + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return static_cast<char32_t>(next);
            }
        }
        if (value >= 0x20 && value != 0x7F) {
            continue;
        }
        if (message && (value == '\t' || value == '\n' || value == '\r')) {
            continue;
        }
        return static_cast<char32_t>(value);
    }
    return std::nullopt;
}

std::string withLineFeeds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\r') {
            result += text[index];
            continue;
        }
        result += '\n';
        if (index + 1 < text.size() && text[index + 1] == '\n') {
            ++index;
        }
    }
    return result;
}

std::string codePointName(char32_t character) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
    return buffer;
}

} // namespace veltrune::driver::typedText
