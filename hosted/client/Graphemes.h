#pragma once

#include <QString>

namespace veltrune {

// The first `count` user-perceived characters (extended grapheme clusters) of the text, or
// all of it when it has fewer.
QString graphemePrefix(const QString& text, qsizetype count);

// The text with its first user-perceived character replaced by its upper-case form under the
// locale-independent Unicode mapping (which may grow it: "ß" becomes "SS"); the rest is kept.
// An empty text stays empty.
QString capitalizedFirst(const QString& text);

} // namespace veltrune
