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

// Opens a window of the user's terminal emulator that runs one command for the user to
// follow, such as a tool's interactive sign-in. The command is a program and its arguments,
// never a shell string. Used on the main thread.
class TerminalLauncher {
public:
    virtual ~TerminalLauncher() = default;

    // Shows `intro`, runs `command` (its first element is the program, found on the user's
    // PATH), then shows `closing` and leaves the window open. Returns once the window has been
    // started; throws TerminalLaunchError when none could be.
    virtual void launch(const QString& intro, const QStringList& command, const QString& closing) = 0;
};

} // namespace veltrune
