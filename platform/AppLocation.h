#pragma once

#include "platform/Bundle.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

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

// The running app's install prefix: the folder above the program's own, where its runtime is
// looked for. It may be shared with other programs ("~/.local", "/usr").
std::filesystem::path installTree();
// The prefix of the program at `program` ("<prefix>/bin/Veltrune").
std::filesystem::path installTreeOf(const std::filesystem::path& program);
// The app's program in a tree.
std::filesystem::path program(const std::filesystem::path& tree);

// The marker the install writes into every tree it lays out ("lib/veltrune/install-tree"), and
// its first line. A tree carries it when the file is a plain file (not a link) that begins
// with that line.
std::filesystem::path markerOf(const std::filesystem::path& tree);
QByteArray markerText();
bool carriesMarker(const std::filesystem::path& tree);

// What the install lays out in a tree, relative to it: the programs in "bin", "lib/veltrune"
// whole (the marker and the agent runtime), the desktop entry and the icon.
const std::vector<std::filesystem::path>& layout();

// The app's own install layout around `program`: "<tree>/bin/Veltrune" in a tree that carries
// the marker; none for a program elsewhere (a build folder, a bare file on a medium).
std::optional<std::filesystem::path> appTreeOf(const std::filesystem::path& program);

// Places shared with other programs, which the app never hands over as its own whatever they
// hold: "/", every folder right under it ("/usr", "/opt"), "/usr/local", the home folder and
// the folders above it, "~/.local", and the folders that hold mounts ("/media/<user>",
// "/media/<user>/<medium>", "/run/media/<user>/<medium>", "/mnt/<medium>").
bool isSharedPlace(const std::filesystem::path& tree, const std::filesystem::path& home);

// The tree the app owns alone and its uninstaller may remove whole: the app's tree
// (appTreeOf) named "Veltrune" (any case; the moved copy "~/Applications/Veltrune", an install
// with "--prefix /opt/veltrune"), a real folder that is no shared place and no mount point of
// its own. None when the app lives in a shared prefix: then only the agent service goes.
std::optional<std::filesystem::path> ownedTree(const std::filesystem::path& program,
                                               const std::filesystem::path& home);

// Where a moved app goes: "Applications/Veltrune" in the home folder.
std::filesystem::path destination(const std::filesystem::path& home);

// Copies the app's install layout (layout()) from the tree at `source`, which must carry the
// marker, to a hidden staging folder beside `destination` (".Veltrune.moving-<UUID>"), then
// puts it in place. Something already at `destination` is replaced only when it is an earlier
// copy of the app (a real folder carrying the marker): it is swapped out once the copy is
// complete, then removed. Anything else there is left as it is and the move fails before
// anything is written. No staging folder is left behind, whatever fails. Links inside the tree
// are copied as links. Throws AppLocationError.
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
// The command file that runs the copied uninstall script, with "--app" and the app's tree when
// it owns one (ownedTree), without it otherwise.
QByteArray uninstallCommand(const QString& copiedScript, const std::optional<QString>& tree);

} // namespace AppLocation

} // namespace veltrune
