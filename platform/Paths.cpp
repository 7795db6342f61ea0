/*
 * Resolves the user's home, XDG data and config roots and the app's folders under them, reading
 * the environment afresh on every call. An environment value counts only when it starts with '/';
 * otherwise the next source is used.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace veltrune {

namespace {

std::filesystem::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty or relative values all give an empty path, which callers take as unset:
    // XDG_CONFIG_HOME="cfg" falls back to home()/.config.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

} // namespace

std::filesystem::path Paths::home() {
    if (auto fromEnvironment = absoluteFromEnvironment("HOME"); !fromEnvironment.empty()) {
        return fromEnvironment;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    // The last resort when neither $HOME nor the password database gives a folder.
    return "/";
}

std::filesystem::path Paths::dataHome() {
    if (auto fromEnvironment = absoluteFromEnvironment("XDG_DATA_HOME"); !fromEnvironment.empty()) {
        return fromEnvironment;
    }
    return home() / ".local" / "share";
}

std::filesystem::path Paths::configHome() {
    if (auto fromEnvironment = absoluteFromEnvironment("XDG_CONFIG_HOME"); !fromEnvironment.empty()) {
        return fromEnvironment;
    }
    return home() / ".config";
}

std::filesystem::path Paths::applicationSupport() { return dataHome() / "veltrune"; }

std::filesystem::path Paths::desktopDriverDirectory() { return dataHome() / "Veltrune" / "desktop-driver"; }

std::filesystem::path Paths::settingsDirectory() { return configHome() / "veltrune"; }

} // namespace veltrune
