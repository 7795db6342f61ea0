/*
 * Encodes Unicode scalar values as UTF-8, choosing one to four bytes by the value's range and
 * putting six payload bits in each continuation byte.
 */
#pragma once

#include <string>
#include <string_view>

namespace veltrune::test {

// Appends one Unicode scalar value to `text` as UTF-8.
inline void appendUtf8(std::string& text, char32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        // Example: U+00E9 gives C3 A9.
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        // Example: U+1F600 gives F0 9F 98 80.
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// A text of Unicode scalar values as UTF-8.
inline std::string utf8(std::u32string_view points) {
    std::string text;
    for (const char32_t point : points) {
        appendUtf8(text, point);
    }
    return text;
}

} // namespace veltrune::test
