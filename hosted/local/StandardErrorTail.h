#pragma once

#include <QByteArray>
#include <QString>

namespace veltrune {

// The message of a failed child process: the last 2,000 bytes of its standard error (all of
// it when shorter) as UTF-8 text, or `fallback` when that is empty or not UTF-8. When the cut
// falls inside a character, the character's stray continuation bytes at the start are
// skipped, so the message keeps its whole characters instead of giving way to the fallback.
// The text is not trimmed.
QString standardErrorTail(const QByteArray& standardError, const QString& fallback);

} // namespace veltrune
