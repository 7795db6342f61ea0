#pragma once

#include <QString>

#include <string_view>

namespace veltrune {

// The text of UTF-8 bytes exactly as they are: a leading U+FEFF stays part of the text, where
// QString::fromUtf8 drops it as a byte-order mark. Bytes that are not UTF-8 become U+FFFD.
QString utf8Text(std::string_view bytes);

} // namespace veltrune
