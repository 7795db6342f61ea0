#include "desktop-driver/desktop/TypedText.h"

#include <cstdio>

namespace veltrune::driver::typedText {

std::optional<char32_t> firstControlCharacter(std::string_view text, bool message) {
    // Bytes below 0x80 are always whole characters in UTF-8, so a byte scan finds them.
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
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
