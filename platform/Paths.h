#pragma once

#include <filesystem>

namespace veltrune {

// Where the system keeps its files on this machine. Every folder follows the XDG base
// directories: data under $XDG_DATA_HOME (default ~/.local/share), settings under
// $XDG_CONFIG_HOME (default ~/.config). Relative XDG values are ignored, as the base
// directory rules require.
class Paths {
public:
    // The user's home folder ($HOME, else the password database).
    static std::filesystem::path home();
    static std::filesystem::path dataHome();
    static std::filesystem::path configHome();

    // The app's own folder, "veltrune" under the data home (install.json lives here).
    static std::filesystem::path applicationSupport();
    // The desktop driver's default folder, "Veltrune/desktop-driver" under the data home:
    // capitalised, and so apart from the app's folder.
    static std::filesystem::path desktopDriverDirectory();
    // The folder for the app's settings, "veltrune" under the config home.
    static std::filesystem::path settingsDirectory();
};

} // namespace veltrune
