#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrune {

// The few keys of a freedesktop desktop entry (an installed application's ".desktop" file)
// that this system reads: its type, its untranslated name, its icon, its command line, its
// working folder, and whether it is hidden (deleted by the user). Installed files are outside
// input: only the "[Desktop Entry]" group counts; keys of other groups, translated keys
// ("Name[de]"), comments and lines without "=" are ignored; the escapes \s \n \t \r \\ in
// values are decoded (another escape stays as written).
struct DesktopEntry {
    std::string type;
    std::string name;
    std::string icon;
    std::string exec;  // the Exec value as written (after the escapes); see command()
    std::string path;
    bool hidden = false;

    static constexpr std::size_t maxFileBytes = 65536;

    // Absent when the text has no "[Desktop Entry]" group, or when one of the keys above is
    // given twice: the format allows each key once, and desktops differ on which one counts,
    // so such an entry is not trusted at all.
    static std::optional<DesktopEntry> parse(std::string_view text);
    // Reads and parses the file; absent when it cannot be read or is larger than maxFileBytes.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file);
    // The arguments of an Exec value, split as the format says (quoting, escapes), with the
    // field codes for files and links left out, since nothing here opens any; absent when its
    // quoting or a field code is broken.
    static std::optional<std::vector<std::string>> splitExec(std::string_view value);

    // An application that is not hidden.
    bool isVisibleApplication() const { return type == "Application" && !hidden; }
    // The arguments that start a visible application; absent when the entry is not one, or its
    // command line is missing, broken or empty.
    std::optional<std::vector<std::string>> command() const;
};

} // namespace veltrune
