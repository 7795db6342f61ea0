#include "platform/AppLocation.h"

#include "platform/LoginItem.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veltrune::AppLocation {

namespace {

std::string text(const std::filesystem::path& path) {
    return path.string();
}

bool startsWith(const std::string& path, const char* prefix) {
    return path.rfind(prefix, 0) == 0;
}

// Swaps two entries atomically; false with errno set when the file system cannot.
bool exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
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

std::filesystem::path destination(const std::filesystem::path& home) {
    return home / "Applications" / "Veltrune";
}

void moveInstallTree(const std::filesystem::path& source, const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw AppLocationError("The applications folder cannot be made: " + error.message());
    }
    const std::filesystem::path staging =
        folder / ("." + target.filename().string() + ".moving-" +
                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());

    std::filesystem::copy(source, staging,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        removeQuietly(staging);
        throw AppLocationError("The app cannot be copied: " + error.message());
    }

    if (!std::filesystem::exists(std::filesystem::symlink_status(target))) {
        std::filesystem::rename(staging, target, error);
        if (error) {
            removeQuietly(staging);
            throw AppLocationError("The copy cannot be put in place: " + error.message());
        }
        return;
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
    for (const char c : programPath.native()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            throw AppLocationError("The app's path cannot be named in a desktop entry.");
        }
    }
    if (!QDir().mkpath(QString::fromStdString(folder.string()))) {
        throw AppLocationError("The applications folder cannot be made.");
    }
    QSaveFile entry(QString::fromStdString((folder / "veltrune.desktop").string()));
    const QByteArray content = applicationEntry(programPath);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(content) != content.size() || !entry.commit()) {
        throw AppLocationError("The desktop entry cannot be written: " + entry.errorString().toStdString());
    }
}

std::optional<std::filesystem::path> uninstaller(const std::filesystem::path& tree,
                                                 const std::filesystem::path& dataHome) {
    const std::filesystem::path candidates[] = {
        tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh",
        dataHome / "veltrune" / "versions" / "current" / "scripts" / "uninstall.sh",
    };
    for (const std::filesystem::path& candidate : candidates) {
        if (executableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

QByteArray shellQuoted(const QString& value) {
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

QByteArray uninstallCommand(const QString& copiedScript, const QString& tree) {
    return "#!/bin/sh\n/bin/bash " + shellQuoted(copiedScript) + " --app " + shellQuoted(tree) + '\n';
}

} // namespace veltrune::AppLocation
