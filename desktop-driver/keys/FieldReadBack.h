#pragma once

#include "desktop-driver/atspi/AtspiTyping.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// Reading a field back while keys typed into it arrive, whichever way the keys go out. The
// app takes keys in order; a field that shows no change for `stall` has stopped taking them.
namespace fieldReadBack {

using Field = AtspiTyping::Field;
using Keys = AtspiTyping::Keys;
using Stall = std::chrono::steady_clock::duration;

// Characters of `text` (code points), counting a stray byte as one.
std::size_t characterCount(std::string_view text);

// The field's text as typed: Chromium shows a text area whose text ends in a line break with
// one line break more (the empty line the caret stands on).
std::optional<std::string> shownText(const Field& field);

// Reads the field until it holds `wanted`, for as long as it keeps changing: false once its
// length has not changed for `stall`. The text is read only once the length could match (the
// length is the cheaper read). `wanted` holds `wantedLength` characters (code points; an app
// that counts UTF-16 units shows more, never fewer). What shows beyond `wanted` after all of
// it is deleted (see `confirmed`).
bool arrived(const Field& field, const std::string& wanted, long wantedLength, const Keys& keys, Stall stall);

// Makes the field show exactly `wanted` while it shows all of it, perhaps with more after
// it: a key sent again because the first seemed lost, when the first only came late. A
// marker key (a space, on a key of its own) goes out; the app takes keys in order, so once
// the field shows the marker, every key sent before it has arrived or never will. What
// follows `wanted` then is deleted, and nothing else is on its way. False when a key could
// not be sent, or the field showed something else, or stopped changing for `stall`.
bool confirmed(const Field& field, const std::string& wanted, const Keys& keys, Stall stall);

// Reads the field's length until at least `atLeast`, for as long as it keeps changing; false
// once it has not changed for `stall`.
bool caughtUp(const Field& field, long atLeast, Stall stall);

} // namespace fieldReadBack

} // namespace veltrune::driver
