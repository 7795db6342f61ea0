#pragma once

#include "FixtureNode.h"
#include "SimulatedDesktopState.h"
#include "VirtualClock.h"

#include "desktop-driver/ax/AccessibilityTrust.h"
#include "desktop-driver/ax/AxSystem.h"
#include "desktop-driver/ax/KeySender.h"
#include "desktop-driver/desktop/ClaudeDesktop.h"
#include "desktop-driver/desktop/DesktopAppLocator.h"

#include <atomic>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrune::driver {

// A stand-in for Claude Desktop: a state machine whose accessibility tree is rebuilt from
// its state whenever that changes, reacting to presses, writes and keys after delays in
// virtual time, with switches for the faults the driver must survive. It plays every part
// of the platform the driver reaches (app locator, accessibility, keys, trust, clock), so a
// ClaudeDesktop built on platform() drives it as it would drive the app.
//
// Elements keep their identity across rebuilds while the app shows them; an element that
// went away answers nothing.
class SimulatedDesktop final : public DesktopAppLocator,
                               public AxSystem,
                               public KeySender,
                               public AccessibilityTrust,
                               public FixtureNode::Owner,
                               public std::enable_shared_from_this<SimulatedDesktop> {
public:
    using State = SimulatedDesktopState;
    static constexpr std::int32_t pid = 4242;

    static std::shared_ptr<SimulatedDesktop> make(State state = {});
    explicit SimulatedDesktop(State state);

    ClaudeDesktop::Platform platform();

    // The state; after changing it, call changed().
    State& state() { return m_state; }
    void changed();
    VirtualClock& clock() { return *m_clock; }

    // The session of that title (and project folder), the first when several match.
    State::Session* session(const std::string& title, const std::optional<std::string>& project = std::nullopt);
    State::Session* sessionById(int id);
    // The project that holds the session.
    State::Project* projectOf(int id);
    void show(const State::Page& page);
    void showSession(const std::string& title, const std::optional<std::string>& project = std::nullopt);

    // The application element and any element by its key ("composer", "send", "sidebar", ...).
    std::shared_ptr<FixtureNode> root();
    std::shared_ptr<FixtureNode> element(const std::string& key);

    // What the driver did.
    struct Record {
        std::vector<std::uint16_t> keys;
        int activations = 0;
        int launches = 0;
        int codeSwitchPresses = 0;
        int sendPresses = 0;
        int menuOpens = 0;
        int composerWrites = 0;
        int revealPresses = 0;
        int manualAccessibilitySets = 0;
        int prompts = 0;
        std::vector<std::string> sent;
    };
    Record record;

    // DesktopAppLocator
    std::optional<std::filesystem::path> installedLocation() override;
    std::optional<RunningApp> running() override;
    std::optional<std::string> version(const std::filesystem::path& location) override;
    std::optional<RunningApp> open(const std::filesystem::path& location, double timeoutSeconds) override;
    void activate(const RunningApp& app) override;
    // AxSystem
    std::shared_ptr<AxApp> application(std::int32_t processId) override;
    // KeySender
    Outcome post(std::uint16_t keyCode, std::int32_t processId, std::uint64_t flags) override;
    // AccessibilityTrust
    bool isTrusted() const override { return m_trusted.load(); }
    void requestPrompt() override { ++record.prompts; }
    // FixtureNode::Owner
    void refresh() override;

    static constexpr const char* installedPath = "/opt/Claude";
    static constexpr const char* runningPath = "/run/Claude";
    // Virtual seconds between two deliveries of typed keys.
    static constexpr double typingStep = 0.05;

private:
    struct Menu {
        std::string picker;  // "mode", "model", "effort"; empty: a session's menu
        int session = 0;
    };

    // Building the tree.
    void build();
    std::shared_ptr<FixtureNode> node(const std::string& key, const std::string& role);
    std::shared_ptr<FixtureNode> buildCodeWindow(const std::string& key);
    std::shared_ptr<FixtureNode> buildChatWindow();
    std::shared_ptr<FixtureNode> buildSidebar();
    std::shared_ptr<FixtureNode> buildMain();
    std::shared_ptr<FixtureNode> buildComposerBar();
    std::shared_ptr<FixtureNode> buildCard(State::Session& session);
    std::shared_ptr<FixtureNode> buildMenu();
    std::shared_ptr<FixtureNode> buildDialog();
    std::string webTitle() const;

    // Reactions.
    void later(double delay, std::function<void()> change);
    void openMenu(Menu menu);
    void pressSend();
    void answered(int session);
    bool writeComposer(const std::string& text);
    // Delivers the next keys of the writes still on their way.
    void typeStep();
    void archiveSession(int session);

    State m_state;
    std::shared_ptr<VirtualClock> m_clock;
    std::atomic<bool> m_trusted{true};
    bool m_dirty = true;
    bool m_building = false;
    bool m_windowsReady = true;
    std::optional<Menu> m_menu;
    std::optional<int> m_dialog;
    std::optional<int> m_renaming;
    // Composer writes whose keys are still on their way, the oldest first, with the bytes of
    // each delivered so far (absent: none yet).
    struct PendingWrite {
        std::string text;
        std::optional<std::size_t> delivered;
    };
    std::deque<PendingWrite> m_pendingKeys;
    std::string m_titleField;
    std::string m_focus;
    int m_nextId = 1;
    std::shared_ptr<FixtureNode> m_root;
    std::map<std::string, std::shared_ptr<FixtureNode>> m_nodes;
    std::map<std::string, std::shared_ptr<FixtureNode>> m_built;
};

} // namespace veltrune::driver
