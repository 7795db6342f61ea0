/*
 * Finds and relocates the app's install tree, a folder whose bin/Veltrune program sits beside a
 * lib/veltrune/install-tree marker. appTreeOf and ownedTree decide whether the running program
 * lies in a tree the app may move, and reject shared places, links and mount points.
 * moveInstallTree copies only the layout's entries into a hidden staging folder beside the target,
 * then renames it or swaps it into place. Other helpers write the desktop entry, find an uninstall
 * script and build a shell command that runs it.
 */
#include "platform/AppLocation.h"

#include "platform/LoginItem.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veltrune::AppLocation {

namespace {

std::string text(const std::filesystem::path& path) {
    return path.string();
}

bool startsWith(const std::string& path, const char* prefix) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    return path.rfind(prefix, 0) == 0;
}

// Swaps two entries atomically; false with errno set when the file system cannot.
bool exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    // With RENAME_EXCHANGE both paths must already exist, and both stay, each under the other's
    // name.
    return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::filesystem::path withoutTrailingSlash(const std::filesystem::path& path) {
    // For "/opt/veltrune/" the last element is empty, so the parent "/opt/veltrune" is returned;
    // the root "/" is kept as it is.
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

// Whether `inner` is `outer` or lies below it.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // The comparison goes element by element, so home /home/al is not within /home/a even though
    // the text shares a prefix.
    auto outerPart = outer.begin();
    auto innerPart = inner.begin();
    for (; outerPart != outer.end(); ++outerPart, ++innerPart) {
        if (innerPart == inner.end() || *innerPart != *outerPart) {
            return false;
        }
    }
    return true;
}

// A real folder (not a link) that carries the marker: an earlier copy of the app.
bool isEarlierCopy(const std::filesystem::path& path) {
    struct stat info {};
    // lstat rather than stat, so a symlink to an app folder does not count as one.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && carriesMarker(path);
}

bool executableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool isDistributed(const Bundle& bundle) {
    return bundle.runtimeBuild().has_value() && !bundle.runtimeBuild()->isEmpty();
}

bool isTransient(const std::filesystem::path& program) {
    // The path is normalized first, so /run/../media/x is tested as /media/x.
    const std::string path = text(program.lexically_normal());
    return startsWith(path, "/media/") || startsWith(path, "/run/media/") || startsWith(path, "/tmp/.mount_");
}

bool runsFromTransientLocation() {
    return isTransient(QCoreApplication::applicationFilePath().toStdString());
}

std::filesystem::path installTreeOf(const std::filesystem::path& program) {
    return program.parent_path().parent_path().lexically_normal();
}

std::filesystem::path installTree() {
    return installTreeOf(QCoreApplication::applicationFilePath().toStdString());
}

std::filesystem::path program(const std::filesystem::path& tree) {
    return tree / "bin" / "Veltrune";
}

std::filesystem::path markerOf(const std::filesystem::path& tree) {
    return tree / "lib" / "veltrune" / "install-tree";
}

QByteArray markerText() {
    return QByteArrayLiteral("Veltrune install tree\n");
}

