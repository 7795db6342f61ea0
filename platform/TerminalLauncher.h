#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace veltrune {

// Thrown when no terminal window could be opened.
class TerminalLaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one terminal window shows and runs: a short script, kept under `fileName` in a folder
// only the user can reach, that prints `intro`, runs `command`, then prints `closing`.
struct TerminalScript {
    // The script's file name, without a folder ("sign-in-claudecode.command").
    QString fileName;
    // A comment at the top of the script, for whoever opens the file.
    QString title;
    QString intro;
    // A program and its arguments, never a shell string. The program is found on the user's
    // PATH by the user's login shell.
    QStringList command;
    QString closing;

    bool operator==(const TerminalScript&) const = default;
};

// Opens a window of the user's terminal emulator that runs one command for the user to
// follow, such as a tool's interactive sign-in. Used on the main thread.
class TerminalLauncher {
public:
    virtual ~TerminalLauncher() = default;

    // Writes the script (replacing an earlier one of the same name) and opens a window that
    // runs it and stays open when it ends. Returns once the window has been started; throws
    // TerminalLaunchError when the script could not be written or no window could be started.
    virtual void launch(const TerminalScript& script) = 0;
};

} // namespace veltrune
