#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrune::driver {

// The few keys of a freedesktop desktop entry (an installed app's ".desktop" file) that
// start the app: its name, its command line and its working folder. The command line is
// split as the format says (quoting, escapes) with the field codes for files and links
// left out, since the driver opens none.
struct DesktopEntry {
    std::string name;
    std::vector<std::string> exec;
    std::string path;

    // Absent when the text has no [Desktop Entry] group of type Application with a command
    // line that can be split, or when the entry is hidden.
    static std::optional<DesktopEntry> parse(std::string_view text);
    // Reads and parses the file; absent when it cannot be read or is larger than 64 KiB.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file);
    // The arguments of an Exec value; absent when its quoting is broken.
    static std::optional<std::vector<std::string>> splitExec(std::string_view value);

    static constexpr std::size_t maxFileBytes = 65536;
};

} // namespace veltrune::driver