bool carriesMarker(const std::filesystem::path& tree) {
    const std::filesystem::path marker = markerOf(tree);
    struct stat info {};
    // lstat refuses a marker that is a link, so a tree cannot borrow another tree's marker.
    if (::lstat(marker.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    QFile file(QString::fromStdString(marker.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray expected = markerText();
    // Only the first bytes are compared, so a marker with more text after the expected line still
    // matches; a shorter file reads fewer bytes and fails.
    return file.read(expected.size()) == expected;
}

const std::vector<std::filesystem::path>& layout() {
    static const std::vector<std::filesystem::path> entries = {
        "bin/Veltrune",
        "bin/VeltruneVault",
        "bin/veltrune-thermals",
        "bin/veltrune-rename",
        "bin/veltrune-desktop-driver",
        "lib/veltrune",
        "share/applications/veltrune.desktop",
        "share/icons/hicolor/scalable/apps/veltrune.svg",
    };
    return entries;
}

std::optional<std::filesystem::path> appTreeOf(const std::filesystem::path& programPath) {
    const std::filesystem::path normal = programPath.lexically_normal();
    // The program must be exactly bin/Veltrune within an absolute path; a relative path gives no
    // tree.
    if (!normal.is_absolute() || normal.filename() != "Veltrune" || normal.parent_path().filename() != "bin") {
        return std::nullopt;
    }
    const std::filesystem::path tree = normal.parent_path().parent_path();
    if (!carriesMarker(tree)) {
        return std::nullopt;
    }
    return tree;
}

bool isSharedPlace(const std::filesystem::path& tree, const std::filesystem::path& home) {
    // Both sides are normalized and stripped of a trailing slash, so "/usr/local/" compares equal
    // to "/usr/local".
    const std::filesystem::path place = withoutTrailingSlash(tree.lexically_normal());
    const std::filesystem::path homeFolder = withoutTrailingSlash(home.lexically_normal());
    std::vector<std::string> parts;
    for (const std::filesystem::path& part : place.relative_path()) {
        parts.push_back(part.string());
    }
    // Anything relative or less than two levels deep, like /opt or /, counts as shared.
    if (!place.is_absolute() || parts.size() < 2) {
        return true;
    }
    if (place == "/usr/local" || place == homeFolder / ".local") {
        return true;
    }
    // The home folder and every folder above it.
    if (!homeFolder.empty() && isWithin(homeFolder, place)) {
        // With home /home/al, the places /home and /home/al contain it and are shared;
        // /home/al/apps does not contain it.
        return true;
    }
    // The folders that hold mounts, and the mounts in them.
    if ((parts[0] == "media" && parts.size() <= 3) || (parts[0] == "mnt" && parts.size() <= 2) ||
        (parts[0] == "run" && parts.size() >= 2 && parts[1] == "media" && parts.size() <= 4)) {
        // For example, /media/al/stick has three parts and is shared, /media/al/stick/apps has
        // four and is not, and /mnt/disk has two and is shared.
        return true;
    }
    return false;
}

std::optional<std::filesystem::path> ownedTree(const std::filesystem::path& programPath,
                                               const std::filesystem::path& home) {
    const std::optional<std::filesystem::path> tree = appTreeOf(programPath);
    // The tree's own folder must be named veltrune in any letter case, so /opt/Veltrune passes but
    // /opt/tools does not.
    if (!tree || QString::fromStdString(tree->filename().string()).compare(QLatin1String("veltrune"),
                                                                           Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    if (isSharedPlace(*tree, home)) {
        return std::nullopt;
    }
    struct stat info {};
    struct stat parent {};
    if (::lstat(tree->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::stat(tree->parent_path().c_str(), &parent) != 0 || info.st_dev != parent.st_dev) {
        // A link, or a mount point of its own.
        return std::nullopt;
    }
    return tree;
}

std::filesystem::path destination(const std::filesystem::path& home) {
    return home / "Applications" / "Veltrune";
}

void moveInstallTree(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (!carriesMarker(source)) {
        throw AppLocationError("The app is not in a tree of its own install.");
    }
    std::error_code error;
    // symlink_status makes a dangling link at the target still count as occupied.
    const bool occupied = std::filesystem::exists(std::filesystem::symlink_status(target, error));
    if (occupied && !isEarlierCopy(target)) {
        throw AppLocationError("Something other than Veltrune is in the way; it is left as it is.");
    }
    const std::filesystem::path folder = target.parent_path();
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw AppLocationError("The applications folder cannot be made: " + error.message());
    }
    // The staging folder is a hidden sibling of the target, such as .Veltrune.moving-<UUID>, so
    // the later rename or swap stays within one folder and one file system.
    const std::filesystem::path staging =
        folder / ("." + target.filename().string() + ".moving-" +
                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());

    // Only what the install laid out goes: never the rest of the folder the tree lies in.
    for (const std::filesystem::path& entry : layout()) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(source / entry, error))) {
            continue;
        }
        std::filesystem::create_directories((staging / entry).parent_path(), error);
        if (!error) {
            // copy_symlinks copies links as links instead of following them into whatever they
            // point at.
            std::filesystem::copy(source / entry, staging / entry,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::copy_symlinks,
                                  error);
        }
        if (error) {
            removeQuietly(staging);
            throw AppLocationError("The app cannot be copied: " + error.message());
        }
    }

    // The target is checked again after the copy, because it may have changed while the copy ran.
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        // RENAME_NOREPLACE: whatever appeared there meanwhile is not replaced.
        int moved = int(::syscall(SYS_renameat2, AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE));
        // EINVAL is taken to mean the file system lacks RENAME_NOREPLACE; any other error is kept
        // as it is.
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag: a plain rename never replaces a folder with files.
            moved = ::rename(staging.c_str(), target.c_str());
        }
        if (moved != 0) {
            // errno is read before removeQuietly, which could overwrite it.
            const std::error_code failure(errno, std::generic_category());
            removeQuietly(staging);
            throw AppLocationError("The copy cannot be put in place: " + failure.message());
        }
        return;
    }
    // Checked again right before the swap: only an earlier copy of the app is replaced.
    if (!isEarlierCopy(target)) {
        removeQuietly(staging);
        throw AppLocationError("Something other than Veltrune is in the way; it is left as it is.");
    }
    // The older copy and the new one change places in one step; the older one, now under the
    // staging name, goes after.
    if (!exchange(staging, target)) {
        const std::error_code failure(errno, std::generic_category());
        removeQuietly(staging);
        throw AppLocationError("The older copy cannot be replaced: " + failure.message());
    }
    removeQuietly(staging);
}

QByteArray applicationEntry(const std::filesystem::path& programPath) {
    // Only the Exec line depends on the path; %u passes one URL, and together with the MimeType
    // line this lets veltrune: links open the app.
    return QByteArray("[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Veltrune\n"
                      "Comment=Use this computer's coding agents from your phone\n"
                      "Exec=") +
           LoginItem::execArgument(programPath) +
           " %u\n"
           "Icon=veltrune\n"
           "Terminal=false\n"
           "Categories=Development;\n"
           "MimeType=x-scheme-handler/veltrune;\n";
}

std::filesystem::path applicationsFolder() {
    return Paths::dataHome() / "applications";
}

void registerApplication(const std::filesystem::path& programPath, const std::filesystem::path& folder) {
    // A newline or any other control byte (below 0x20, or 0x7f) would break the entry's line
    // format, so such a path is refused before anything is written.
    for (const char c : programPath.native()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            throw AppLocationError("The app's path cannot be named in a desktop entry.");
        }
    }
    if (!QDir().mkpath(QString::fromStdString(folder.string()))) {
        throw AppLocationError("The applications folder cannot be made.");
    }
    // QSaveFile writes to a temporary file and replaces veltrune.desktop only on commit, so a
    // failed write leaves any existing entry intact.
    QSaveFile entry(QString::fromStdString((folder / "veltrune.desktop").string()));
    const QByteArray content = applicationEntry(programPath);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(content) != content.size() || !entry.commit()) {
        throw AppLocationError("The desktop entry cannot be written: " + entry.errorString().toStdString());
    }
}

