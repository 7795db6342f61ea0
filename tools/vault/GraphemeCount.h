#pragma once

#include <cstddef>
#include <string_view>

namespace veltrune::vault {

// The number of user-perceived characters (extended grapheme clusters) in UTF-8 text,
// counted no further than limit + 1, which is enough to tell that the text is too long.
// Throws std::runtime_error when the text cannot be segmented.
std::size_t countGraphemes(std::string_view utf8, std::size_t limit);

} // namespace veltrune::vault
