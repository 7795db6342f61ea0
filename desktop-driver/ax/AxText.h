#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace veltrune::driver {

// The five invisible characters the text comparisons ignore: zero width space, zero width
// non-joiner, zero width joiner, zero width no-break space and the object replacement
// character.
bool isInvisibleCharacter(char32_t character);

// The text without the invisible characters, its whitespace runs (line breaks included)
// made one space, leading and trailing whitespace gone.
std::string normalizedText(const std::string& text);

// Absent, empty, or nothing but whitespace, line breaks and invisible characters.
bool isBlank(const std::optional<std::string>& text);

// Characters as people count them (extended grapheme clusters).
std::size_t characterCount(const std::string& text);
// The first `count` characters.
std::string characterPrefix(const std::string& text, std::size_t count);

} // namespace veltrune::driver
