// The simulated desktop app checks itself: its tree says what its state holds, and it
// reacts to presses and keys in virtual time.
#include "SimulatedDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/Labels.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// Builds a fresh desktop from one fixed state: a project with no folder holding one session,
// "alpha" with a running session and a hidden one, and "beta" whose session carries a permission
// card. The page shows "Fix tests" and the composer holds "draft". Every test calls it, so no
// state carries from one test to the next.
std::shared_ptr<SimulatedDesktop> sample() {
    return SimulatedDesktop::make(SimulatedDesktopState::fromJson(nlohmann::json::parse(R"({
        "projects": [
            {"sessions": [{"title": "Loose"}]},
            {"folder": "alpha", "sessions": [
                {"title": "Fix tests", "status": "Running", "running": true},
                {"title": "Old one", "hidden": true}]},
            {"folder": "beta", "sessions": [{"title": "Docs", "card": {"kind": "permission", "action": "Run ls",
                "text": "Claude wants to run ls", "options": ["Allow once", "Deny"]}}]}
        ],
        "page": {"kind": "session", "title": "Fix tests"},
        "composer": "draft"
    })")));
}

// Reads AXValue from the element the desktop registers under its own name, rather than through the
// ClaudeDesktop queries, so a test can check one value both ways.
std::string key(const std::shared_ptr<SimulatedDesktop>& desktop, const std::string& name) {
    return AX::string(desktop->element(name), "AXValue");
}

} // namespace

class SimulatedDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three rows, not four: the hidden "Old one" is left out of the rows and is counted by the
    // "Show 1 more in alpha" entry instead. The session page names the project "alpha" that "Fix
    // tests" belongs to, and the running session puts a stop button in the main pane.
    void treeShowsTheState() {
        auto desktop = sample();
        const AxElement window = ClaudeDesktop::codeWindow(desktop->root());
        QVERIFY(window);
        const auto rows = ClaudeDesktop::rows(window);
        QCOMPARE(rows.size(), std::size_t(3));
        QCOMPARE(rows[0].title, std::string("Loose"));
        QVERIFY(!rows[0].project);
        QCOMPARE(rows[1].project, std::optional<std::string>("alpha"));
        QCOMPARE(rows[1].status, std::optional<std::string>("Running"));
        QCOMPARE(rows[2].project, std::optional<std::string>("beta"));
        QCOMPARE(ClaudeDesktop::shown(window),
                 (ShownPage{ShownPage::Kind::session, std::string("Fix tests"), std::string("alpha")}));
        QCOMPARE(AX::value(ClaudeDesktop::composer(window)), std::optional<std::string>("draft"));
        QVERIFY(ClaudeDesktop::button(ClaudeDesktop::mainPane(window), Labels::stop));
        QVERIFY(AX::first(window, [](const AxElement& e) { return AX::title(e) == "Show 1 more in alpha"; }));
        QCOMPARE(key(desktop, "composer"), std::string("draft"));
    }

    // A press is not acted on at once. The page still shows "Fix tests" until the virtual clock is
    // slept forward one second. After that, "Docs" is shown with its permission request, described
    // by the card's action.
    void pressesActAfterTheirDelay() {
        auto desktop = sample();
        const AxElement window = ClaudeDesktop::codeWindow(desktop->root());
        const auto rows = ClaudeDesktop::rows(window);
        QVERIFY(AX::press(rows[2].button));
        QCOMPARE(ClaudeDesktop::shown(window).title, std::optional<std::string>("Fix tests"));
        desktop->clock().sleep(1);
        QCOMPARE(ClaudeDesktop::shown(window).title, std::optional<std::string>("Docs"));
        QVERIFY(AX::first(ClaudeDesktop::mainPane(window), [](const AxElement& e) {
            return AX::desc(e) == "Permission request: Run ls";
        }));
    }

    // Pressing stop ends the run after the delay, so the element leaves the tree. The handle kept
    // from before then reads an empty role, and a press on it fails.
    void goneElementsAnswerNothing() {
        auto desktop = sample();
        const AxElement stop = desktop->element("stop");
        QVERIFY(stop);
        QVERIFY(AX::press(stop));
        desktop->clock().sleep(1);
        QVERIFY(desktop->element("stop") == nullptr);
        QCOMPARE(AX::role(stop), std::string());
        QVERIFY(!AX::press(stop));
    }

    // Escape, posted to the app's pid, closes the menu at once without any sleep. Return commits
    // the rename only after the clock advances. Pressing rename also moves focus to the title
    // field, as the root's AXFocusedUIElement shows.
    void keysCloseMenusAndCommitRenames() {
        auto desktop = sample();
        QVERIFY(AX::press(desktop->element("more:1")));
        QVERIFY(desktop->element("menu:archive"));
        desktop->post(AX::escape, SimulatedDesktop::pid, 0);
        QVERIFY(!desktop->element("menu"));

        QVERIFY(AX::press(desktop->element("rename")));
        const auto focused = AX::attribute(desktop->root(), "AXFocusedUIElement");
        QVERIFY(focused && std::get<AxElement>(*focused) == desktop->element("titleField"));
        QVERIFY(AX::setValue(desktop->element("titleField"), "Fixed"));
        desktop->post(AX::returnKey, SimulatedDesktop::pid, 0);
        desktop->clock().sleep(1);
        QCOMPARE(AX::title(desktop->element("web")), std::string("Fixed - Claude Code"));
    }

    // Changing the state directly needs changed() before the tree reflects it. Afterwards no code
    // window is found, yet the installed version can still be read from installedPath.
    void notRunningShowsNoWindows() {
        auto desktop = sample();
        desktop->state().running = false;
        desktop->changed();
        QVERIFY(!ClaudeDesktop::codeWindow(desktop->root()));
        QVERIFY(!desktop->running());
        QCOMPARE(desktop->version(SimulatedDesktop::installedPath), std::optional<std::string>("2.26454.2"));
    }
};

QTEST_GUILESS_MAIN(SimulatedDesktopTest)
#include "tst_SimulatedDesktop.moc"
