#pragma once

#include "platform/DesktopEntry.h"
#include "VeltruneSetup/components/ProviderID.h"

#include <QDateTime>

#include <QHash>
#include <QIcon>
#include <QStringList>

#include <optional>

namespace veltrune {

// Finds the desktop app of a provider installed on this computer and gives its icon, kept for
// the life of the process once found (a miss is not remembered, so an app installed later shows
// up on the next look). Apps are found through their desktop entries in the XDG data folders
// ("applications/<id>.desktop", by the app's known entry names, else by its exact name), and the
// icon through the entry's "Icon": an absolute file, the icon theme, or the data folders' "icons"
// and "pixmaps". "claude", "gemini" and "muse-cli" have no app; "antigravity-cli" borrows the
// Antigravity IDE's. Main thread only.
class ProviderAppIcons {
public:
    // Looks in `dataDirs`, most important first (the user's own folder, then the system's).
    explicit ProviderAppIcons(QStringList dataDirs);

    // The app's own instance, over $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static ProviderAppIcons& shared();
    // The XDG data folders, the user's first.
    static QStringList xdgDataDirs();

    std::optional<QIcon> image(ProviderID id);

    // Where the provider's app was found: its desktop entry file; nothing without one.
    std::optional<QString> installedAppEntry(ProviderID id) const;
    // The app's name and the desktop entry names it is known by.
    static QString appName(ProviderID id);
    static QStringList entryNames(ProviderID id);

private:
    // One folder's applications by entry file name: their names and whether they count.
    struct FolderIndex {
        QDateTime modified;
        QStringList files;
        QList<std::pair<QString, DesktopEntry>> entries;
    };
    std::optional<QIcon> iconFor(const QString& iconKey) const;
    const FolderIndex& folderIndex(const QString& dataDir) const;

    QStringList m_dataDirs;
    QHash<QString, QIcon> m_cache;
    // Rebuilt when a folder changes, so that looking again after a miss stays cheap.
    mutable QHash<QString, FolderIndex> m_folders;
};

} // namespace veltrune
