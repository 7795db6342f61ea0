#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"
#include "desktop-driver/ax/AxSystem.h"
#include "desktop-driver/ax/KeySender.h"
#include "desktop-driver/ax/WaitClock.h"
#include "desktop-driver/desktop/ClaudeDesktopCard.h"
#include "desktop-driver/desktop/ClaudeDesktopSession.h"
#include "desktop-driver/desktop/DesktopAppLocator.h"
#include "desktop-driver/desktop/DesktopOperating.h"
#include "desktop-driver/desktop/ShownPage.h"
#include "desktop-driver/desktop/SidebarRow.h"
#include "desktop-driver/protocol/DriverError.h"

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
class ClaudeDesktop final : public DesktopOperating {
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

    // The reading operations; none starts the app. state() never fails.
    nlohmann::json state() override;
    nlohmann::json sessions() override;
    nlohmann::json statuses(const std::vector<std::string>& titles, const std::optional<std::string>& project) override;
    nlohmann::json readInteraction(const std::string& title, const std::optional<std::string>& project) override;

    // The acting operations read their own arguments. Only submit may start the app.
    nlohmann::json submit(const Arguments& args) override;
    nlohmann::json stop(const Arguments& args) override;
    nlohmann::json answer(const Arguments& args) override;
    nlohmann::json rename(const Arguments& args) override;
    nlohmann::json archive(const Arguments& args) override;

    // Attaches to the running app (starting it first when `launch` is asked and it does not
    // run) and finds its Code window.
    Session session(bool launch);
    // Starts the installed app without bringing it to the front.
    RunningApp launch();

    // Navigation. open() and openNewSession() throw when the page does not come;
    // restore() goes back to an earlier page and never throws.
    void open(const Session& session, const std::string& title, const std::optional<std::string>& project);
    void openNewSession(const Session& session, const std::string& folder);
    bool restore(const Session& session, const ShownPage& previous);
    // Sets the "mode", "model" or "effort" picker to the first of the candidates its menu offers.
    void choose(const Session& session, const std::string& picker, const std::vector<std::string>& candidates);

    // The pending request card of the shown session, when there is one.
    static std::optional<Card> interactionCard(const AxElement& window);
    // Labels of the card's enabled buttons, in tree order.
    static std::vector<std::string> actionLabels(const AxElement& card);
    // Labels of the card's choices (buttons, radio buttons, check boxes, menu items).
    static std::vector<std::string> choiceLabels(const AxElement& card);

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
    WaitClock& clock() { return *m_platform.clock; }
    // Sends a key to the app. While another program holds the keyboard or the screen is
    // locked, none goes out and the request ends there with the code of `instead`, the error
    // that step ends with otherwise (DriverError::keyboardHeld, DriverError::screenLocked).
    void sendKey(const Session& session, std::uint16_t keyCode, const DriverError& instead);
    // Focuses the composer, sets its text and waits until it shows the text; false when it
    // stopped changing first, or the time for a text of that length ran out.
    bool typeMessage(const AxElement& input, const std::string& text);
    // Waits until the composer has stopped changing, for longer after a longer text: no key
    // is on its way any more.
    void settle(const AxElement& input, std::size_t characters);
    // Empties the composer once nothing more arrives in it, and again should it not stay empty.
    void clearComposer(const AxElement& input, std::size_t characters);
    // The pop-up of a picker in the window's main pane, and its current value.
    static AxElement pickerPopUp(const AxElement& window, const std::string& picker);
    static std::optional<std::string> pickerValue(const AxElement& window, const std::string& picker);

    Platform m_platform;
    std::int32_t m_manualAccessibilityPid = 0;
};

} // namespace veltrune::driver