std::optional<std::filesystem::path> uninstaller(const std::filesystem::path& tree,
                                                 const std::filesystem::path& dataHome) {
    // The tree's own runtime script is tried before the one under the data home's current version.
    const std::filesystem::path candidates[] = {
        tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh",
        dataHome / "veltrune" / "versions" / "current" / "scripts" / "uninstall.sh",
    };
    for (const std::filesystem::path& candidate : candidates) {
        // Only an executable regular file counts; a missing or non-executable script falls through
        // to the next candidate.
        if (executableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

QByteArray shellQuoted(const QString& value) {
    // Each ' becomes '\'' (close the quotes, add an escaped quote, reopen), so it's turns into
    // 'it'\''s'.
    QByteArray quoted = "'";
    for (const char c : value.toUtf8()) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

QByteArray uninstallCommand(const QString& copiedScript, const std::optional<QString>& tree) {
    // For script /tmp/u.sh and tree /opt/veltrune this gives a #!/bin/sh line followed by
    // /bin/bash '/tmp/u.sh' --app '/opt/veltrune'.
    QByteArray command = "#!/bin/sh\n/bin/bash " + shellQuoted(copiedScript);
    if (tree) {
        command += " --app " + shellQuoted(*tree);
    }
    return command + '\n';
}

} // namespace veltrune::AppLocation
