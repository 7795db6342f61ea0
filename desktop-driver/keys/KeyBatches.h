#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrune::driver {

// Which characters of a text go to which spare keycodes, and when. A character the keyboard
// map types is typed on its own key; every other one needs a spare keycode (one that carries
// no symbol at all) bound to it first. There are only a few spare keycodes, so the text is
// typed in batches: before each, some spare keycodes are bound anew, in one change of the map,
// and then the batch's stretch of the text is typed. A batch holds as many distinct characters
// beyond the map as there are spare keycodes, so the map changes as seldom as it can; a
// character still bound from the batch before keeps its keycode.
namespace keyBatches {

// The X keysym that types a Unicode character: Latin-1 keysyms are the characters' own
// values, all others the Unicode keysyms (0x01000000 plus the code point).
std::uint32_t keysymOf(char32_t character);

// The code points of a UTF-8 text; absent when it is not valid UTF-8.
std::optional<std::u32string> codePoints(std::string_view text);

struct Binding {
    std::uint8_t keycode = 0;
    std::uint32_t keysym = 0;
    bool operator==(const Binding&) const = default;
};

struct Batch {
    // The spare keycodes bound anew before the stretch is typed, by keycode; empty when the
    // keycodes bound for the batch before already type every character of this one.
    std::vector<Binding> bindings;
    // The stretch of the text the batch types: [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const Batch&) const = default;
};

// The batches that type `keysyms` in order, given whether the map types a keysym on its own
// key and the spare keycodes. Absent when a keysym needs a spare keycode and there is none.
// No batches for the empty text.
std::optional<std::vector<Batch>> plan(const std::vector<std::uint32_t>& keysyms,
                                       const std::function<bool(std::uint32_t)>& inMap,
                                       const std::vector<std::uint8_t>& spare);

} // namespace keyBatches

} // namespace veltrune::driver
