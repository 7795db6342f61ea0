#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace veltrune {

// The few keys the app reads of a desktop entry (an installed application's ".desktop" file):
// its type, its untranslated name, its icon, and whether it is hidden (deleted by the user).
struct DesktopEntry {
    QString type;
    QString name;
    QString icon;
    bool hidden = false;

    // Reads the "[Desktop Entry]" group of a desktop entry file; nothing when the file has no such
    // group. Keys of other groups and translated keys ("Name[de]") are ignored, as are comments
    // and malformed lines; the first occurrence of a key wins. Escapes (\s \n \t \r \\) in values
    // are decoded.
    static std::optional<DesktopEntry> parse(const QByteArray& bytes);

    // An application that is not hidden.
    bool isVisibleApplication() const { return type == QLatin1String("Application") && !hidden; }
};

} // namespace veltrune
