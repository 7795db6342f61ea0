#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Ordering of version texts such as "1.4.2", "v1.4" or "1.4.2-beta.1".
namespace veltrune::SemanticVersion {

// The numbers of a version: build metadata and pre-release tags ("+…", "-…") and one leading
// lower-case "v" are dropped, the rest is split at "." (empty pieces dropped) and each piece
// read as a decimal integer. Empty when any piece is not a number that fits in 64 bits.
std::vector<std::int64_t> components(const QString& text);

// Whether `candidate` is strictly newer than `current`, compared number by number with missing
// positions counting 0. An unreadable candidate is never newer; any readable candidate is newer
// than an unreadable current version.
bool isNewer(const QString& candidate, const QString& current);

} // namespace veltrune::SemanticVersion
