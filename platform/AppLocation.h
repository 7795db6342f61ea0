#pragma once

#include "platform/Bundle.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace veltrune {

// Thrown when the app's files cannot be moved or its uninstaller cannot be prepared.
class AppLocationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the app runs from and the file work of moving it to the user's applications folder and
// of handing it to its uninstaller. The app is an install tree: `<tree>/bin/Veltrune`, the
// helpers beside it, the agent runtime in `<tree>/lib/veltrune/runtime`, its desktop entry and
// icon under `<tree>/share`.
namespace AppLocation {

// This build carries the agent runtime (its runtime build is set).
bool isDistributed(const Bundle& bundle);

// A path that does not last: a removable medium (under "/media/" or "/run/media/") or an
// AppImage's mount ("/tmp/.mount_…").
bool isTransient(const std::filesystem::path& program);
// Whether the running program lies in such a place.
bool runsFromTransientLocation();

// The running app's install tree: the folder above the program's own.
std::filesystem::path installTree();
// The tree of the program at `program` ("<tree>/bin/Veltrune").
std::filesystem::path installTreeOf(const std::filesystem::path& program);
// The app's program in a tree.
std::filesystem::path program(const std::filesystem::path& tree);

// Where a moved app goes: "Applications/Veltrune" in the home folder.
std::filesystem::path destination(const std::filesystem::path& home);

// Copies the tree at `source` to a hidden staging folder beside `destination`
// (".Veltrune.moving-<UUID>"), then puts it in place: an existing destination is swapped out
// only once the copy is complete, then removed. No staging folder is left behind, whatever
// fails. Links inside the tree are copied as links. Throws AppLocationError.
void moveInstallTree(const std::filesystem::path& source, const std::filesystem::path& destination);

// The desktop entry that registers the app at `program` and its "veltrune:" links.
QByteArray applicationEntry(const std::filesystem::path& program);
// Writes it as "veltrune.desktop" into `applicationsFolder` (default: "applications" under the
// data home), replacing an earlier one whole. Throws AppLocationError.
void registerApplication(const std::filesystem::path& program, const std::filesystem::path& applicationsFolder);
std::filesystem::path applicationsFolder();

// The agent service's uninstall script: the first that is an executable file of
// "<tree>/lib/veltrune/runtime/scripts/uninstall.sh" and
// "<dataHome>/veltrune/versions/current/scripts/uninstall.sh".
std::optional<std::filesystem::path> uninstaller(const std::filesystem::path& tree,
                                                 const std::filesystem::path& dataHome);

// `text` as one word for a POSIX shell: in single quotes, each single quote written '\''.
QByteArray shellQuoted(const QString& text);
// The command file that runs the copied uninstall script for the app's tree.
QByteArray uninstallCommand(const QString& copiedScript, const QString& tree);

} // namespace AppLocation

} // namespace veltrune
