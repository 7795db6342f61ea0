#pragma once

#include <QCoroTask>

namespace veltrune {

// Installs the copy of the agent service that ships with the app.
class RuntimeInstalling {
public:
    virtual ~RuntimeInstalling() = default;

    // Whether the shipped copy must be installed: the app carries one and none is installed,
    // the installed build is older, or the same build is installed incompletely. Reads only
    // file metadata and one symbolic link, so it may run on the main thread. Never fails.
    virtual bool needsInstall() = 0;

    // Runs the installation. Fails with HostedError::agent carrying a short text when the
    // installer cannot start or fails. Does not ask needsInstall() itself.
    virtual QCoro::Task<void> install() = 0;
};

} // namespace veltrune
