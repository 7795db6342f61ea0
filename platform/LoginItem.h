#pragma once

#include <QByteArray>

#include <filesystem>
#include <stdexcept>

namespace veltrune {

// Thrown when the autostart entry cannot be written or removed.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opening the app at login, the freedesktop way: an autostart entry "veltrune.desktop" in
// $XDG_CONFIG_HOME/autostart that starts the app's program. Desktops that follow the
// autostart rules (GNOME, KDE, Xfce, ...) run it when the user logs in; the user can switch it
// off in the desktop's own settings, which marks the entry hidden or disabled.
class LoginItem {
public:
    enum class State {
        enabled,
        disabled,
        // No entry can name the program (its path is not absolute or holds a line break).
        unavailable,
    };

    // `program` is the absolute path of the app's executable; `autostartDirectory` defaults
    // to "autostart" under the config home.
    explicit LoginItem(std::filesystem::path program, std::filesystem::path autostartDirectory = defaultDirectory());

    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return m_directory; }
    // The entry's path.
    std::filesystem::path file() const;

    // Enabled when the entry is there and neither hidden nor switched off; read afresh.
    State state() const;
    // Writes the entry (atomically, replacing whatever is there) or removes it.
    // Throws LoginItemError.
    void setEnabled(bool enabled);

    // The entry's text for the program. Throws LoginItemError when no entry can name it.
    static QByteArray desktopEntry(const std::filesystem::path& program);
    // Whether an entry's text starts the program at login: it has a "[Desktop Entry]" group
    // that is neither hidden nor switched off.
    static bool entryEnabled(const QByteArray& text);
    // `program` as one quoted argument of an entry's "Exec" key.
    static QByteArray execArgument(const std::filesystem::path& program);

private:
    std::filesystem::path m_program;
    std::filesystem::path m_directory;
};

} // namespace veltrune
