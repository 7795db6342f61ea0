#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// What the driver types into Claude Desktop, checked before any key goes out: a message may
// hold tabs and line breaks, a title neither; no text holds another control character
// (below U+0020, U+007F, or a C1 control U+0080 to U+009F), which a field would take as a
// key such as Escape or Delete, or which no key types.
namespace typedText {

// The first control character of `text` that it may not hold, as its code point; absent when
// there is none. A message may hold tabs, line feeds and carriage returns; a title none.
std::optional<char32_t> firstControlCharacter(std::string_view text, bool message);

// The text with every "\r\n" and every lone "\r" made one "\n".
std::string withLineFeeds(std::string_view text);

// "U+001B" for the character.
std::string codePointName(char32_t character);

} // namespace typedText

} // namespace veltrune::driver
