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

// Whether the field shows text that typing did not type: neither a start of `typed` (keys
// still on their way), nor `typed` with more after it (a key that came twice), nor `before`,
// what it showed, all selected, before the first key replaced it. Text that cannot be read
// differs in nothing.
bool differs(const std::optional<std::string>& shown, std::string_view typed, std::string_view before);

// Reads the field until it holds `wanted`, for as long as it keeps changing: false once its
// length has not changed for `stall`, and at once when it shows other text (`differs`). The
// text is read only once the length could match (the length is the cheaper read). `wanted`
// holds `wantedLength` characters (code points; an app that counts UTF-16 units shows more,
// never fewer). What shows beyond `wanted` after all of it is deleted (see `confirmed`).
bool arrived(const Field& field, const std::string& wanted, long wantedLength, const Keys& keys, Stall stall,
             std::string_view before = {});

// Makes the field show exactly `wanted` while it shows all of it, perhaps with more after
// it: a key sent again because the first seemed lost, when the first only came late. A
// marker key (a space, on a key of its own) goes out; the app takes keys in order, so once
// the field shows the marker, every key sent before it has arrived or never will. What
// follows `wanted` then is deleted, and nothing else is on its way. False when a key could
// not be sent, or the field showed something else, or stopped changing for `stall`.
bool confirmed(const Field& field, const std::string& wanted, const Keys& keys, Stall stall);

// What typing has typed into the field so far, for `caughtUp` to compare what it shows with now
// and then: `typed`, over `before` (what the field showed, all selected, before the first
// key), and the field's length when its text was last read.
struct Typing {
    const std::string& typed;
    std::string before;
    long checkedAt = 0;
};

// Reads the field's length until at least `atLeast`, for as long as it keeps changing; false
// once it has not changed for `stall`. Now and then (when the length has paused for
// `textCheckPause`, and every `textCheckEvery` characters) it reads the text too: false at once
// when the field shows other text than typed (`differs`). Reading a long text keeps the app
// busy, so not more often.
bool caughtUp(const Field& field, long atLeast, Typing& typing, Stall stall);
constexpr long textCheckEvery = 2000;
constexpr std::chrono::milliseconds textCheckPause{1000};

} // namespace fieldReadBack

} // namespace veltrune::driver
