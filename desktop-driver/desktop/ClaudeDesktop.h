#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"
#include "desktop-driver/ax/AxSystem.h"
#include "desktop-driver/ax/KeySender.h"
#include "desktop-driver/ax/WaitClock.h"
#include "desktop-driver/desktop/ClaudeDesktopCard.h"
#include "desktop-driver/desktop/ClaudeDesktopSession.h"
#include "desktop-driver/desktop/DesktopAppLocator.h"
#include "desktop-driver/desktop/ShownPage.h"
#include "desktop-driver/desktop/SidebarRow.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrune::driver {

// The automation object of Claude Desktop. The server owns one and calls its operations one
// at a time on the accessibility queue; every operation attaches to the app afresh. The
// only state kept between operations is the process for which manual accessibility was
// last switched on.
class ClaudeDesktop {
public:
    using Session = ClaudeDesktopSession;
    using Card = ClaudeDesktopCard;

    // Everything outside the driver that the operations reach.
    struct Platform {
        std::shared_ptr<const AccessibilityTrust> trust;
        std::shared_ptr<DesktopAppLocator> locator;
        std::shared_ptr<AxSystem> accessibility;
        std::shared_ptr<KeySender> keys;
        std::shared_ptr<WaitClock> clock;
    };

    explicit ClaudeDesktop(Platform platform);

    // The installed app, when there is one.
    std::optional<std::filesystem::path> installedURL() const;
    // The version of the running app's installation, else of the installed copy.
    std::optional<std::string> version(const std::optional<RunningApp>& app) const;
    // Refuses a missing version ("app-missing") and any major version but the supported
    // one ("unsupported-version").
    static void gate(const std::optional<std::string>& version);

    // Element finders; each gives the first match in pre-order.
    // The one window with a "New session in …" button; none when there is no such window or several.
    static AxElement codeWindow(const AxElement& application);
    static AxElement sidebar(const AxElement& element);
    static AxElement webArea(const AxElement& element);
    // The main landmark, else the element itself.
    static AxElement mainPane(const AxElement& window);
    static AxElement composer(const AxElement& window);
    static AxElement button(const AxElement& element, std::span<const std::string_view> labels);
    static AxElement popUp(const AxElement& element, std::string_view prefix);
    static AxElement modePopUp(const AxElement& element);
    static AxElement folderPopUp(const AxElement& element);

    // What the Code window shows.
    static ShownPage shown(const AxElement& window);
    // The sidebar's session rows in sidebar order; "label-missing" without a sidebar.
    static std::vector<SidebarRow> rows(const AxElement& window);
    static std::vector<SidebarRow> matchingRows(const std::vector<SidebarRow>& rows, const std::string& title,
                                                const std::optional<std::string>& project);
    // The one row of that title (and project); none for no match, "ambiguous" for several.
    static std::optional<SidebarRow> uniqueRow(const AxElement& window, const std::string& title,
                                               const std::optional<std::string>& project);

    // Tree functions.
    static bool inMenu(const AxElement& element);
    static bool contains(const AxElement& element, const AxElement& other);
    static AxElement ancestor(const AxElement& element, std::size_t atLeast, const AxElement& root);

private:
    Platform m_platform;
    std::int32_t m_manualAccessibilityPid = 0;
};

} // namespace veltrune::driver
