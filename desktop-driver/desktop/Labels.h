#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace veltrune::driver {

// The fixed vocabulary by which the driver recognises Claude Desktop and its screens. Every
// text is matched exactly, with case; a change of wording in the app makes the driver report
// an error rather than guess.
class Labels final {
public:
    Labels() = delete;

    static constexpr std::string_view bundleId = "com.anthropic.claudefordesktop";
    static constexpr int supportedMajor = 2;
    // Full versions the state operation reports as verified; they gate nothing.
    static constexpr std::array<std::string_view, 1> verifiedVersions{"2.26454.2"};

    static constexpr std::string_view sidebar = "Sidebar";
    static constexpr std::string_view codeMode = "Code";
    static constexpr std::string_view webTitleSuffix = " - Claude Code";
    static constexpr std::string_view newSessionWebTitle = "Claude";
    static constexpr std::string_view newSessionPrefix = "New session in ";
    static constexpr std::string_view showMorePrefix = "Show ";
    static constexpr std::string_view moreOptionsPrefix = "More options for ";
    static constexpr std::string_view renameSuffix = ", rename session";
    static constexpr std::string_view prompt = "Prompt";
    static constexpr std::array<std::string_view, 2> send{"Send", "Send message"};
    static constexpr std::array<std::string_view, 4> stop{"Stop", "Stop response", "Stop Claude response",
                                                          "Stop Claude\u2019s response"};
    static constexpr std::string_view modelPrefix = "Model: ";
    static constexpr std::string_view effortPrefix = "Effort: ";
    static constexpr std::string_view usagePrefix = "Usage: ";
    // In the order a row may show them.
    static constexpr std::array<std::string_view, 7> statuses{"Awaiting input",   "Awaiting answer", "Running",
                                                              "Using the browser", "Unread response", "Idle",
                                                              "Done"};
    static constexpr std::array<std::string_view, 10> modes{
        "Bypass permissions", "Accept edits", "Plan",    "Plan mode",        "Auto",
        "Manual",             "Ask permissions", "Default", "Don\u2019t ask", "Skip all approvals"};
    static constexpr std::string_view permissionCardPrefix = "Permission request: ";
    static constexpr std::string_view allowOnce = "Allow once";
    static constexpr std::array<std::string_view, 4> questionSubmit{"Submit", "Submit answers", "Send", "Continue"};
    static constexpr std::array<std::string_view, 1> questionSkip{"Skip"};
    static constexpr std::array<std::string_view, 2> archive{"Archive", "Archive session"};
    static constexpr std::array<std::string_view, 2> archiveConfirmations{"Archive anyway", "Archive"};

    // Role sets, in order of preference where it counts.
    static constexpr std::array<std::string_view, 4> choiceRoles{"AXButton", "AXRadioButton", "AXCheckBox",
                                                                 "AXMenuItem"};
    static constexpr std::array<std::string_view, 3> controlRoles{"AXButton", "AXRadioButton", "AXCheckBox"};
    static constexpr std::array<std::string_view, 6> menuEntryRoles{"AXMenuItem", "AXRadioButton", "AXCheckBox",
                                                                    "AXButton",   "AXRow",         "AXStaticText"};
    static constexpr std::array<std::string_view, 2> textEntryRoles{"AXTextField", "AXTextArea"};
    static constexpr std::array<std::string_view, 2> archiveEntryRoles{"AXMenuItem", "AXButton"};

    // Whether the text is one of the set (exact, with case).
    static bool contains(std::span<const std::string_view> set, std::string_view text) {
        for (const std::string_view member : set) {
            if (member == text) {
                return true;
            }
        }
        return false;
    }

    static bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
    static bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }
};

} // namespace veltrune::driver
