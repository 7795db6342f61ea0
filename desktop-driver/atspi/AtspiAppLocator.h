#pragma once

#include "platform/DesktopEntry.h"
#include "desktop-driver/desktop/DesktopAppLocator.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrune::driver {

// Claude Desktop on Linux. The installation is the desktop entry named after the app's
// bundle identifier ("com.anthropic.claudefordesktop.desktop") in the XDG application
// folders; its program is the first word of the entry's command line. The running app is
// the accessibility registry's application whose process runs that program (the process
// itself, or a process it was started from, as with a launcher script). The version is the
// "version" of the package metadata ("package.json") beside the program or in its
// "resources/app" folder. The app is started through its entry, with the accessibility
// switch in its environment, and brought to the front through its X11 window.
class AtspiAppLocator final : public DesktopAppLocator {
public:
    // The folders searched for "applications/<bundle id>.desktop", most important first.
    explicit AtspiAppLocator(std::vector<std::filesystem::path> dataDirectories = xdgDataDirectories());

    std::optional<std::filesystem::path> installedLocation() override;
    std::optional<RunningApp> running() override;
    std::optional<std::string> version(const std::filesystem::path& location) override;
    std::optional<RunningApp> open(const std::filesystem::path& location, double timeoutSeconds) override;
    void activate(const RunningApp& app) override;

    // $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share and
    // /usr/share).
    static std::vector<std::filesystem::path> xdgDataDirectories();
    // The program a command line starts: an absolute path as it is, a bare name looked up
    // in PATH; absent otherwise.
    static std::optional<std::filesystem::path> program(const std::vector<std::string>& exec);
    // Whether the process, or one of the processes it was started from, runs the program
    // (its executable, or the script its interpreter was given).
    static bool runsProgram(std::int32_t pid, const std::filesystem::path& program);
    // The "version" text of package metadata; absent when missing or not text.
    static std::optional<std::string> packageVersion(const std::filesystem::path& packageJson);

private:
    std::vector<std::filesystem::path> m_dataDirectories;
};

} // namespace veltrune::driver
