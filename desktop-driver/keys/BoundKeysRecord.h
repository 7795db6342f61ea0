#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrune::driver {

// The spare keycodes a driver holds bound for typing, kept in a small file of its own in the
// driver directory ("bound-keys-<pid>.json", 0600, replaced whole), so that a driver killed
// or crashed while typing leaves word of what to give back: the next driver that starts on the
// same directory and display gives each keycode its own mapping back, but only where it still
// holds exactly what was bound.
//
// What such a file says is outside input: a record is taken only whole and only where every
// keysym is one typing binds (a character's) and every own mapping is that of a spare keycode
// (no symbol at all, at most four groups).
namespace boundKeysRecord {

// One keycode bound: the keysym typing bound to it, and its own mapping (XKB key types of the
// four groups, group information, width and symbols) as it was before.
struct Entry {
    std::uint8_t keycode = 0;
    std::uint32_t keysym = 0;
    std::array<std::uint8_t, 4> types{};
    std::uint8_t groups = 0;
    std::uint8_t width = 0;
    std::vector<std::uint32_t> symbols;
    bool operator==(const Entry&) const = default;
};

struct Record {
    std::string display;  // the X display's name, as the driver connected to it
    std::vector<Entry> entries;
    bool operator==(const Record&) const = default;
};

// The largest record read; one of 248 keycodes is some 30 KiB.
inline constexpr std::size_t maxBytes = 65536;

// Whether typing ever binds `keysym`: that of a printable Latin-1 character but the space
// (typing needs the map's own space key), or the Unicode keysym of a character from U+0100 up.
bool boundByTyping(std::uint32_t keysym);

std::string serialize(const Record& record);
// The record in `text`; absent when it is not one, or anything in it is out of bounds.
std::optional<Record> parse(std::string_view text);

// Keeps this process's record in `directory` from now on (the driver directory, prepared);
// before, nothing is written.
void keepIn(const std::filesystem::path& directory);
// Writes this process's record, or removes it when it has no entry. False when it could not.
bool write(const Record& record);

// A record left by a driver that no longer runs, and its file.
struct LeftBehind {
    std::filesystem::path file;
    Record record;
};
// The readable records in `directory` of processes other than this one that no longer run,
// for the display `display`. Files that cannot be read or parsed (and the temporary files of
// such processes) are removed, as nothing can be made of them.
std::vector<LeftBehind> leftBehind(const std::filesystem::path& directory, const std::string& display);

} // namespace boundKeysRecord

} // namespace veltrune::driver
