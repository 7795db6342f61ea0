#pragma once

#include "desktop-driver/desktop/RunningApp.h"

#include <filesystem>
#include <optional>
#include <string>

namespace veltrune::driver {

// Where Claude Desktop is on this machine and whether it runs: finds the installed app and
// the running process, reads the version of an installation, starts the app and brings it
// to the front. On Linux an installation is a folder or a desktop entry rather than an app
// bundle, and a running process is found through the accessibility bus; the rest of the
// driver sees only these answers.
class DesktopAppLocator {
public:
    virtual ~DesktopAppLocator() = default;

    // The installed app; absent when it is not installed.
    virtual std::optional<std::filesystem::path> installedLocation() = 0;
    // The first running process of the app; absent when it does not run.
    virtual std::optional<RunningApp> running() = 0;
    // The short version text of the installation at `location`; absent when it cannot be read.
    virtual std::optional<std::string> version(const std::filesystem::path& location) = 0;
    // Starts the installation at `location` without bringing it to the front and waits at
    // most `timeoutSeconds` for its process; absent when none appeared.
    virtual std::optional<RunningApp> open(const std::filesystem::path& location, double timeoutSeconds) = 0;
    // Brings the app's windows to the front.
    virtual void activate(const RunningApp& app) = 0;
};

} // namespace veltrune::driver
