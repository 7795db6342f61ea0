#pragma once

#include "platform/TerminalLauncher.h"

#include "platform/DesktopPrograms.h"
#include <QByteArray>

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <optional>

namespace veltrune {

// The terminal window on a Linux desktop. The script goes into the user's private folder
// (PrivateFolder: "veltrune" in $XDG_RUNTIME_DIR, or in "runtime-<user>" in the temporary
// folder when that cannot be used), which must be the user's own and closed to everyone else (a
// folder another user could write to would let them swap the script before it runs); the
// window is the first terminal emulator found of x-terminal-emulator, gnome-terminal, konsole
// and xterm, started with an argument vector that names the script, never through a shell.
class DesktopTerminalLauncher : public TerminalLauncher {
public:
    using FindProgram = DesktopPrograms::FindProgram;
    using Start = DesktopPrograms::Start;

    struct Options {
        // Default: DesktopPrograms::findOnPath.
        FindProgram findProgram;
        // Default: DesktopPrograms::startDetached.
        Start start;
        // Who must own the folders; default: this process's effective user.
        std::optional<uid_t> owner;
    };

    DesktopTerminalLauncher();
    explicit DesktopTerminalLauncher(Options options);

    void launch(const TerminalScript& script) override;

    // The emulator's argument vector (the program's path first) for running the script at
    // `path`. Throws TerminalLaunchError when no emulator is installed.
    QStringList commandLine(const QString& path) const;

    // The private folder (PrivateFolder), created when missing, found again at each call.
    // Throws TerminalLaunchError when no private folder of the owner's can be had.
    QString privateFolder() const;

    // Writes `content` as `fileName` (a plain name) in the private folder, replacing an earlier
    // file of that name whole, mode 0700, never following a link; returns its path. Throws
    // TerminalLaunchError.
    QString writePrivateFile(const QString& fileName, const QByteArray& content) const;
    // Opens a terminal window that runs the script at `path`. Throws TerminalLaunchError when
    // no emulator is installed or it could not be started.
    void openWindow(const QString& path) const;

    // The script's text: a POSIX login shell that prints the intro, runs the command, prints
    // the closing line and waits, so the window stays open. Every text is one single-quoted
    // word; the title's line breaks and other control characters become spaces.
    static QByteArray scriptText(const TerminalScript& script);

private:
    uid_t owner() const;

    Options m_options;
};

} // namespace veltrune
