/*
 * Looks up a provider's installed desktop app by reading .desktop entries from an ordered list of
 * XDG data folders, then resolves the entry's Icon value to a QIcon. image() is the entry point:
 * it checks its cache, finds the entry file with installedAppEntry, reads that entry again and
 * hands its Icon key to iconFor. installedAppEntry first probes known file names, then scans whole
 * folders through folderIndex. folderIndex keeps each folder's parsed entries until that folder's
 * file list or modification time changes.
 */
#include "VeltruneSetup/components/ProviderAppIcons.h"

#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <filesystem>

namespace veltrune {

namespace {

std::optional<DesktopEntry> readEntry(const QString& path) {
    // QFile::encodeName turns the path into the local file-system encoding, so folders with
    // non-ASCII names still open.
    return DesktopEntry::read(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

// Icon keys name a theme icon; a key that looks like a path is only taken when it is absolute.
bool isPlainIconName(const QString& key) {
    return !key.isEmpty() && !key.contains(u'/') && key != QLatin1String(".") && key != QLatin1String("..");
}

} // namespace

ProviderAppIcons::ProviderAppIcons(QStringList dataDirs) : m_dataDirs(std::move(dataDirs)) {}

ProviderAppIcons& ProviderAppIcons::shared() {
    // Built on the first call from the environment as it is then; later changes to the XDG
    // variables are not seen.
    static ProviderAppIcons icons(xdgDataDirs());
    return icons;
}

QStringList ProviderAppIcons::xdgDataDirs() {
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, the same as an unset one.
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        home = QDir::homePath() + QStringLiteral("/.local/share");
    }
    dirs << home;
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty()) {
        system = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& dir : system.split(u':', Qt::SkipEmptyParts)) {
        // Relative folders are dropped, and so is any folder already listed:
        // "/usr/share::/usr/share" adds /usr/share once.
        if (QDir::isAbsolutePath(dir) && !dirs.contains(dir)) dirs << dir;
    }
    return dirs;
}

QString ProviderAppIcons::appName(ProviderID id) {
    switch (id) {
    case ProviderID::cursor: return QStringLiteral("Cursor");
    case ProviderID::codex: return QStringLiteral("ChatGPT");
    case ProviderID::opencode: return QStringLiteral("OpenCode");
    case ProviderID::claudeDesktop: return QStringLiteral("Claude");
    case ProviderID::antigravityIde: return QStringLiteral("Antigravity IDE");
    case ProviderID::zcode: return QStringLiteral("ZCode");
    case ProviderID::claude:
    case ProviderID::gemini:
    case ProviderID::antigravityCli:
    case ProviderID::museCli:
        return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

QStringList ProviderAppIcons::entryNames(ProviderID id) {
    switch (id) {
    case ProviderID::cursor: return {QStringLiteral("cursor"), QStringLiteral("Cursor")};
    case ProviderID::codex: return {QStringLiteral("chatgpt"), QStringLiteral("ChatGPT"), QStringLiteral("com.openai.chatgpt")};
    case ProviderID::opencode: return {QStringLiteral("opencode"), QStringLiteral("OpenCode"), QStringLiteral("ai.opencode.desktop")};
    case ProviderID::claudeDesktop: return {QStringLiteral("claude-desktop"), QStringLiteral("Claude"), QStringLiteral("com.anthropic.claude")};
    case ProviderID::antigravityIde: return {QStringLiteral("antigravity"), QStringLiteral("antigravity-ide"), QStringLiteral("Antigravity")};
    case ProviderID::zcode: return {QStringLiteral("zcode"), QStringLiteral("ZCode")};
    case ProviderID::claude:
    case ProviderID::gemini:
    case ProviderID::antigravityCli:
    case ProviderID::museCli:
        // An empty list makes installedAppEntry return nothing without touching the disk.
        return {};
    }
    return {};
}

std::optional<QString> ProviderAppIcons::installedAppEntry(ProviderID id) const {
    const QStringList names = entryNames(id);
    if (names.isEmpty()) {
        return std::nullopt;
    }
    // Known entry names first, folder by folder; an entry the user hid stops the search for that
    // name, as it hides the system's entry of the same name.
    for (const QString& name : names) {
        for (const QString& dir : m_dataDirs) {
            const QString path = dir + QStringLiteral("/applications/") + name + QStringLiteral(".desktop");
            // A name missing from this folder moves on to the next folder. With the default
            // folders, cursor.desktop is looked for in the user's folder, then /usr/local/share,
            // then /usr/share, before Cursor.desktop is tried.
            if (!QFileInfo(path).isFile()) continue;
            const auto entry = readEntry(path);
            if (entry && entry->isVisibleApplication()) return path;
            break;
        }
    }
    // Then any application whose name is exactly the app's. An entry id seen in an earlier folder
    // hides the same id further down, as it does on the desktop.
    const QString wanted = appName(id);
    QSet<QString> seen;
    for (const QString& dir : m_dataDirs) {
        for (const auto& [file, entry] : folderIndex(dir).entries) {
            if (seen.contains(file)) continue;
            seen.insert(file);
            // Names compare exactly and case-sensitively, so an entry named "cursor" does not
            // match "Cursor".
            if (entry.isVisibleApplication() && QString::fromStdString(entry.name) == wanted) {
                return dir + QStringLiteral("/applications/") + file;
            }
        }
    }
    return std::nullopt;
}

const ProviderAppIcons::FolderIndex& ProviderAppIcons::folderIndex(const QString& dataDir) const {
    // Reading the folder's names is cheap; the entries are read again only when the names or the
    // folder's time change (an app installed or removed).
    const QString folder = dataDir + QStringLiteral("/applications");
    const QDir applications(folder);
    const QStringList files = applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    const QDateTime modified = QFileInfo(folder).lastModified();
    // operator[] creates an empty index the first time a folder is asked for.
    FolderIndex& index = m_folders[dataDir];
    if (index.modified == modified && index.files == files) {
        return index;
    }
    index.modified = modified;
    index.files = files;
    index.entries.clear();
    for (const QString& file : files) {
        // An entry that fails to read is kept as a default-constructed DesktopEntry, so every
        // listed file still has its place in the list.
        index.entries.append({file, readEntry(applications.filePath(file)).value_or(DesktopEntry{})});
    }
    return index;
}

std::optional<QIcon> ProviderAppIcons::iconFor(const QString& key) const {
    if (QDir::isAbsolutePath(key)) {
        if (QFileInfo(key).isFile()) {
            QIcon icon(key);
            // A file with no listed sizes, as vector files may have, is still taken if it renders
            // at 64 pixels.
            if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
            if (!icon.pixmap(64).isNull()) return icon;
        }
        return std::nullopt;
    }
    if (!isPlainIconName(key)) {
        return std::nullopt;
    }
    QString name = key;
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        // Each of these suffixes is four characters long: "cursor.png" becomes "cursor", the bare
        // name a theme lookup takes.
        if (name.endsWith(QLatin1String(suffix))) name.chop(4);
    }
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) {
        return themed;
    }
    // The fallback theme's folders, largest size first, then the plain pixmaps folder.
    static const QStringList sizes{QStringLiteral("scalable"), QStringLiteral("512x512"), QStringLiteral("256x256"),
                                   QStringLiteral("128x128"),  QStringLiteral("96x96"),   QStringLiteral("64x64"),
                                   QStringLiteral("48x48"),    QStringLiteral("32x32")};
    // Data folders are the outer loop, so every size in the user's folder is tried before any size
    // in the system's; within a size, .svg comes before .png.
    for (const QString& dir : m_dataDirs) {
        for (const QString& size : sizes) {
            for (const char* suffix : {".svg", ".png"}) {
                const QString path = dir + QStringLiteral("/icons/hicolor/") + size + QStringLiteral("/apps/") + name +
                                     QLatin1String(suffix);
                if (QFileInfo(path).isFile()) {
                    QIcon icon(path);
                    // A file that exists but does not render is skipped, and the search goes on.
                    if (!icon.pixmap(64).isNull()) return icon;
                }
            }
        }
        for (const char* suffix : {".png", ".svg", ".xpm"}) {
            const QString path = dir + QStringLiteral("/pixmaps/") + name + QLatin1String(suffix);
            if (QFileInfo(path).isFile()) {
                QIcon icon(path);
                if (!icon.pixmap(64).isNull()) return icon;
            }
        }
    }
    return std::nullopt;
}

std::optional<QIcon> ProviderAppIcons::image(ProviderID id) {
    const QString key = rawValue(id);
    // Keyed by the provider's identifier text, so antigravity-cli caches the IDE's icon under its
    // own key.
    if (const auto hit = m_cache.constFind(key); hit != m_cache.cend()) {
        return *hit;
    }
    std::optional<QString> entryPath = installedAppEntry(id);
    if (!entryPath && id == ProviderID::antigravityCli) {
        entryPath = installedAppEntry(ProviderID::antigravityIde);
    }
    if (!entryPath) {
        return std::nullopt;
    }
    // Read again here because installedAppEntry hands back only the entry's path.
    const auto entry = readEntry(*entryPath);
    if (!entry) {
        return std::nullopt;
    }
    const auto icon = iconFor(QString::fromStdString(entry->icon));
    if (!icon) {
        return std::nullopt;
    }
    // A hit stays for the life of this finder, even if the app is later removed.
    m_cache.insert(key, *icon);
    return icon;
}

} // namespace veltrune
