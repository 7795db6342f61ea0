// Attaching to Claude Desktop and moving about it, against the simulated app in virtual time.
#include "DriverErrorTesting.h"
#include "FixtureTree.h"
#include "SimulatorRig.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/Labels.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// "Fix tests" appears in both alpha and beta so that matching by title alone becomes ambiguous.
// Beta's four hidden sessions exercise the reveal presses, and the page opens on "Write docs".
constexpr std::string_view twoProjects = R"({
    "projects": [
        {"folder": "alpha", "sessions": [
            {"title": "Fix tests", "status": "Running", "running": true},
            {"title": "Write docs"}]},
        {"folder": "beta", "sessions": [
            {"title": "Fix tests", "status": "Awaiting input"},
            {"title": "Hidden one", "hidden": true},
            {"title": "Deep one", "hidden": true},
            {"title": "Deeper one", "hidden": true},
            {"title": "Deepest one", "hidden": true}]}
    ],
    "page": {"kind": "session", "title": "Write docs"}
})";

const ShownPage writeDocs{ShownPage::Kind::session, std::string("Write docs"), std::string("alpha")};

// A sidebar with one row: a button with that text followed by the menu pop-up of that title.
std::shared_ptr<FixtureNode> sidebarWithRow(const std::string& buttonText, const std::string& title) {
    // The first button's text "New session in p" is what gives the row its project "p". The
    // pop-up's "More options for <title>" description supplies the title that the row button's
    // text must end with.
    return FixtureTree::fromJson({{"role", "AXWindow"},
                                  {"children",
                                   {{{"role", "AXGroup"},
                                     {"description", "Sidebar"},
                                     {"children",
                                      {{{"role", "AXButton"}, {"title", "New session in p"}},
                                       {{"role", "AXButton"}, {"title", buttonText}},
                                       {{"role", "AXPopUpButton"}, {"description", "More options for " + title}}}}}}}});
}

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Attaching reports the simulator's pid and the running app's default version. The window must
    // be the very element the simulator names "window", and a 3 second messaging timeout must be
    // set on the app's root element.
    void attachesToTheCodeWindow() {
        SimulatorRig rig(twoProjects);
        const auto session = rig.desktop->session(false);
        QCOMPARE(session.app.pid, SimulatedDesktop::pid);
        QCOMPARE(session.version, std::string("2.26454.2"));
        QVERIFY(session.window == rig.app->element("window"));
        QCOMPARE(rig.app->root()->messagingTimeout, 3.0);
    }

    // Two attachments to the same process set manual accessibility only once, so the setting is
    // remembered per process rather than per call.
    void manualAccessibilityIsSetOncePerProcess() {
        SimulatorRig rig(twoProjects);
        rig.desktop->session(false);
        rig.desktop->session(false);
        QCOMPARE(rig.app->record.manualAccessibilitySets, 1);
    }

    // The cases pin the order of the checks. Trust is checked before anything else, even when the
    // app is not running. Without launch a stopped app is app-not-running. With launch a missing
    // install gives app-missing and a failed start gives "could not be started". The version is
    // gated even for an app that is already running.
    void attachFailures_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("launch");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addRow("not trusted") << R"({"trusted": false, "running": false})" << true << "not-trusted"
                                     << "Allow Veltrune Desktop Driver in System Settings > Privacy & Security > Accessibility";
        QTest::addRow("not running") << R"({"running": false})" << false << "app-not-running"
                                     << "Claude Desktop is not running";
        QTest::addRow("not installed, launch") << R"({"running": false, "installed": false})" << true
                                               << "app-missing" << "Claude Desktop is not installed on this Mac";
        QTest::addRow("does not start") << R"({"running": false, "faults": {"launchFails": true}})" << true
                                        << "app-not-running" << "Claude Desktop could not be started";
        QTest::addRow("unsupported version") << R"({"version": "3.1"})" << false << "unsupported-version"
                                             << "Claude Desktop 3.1 is not a version Veltrune can drive yet";
    }
    // thrownBy runs the attach and captures the DriverError it throws, so the code and the message
    // are compared together.
    void attachFailures() {
        QFETCH(QString, json);
        QFETCH(bool, launch);
        QFETCH(QString, code);
        QFETCH(QString, message);
        SimulatorRig rig(json.toStdString());
        QCOMPARE(thrownBy([&] { rig.desktop->session(launch); }),
                 DriverError(code.toStdString(), message.toStdString()));
    }

    // Two windows that both look like the Code window count as none. Attaching keeps looking for
    // about 2 seconds of virtual time, at least 2.0 and under 2.5, before it reports the window as
    // missing.
    void twoCodeLikeWindowsAreNoCodeWindow() {
        SimulatorRig rig(R"({"projects": [{"folder": "alpha"}], "faults": {"twoCodeWindows": true}})");
        const double start = rig.now();
        QCOMPARE(thrownBy([&] { rig.desktop->session(false); }),
                 DriverError::labelMissing(DriverError::codeWindowDescription()));
        QVERIFY(rig.since(start) >= 2.0);
        QVERIFY(rig.since(start) < 2.5);
    }

    // The app runs outside Code mode. Without launch, attaching waits the same 2 seconds or so and
    // fails without ever pressing the switch into Code mode.
    void withoutLaunchTheCodeSwitchIsNeverPressed() {
        SimulatorRig rig(R"({"projects": [{"folder": "alpha"}], "codeMode": false})");
        const double start = rig.now();
        QCOMPARE(thrownBy([&] { rig.desktop->session(false); }),
                 DriverError::labelMissing(DriverError::codeWindowDescription()));
        QVERIFY(rig.since(start) >= 2.0 && rig.since(start) < 2.5);
        QCOMPARE(rig.app->record.codeSwitchPresses, 0);
    }

    // With launch, an app that is already running is not launched again. The Code switch is
    // pressed exactly once, and the whole attach takes 30 to 32 seconds of virtual time.
    void withLaunchTheCodeSwitchIsPressedAfterTheWait() {
        SimulatorRig rig(R"({"projects": [{"folder": "alpha"}], "codeMode": false})");
        const double start = rig.now();
        const auto session = rig.desktop->session(true);
        QVERIFY(session.window);
        QCOMPARE(rig.app->record.codeSwitchPresses, 1);
        QCOMPARE(rig.app->record.launches, 0);
        QVERIFY(rig.since(start) >= 30.0 && rig.since(start) < 32.0);
    }

    // A stopped app is launched once rather than activated. The session's version then comes from
    // the installed copy ("2.5"), not from the simulator's default running version.
    void launchStartsTheAppAndWaitsForItsWindow() {
        SimulatorRig rig(R"({"projects": [{"folder": "alpha"}], "running": false, "installedVersion": "2.5"})");
        const auto session = rig.desktop->session(true);
        QVERIFY(session.window);
        QCOMPARE(session.version, std::string("2.5"));
        QCOMPARE(rig.app->record.launches, 1);
        QCOMPARE(rig.app->record.activations, 0);
    }

    // sidebar-rows.json yields five rows. A row listed before any project heading has no project,
    // and each row must carry both its button and its more-options pop-up.
    void rowParsing() {
        const auto window = FixtureTree::load("sidebar-rows.json");
        const auto rows = ClaudeDesktop::rows(window);
        QCOMPARE(rows.size(), std::size_t(5));
        // The lambda checks one row by index: its project, title and status, and that both of its
        // elements are present.
        const auto check = [&](std::size_t index, std::optional<std::string> project, const std::string& title,
                               std::optional<std::string> status) {
            QCOMPARE(rows[index].project, project);
            QCOMPARE(rows[index].title, title);
            QCOMPARE(rows[index].status, status);
            QVERIFY(rows[index].button && rows[index].moreOptions);
        };
        check(0, std::nullopt, "Loose", std::nullopt);
        check(1, "alpha", "Fix tests", "Running");
        check(2, "alpha", "Fix tests", std::nullopt);
        check(3, "beta", "Plan the release", "Awaiting input");
        check(4, "beta", "Loose", "Done");
    }

    // The button text reads "<status> <title>". Only known status words count, in the app's letter
    // case and followed by a space, so "Queued", "running" and "DoneFix tests" still give a row
    // but with no status. A text that does not end with the pop-up's title gives no row at all.
    void rowStatus_data() {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("status");
        QTest::addRow("status word") << "Running Fix tests" << true << "Running";
        QTest::addRow("two-word status") << "Unread response Fix tests" << true << "Unread response";
        QTest::addRow("unknown word") << "Queued Fix tests" << true << "";
        QTest::addRow("status in lower case") << "running Fix tests" << true << "";
        QTest::addRow("title alone") << "Fix tests" << true << "";
        QTest::addRow("glued to the title") << "DoneFix tests" << true << "";
        QTest::addRow("shorter text") << "Fix" << false << "";
        QTest::addRow("other text") << "Fix tests now" << false << "";
    }
    void rowStatus() {
        QFETCH(QString, buttonText);
        QFETCH(bool, row);
        QFETCH(QString, status);
        // The pop-up always names "Fix tests", so only the button text differs between the cases.
        const auto rows = ClaudeDesktop::rows(sidebarWithRow(buttonText.toStdString(), "Fix tests"));
        QCOMPARE(rows.size(), std::size_t(row ? 1 : 0));
        if (row) {
            QCOMPARE(rows[0].title, std::string("Fix tests"));
            QCOMPARE(rows[0].project, std::optional<std::string>("p"));
            // The project comes from the "New session in p" button, and an empty expected status
            // means nullopt.
            QCOMPARE(rows[0].status, status.isEmpty() ? std::nullopt : std::optional(status.toStdString()));
        }
    }

    // A window without a sidebar makes rows throw labelMissing instead of returning an empty list.
    void noSidebarIsLabelMissing() {
        const auto window = FixtureTree::fromJson({{"role", "AXWindow"}});
        QCOMPARE(thrownBy([&] { ClaudeDesktop::rows(window); }),
                 DriverError::labelMissing(DriverError::sidebarDescription()));
    }

    // Without a project, the title "Fix tests" shared by alpha and beta throws ambiguous. Naming
    // beta picks its row. Titles and project names compare case-sensitively, and a miss returns an
    // empty result rather than throwing. matchingRows with no project matches across every
    // project, including rows that have none: in sidebar-rows.json "Loose" appears without a
    // project and in beta, so there are 2 matches, or 1 when limited to beta.
    void uniqueRowMatching() {
        SimulatorRig rig(twoProjects);
        const auto window = ClaudeDesktop::codeWindow(rig.app->root());
        QCOMPARE(thrownBy([&] { ClaudeDesktop::uniqueRow(window, "Fix tests", std::nullopt); }),
                 DriverError::ambiguousSession("Fix tests", std::nullopt));
        QCOMPARE(ClaudeDesktop::uniqueRow(window, "Fix tests", std::string("beta"))->status,
                 std::optional<std::string>("Awaiting input"));
        QVERIFY(!ClaudeDesktop::uniqueRow(window, "fix tests", std::nullopt));
        QVERIFY(!ClaudeDesktop::uniqueRow(window, "Write docs", std::string("Alpha")));
        const auto rows = ClaudeDesktop::rows(FixtureTree::load("sidebar-rows.json"));
        QVERIFY(ClaudeDesktop::matchingRows(rows, "Loose", std::string("beta")).size() == 1);
        QVERIFY(ClaudeDesktop::matchingRows(rows, "Loose", std::nullopt).size() == 2);
    }

    // When both duplicates sit in the named project, the ambiguous message names that project
    // inside typographic quotes after the title.
    void ambiguousMessageNamesTheProject() {
        SimulatorRig rig(R"({"projects": [{"folder": "alpha", "sessions": [{"title": "T"}, {"title": "T"}]}]})");
        const auto window = ClaudeDesktop::codeWindow(rig.app->root());
        QCOMPARE(thrownBy([&] { ClaudeDesktop::uniqueRow(window, "T", std::string("alpha")); }),
                 DriverError("ambiguous", "Claude Desktop shows more than one session named \u201CT\u201D in "
                                          "\u201C" "alpha\u201D; rename one first"));
    }

    // open presses the beta row of "Fix tests", and afterwards the shown page carries title, kind
    // and folder.
    void openPressesTheRowAndWaits() {
        SimulatorRig rig(twoProjects);
        const auto session = rig.desktop->session(false);
        rig.desktop->open(session, "Fix tests", std::string("beta"));
        QCOMPARE(rig.shown(), (ShownPage{ShownPage::Kind::session, std::string("Fix tests"), std::string("beta")}));
    }

    // With noFolderPopUp the shown page has no folder, and isIn treats any project as a match.
    // open on the shown title therefore returns at once, with no virtual time passed and no press
    // on the row button the simulator names rowButton:2. changed() must follow each direct state
    // edit so that the simulator reflects it.
    void openOnTheShownPageDoesNothing() {
        SimulatorRig rig(twoProjects);
        rig.state().faults.noFolderPopUp = true;
        rig.app->changed();
        const auto session = rig.desktop->session(false);
        const double start = rig.now();
        rig.desktop->open(session, "Write docs", std::string("some other project"));
        QCOMPARE(rig.since(start), 0.0);
        QCOMPARE(rig.app->element("rowButton:2")->presses, 0);
    }

    // With revealBatch 1 each reveal press uncovers one more hidden session. "Deep one" is the
    // second hidden session in beta, so it takes two presses.
    void openRevealsHiddenSessions() {
        SimulatorRig rig(twoProjects);
        rig.state().revealBatch = 1;
        const auto session = rig.desktop->session(false);
        rig.desktop->open(session, "Deep one", std::string("beta"));
        QCOMPARE(rig.app->record.revealPresses, 2);
        QCOMPARE(rig.shown().title, std::optional<std::string>("Deep one"));
    }

    // With revealBatch 0 nothing is ever revealed. open gives up after exactly 10 presses and
    // throws sessionNotListed, after roughly 4 seconds of virtual time, about 0.4 seconds per
    // press.
    void openGivesUpAfterTenRevealPresses() {
        SimulatorRig rig(twoProjects);
        rig.state().revealBatch = 0;
        const auto session = rig.desktop->session(false);
        const double start = rig.now();
        QCOMPARE(thrownBy([&] { rig.desktop->open(session, "Deep one", std::string("beta")); }),
                 DriverError::sessionNotListed("Deep one"));
        QCOMPARE(rig.app->record.revealPresses, 10);
        QVERIFY(rig.since(start) > 3.99 && rig.since(start) < 4.1);
    }

    // Reveal presses are made only within a named project, so without one a hidden session is
    // simply not listed.
    void openWithoutProjectRevealsNothing() {
        SimulatorRig rig(twoProjects);
        const auto session = rig.desktop->session(false);
        QCOMPARE(thrownBy([&] { rig.desktop->open(session, "Deep one", std::nullopt); }),
                 DriverError::sessionNotListed("Deep one"));
        QCOMPARE(rig.app->record.revealPresses, 0);
    }

    // When presses do not navigate, open waits about 6 seconds of virtual time for the page to
    // change and then throws sessionNotOpened.
    void openThatDoesNotNavigateFails() {
        SimulatorRig rig(twoProjects);
        rig.state().faults.navigationIgnored = true;
        const auto session = rig.desktop->session(false);
        const double start = rig.now();
        QCOMPARE(thrownBy([&] { rig.desktop->open(session, "Fix tests", std::string("alpha")); }),
                 DriverError::sessionNotOpened("Fix tests"));
        QVERIFY(rig.since(start) >= 6.0 && rig.since(start) < 6.2);
    }

    // openNewSession needs the exact folder name: an unknown folder and a case-only variant both
    // throw projectNotFound.
    void openNewSession() {
        SimulatorRig rig(twoProjects);
        const auto session = rig.desktop->session(false);
        rig.desktop->openNewSession(session, "beta");
        QCOMPARE(rig.shown(), (ShownPage{ShownPage::Kind::newSession, std::nullopt, std::string("beta")}));
        QCOMPARE(thrownBy([&] { rig.desktop->openNewSession(session, "gamma"); }), DriverError::projectNotFound("gamma"));
        QCOMPARE(thrownBy([&] { rig.desktop->openNewSession(session, "Beta"); }), DriverError::projectNotFound("Beta"));
    }

    // A duplicated folder is refused as ambiguousProject. A unique folder whose navigation is
    // ignored ends in newSessionNotOpened.
    void openNewSessionFailures() {
        SimulatorRig rig(R"({"projects": [{"folder": "alpha"}, {"folder": "alpha"}, {"folder": "beta"}],
                            "faults": {"navigationIgnored": true}})");
        const auto session = rig.desktop->session(false);
        QCOMPARE(thrownBy([&] { rig.desktop->openNewSession(session, "alpha"); }), DriverError::ambiguousProject("alpha"));
        QCOMPARE(thrownBy([&] { rig.desktop->openNewSession(session, "beta"); }), DriverError::newSessionNotOpened());
    }

    // The kind travels as an int because it goes through a QTest data column, and empty strings
    // stand for absent titles and folders. A session page is reopened by its title, falling back
    // to no folder when its folder is gone. A missing or untitled session, an "other" page, and a
    // new session without a folder all return false and leave "Fix tests" shown. A new session
    // page shows no title, hence the empty expected title.
    void restore_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("shownTitle");
        const int session = int(ShownPage::Kind::session);
        const int newSession = int(ShownPage::Kind::newSession);
        const int other = int(ShownPage::Kind::other);
        QTest::addRow("same page") << session << "Fix tests" << "alpha" << true << "Fix tests";
        QTest::addRow("same title, other folder") << session << "Fix tests" << "beta" << true << "Fix tests";
        QTest::addRow("other session, with folder") << session << "Write docs" << "alpha" << true << "Write docs";
        QTest::addRow("folder gone: opened without it") << session << "Write docs" << "old" << true << "Write docs";
        QTest::addRow("session gone") << session << "Archived" << "alpha" << false << "Fix tests";
        QTest::addRow("session without title") << session << "" << "alpha" << false << "Fix tests";
        QTest::addRow("other page") << other << "" << "" << false << "Fix tests";
        QTest::addRow("new session") << newSession << "" << "beta" << true << "";
        QTest::addRow("new session without folder") << newSession << "" << "" << false << "Fix tests";
    }
    void restore() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, folder);
        QFETCH(bool, restored);
        QFETCH(QString, shownTitle);
        SimulatorRig rig(twoProjects);
        // The test starts from "Fix tests" in alpha rather than the fixture's "Write docs", so
        // "same page" means no move at all.
        rig.app->showSession("Fix tests", std::string("alpha"));
        const auto session = rig.desktop->session(false);
        // Empty title or folder columns become nullopt, matching how ShownPage represents missing
        // fields.
        const ShownPage previous{ShownPage::Kind(kind),
                                 title.isEmpty() ? std::nullopt : std::optional(title.toStdString()),
                                 folder.isEmpty() ? std::nullopt : std::optional(folder.toStdString())};
        QCOMPARE(rig.desktop->restore(session, previous), restored);
        QCOMPARE(rig.shown().title.value_or(std::string()), shownTitle.toStdString());
    }

    // The first candidate the menu offers wins, matched without regard to letter case: "GPT" is
    // not offered and "opus 4.1" selects "Opus 4.1", which is stored in the app's spelling. A
    // successful choice sends no keys, so no Escape.
    void chooseSwitchesAPicker() {
        SimulatorRig rig(twoProjects);
        const auto session = rig.desktop->session(false);
        rig.desktop->choose(session, "model", {"GPT", "opus 4.1", "Haiku 4.5"});
        QCOMPARE(rig.state().model, std::string("Opus 4.1"));
        rig.desktop->choose(session, "mode", {"Plan mode"});
        QCOMPARE(rig.state().mode, std::string("Plan mode"));
        QVERIFY(rig.app->record.keys.empty());
    }

    // When the picker already shows the value apart from letter case, choose does not open the
    // menu at all.
    void chooseChangesNothingForACaseOnlyDifference() {
        SimulatorRig rig(twoProjects);
        const auto session = rig.desktop->session(false);
        rig.desktop->choose(session, "effort", {"HIGH"});
        QCOMPARE(rig.app->record.menuOpens, 0);
    }

    // Only the first candidate is quoted in the message, as an empty pair of quotes when there is
    // none. Failures that happen after a menu is opened close it with a single Escape. An unknown
    // picker name, or pickers that are not shown, fail before any menu opens, so they send no
    // keys. A picker that ignores the choice reports setting-failed with the candidate as it was
    // given.
    void chooseFailures_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("escape");
        QTest::addRow("no candidates") << "model" << QStringList{} << "" << "setting-unavailable"
                                       << "Claude Desktop's model menu has no \u201C\u201D" << true;
        QTest::addRow("not offered") << "effort" << QStringList{"Max", "Ultra"} << "" << "setting-unavailable"
                                     << "Claude Desktop's effort menu has no \u201CMax\u201D" << true;
        QTest::addRow("menu entry missing") << "model" << QStringList{"Opus 4.1"} << "missingMenuEntry"
                                            << "setting-unavailable"
                                            << "Claude Desktop's model menu has no \u201COpus 4.1\u201D" << true;
        QTest::addRow("does not switch") << "mode" << QStringList{"plan mode"} << "pickerIgnored" << "setting-failed"
                                         << "Claude Desktop did not switch its mode to plan mode" << true;
        QTest::addRow("unknown picker") << "folder" << QStringList{"x"} << "" << "label-missing"
                                        << "Claude Desktop no longer shows its folder picker where Veltrune expects it"
                                        << false;
        QTest::addRow("pickers not shown") << "model" << QStringList{"x"} << "noPickers" << "label-missing"
                                           << "Claude Desktop no longer shows its model picker where Veltrune expects it"
                                           << false;
    }
    void chooseFailures() {
        QFETCH(QString, picker);
        QFETCH(QStringList, candidates);
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, escape);
        SimulatorRig rig(twoProjects);
        // The faults are set from the fixture's column, then changed() makes the simulator reflect
        // them before attaching.
        rig.state().faults.missingMenuEntry = fault == "missingMenuEntry";
        rig.state().faults.pickerIgnored = fault == "pickerIgnored";
        rig.state().pickersShown = fault != "noPickers";
        rig.app->changed();
        const auto session = rig.desktop->session(false);
        std::vector<std::string> labels;
        for (const QString& candidate : candidates) {
            labels.push_back(candidate.toStdString());
        }
        QCOMPARE(thrownBy([&] { rig.desktop->choose(session, picker.toStdString(), labels); }),
                 DriverError(code.toStdString(), message.toStdString()));
        // The key record must be exactly one Escape when escape is expected and empty otherwise.
        // In every case no menu may remain open.
        QCOMPARE(rig.app->record.keys == std::vector<std::uint16_t>{AX::escape}, escape);
        QCOMPARE(rig.app->element("menu") == nullptr, true);
    }

    void menuEntriesPreferEarlierRolesAndReadFirstLines() {
        // The menu names "Opus" first in a static text, then on the first non-empty line of a
        // menu item's title: the menu item wins.
        auto root = FixtureTree::fromJson(nlohmann::json::parse(R"({"role": "AXApplication", "children": [
            {"role": "AXWindow", "children": [{"role": "AXGroup", "subrole": "AXLandmarkMain", "children": [
                {"role": "AXPopUpButton", "description": "Model: Sonnet"}]}]},
            {"role": "AXMenu", "children": [
                {"role": "AXStaticText", "value": "Opus"},
                {"role": "AXMenuItem", "title": "\n  Opus\t\nThe largest model"}]}]})"));
        // The elements are picked out by their position in the JSON: the window, its pop-up inside
        // the main group, and the menu with its static text and its menu item.
        const auto window = root->childNodes().at(0);
        const auto popUp = window->childNodes().at(0)->childNodes().at(0);
        const auto menu = root->childNodes().at(1);
        const auto text = menu->childNodes().at(0);
        const auto item = menu->childNodes().at(1);
        // Pressing the item renames the pop-up, which is how the choice can be seen to have taken
        // effect; without it choose would find the picker unchanged.
        item->onPress = [popUp] {
            popUp->description("Model: Opus");
            return true;
        };
        // inMenu holds for any element inside a menu and for a bare AXMenuItem, but not for a
        // button outside one.
        QVERIFY(ClaudeDesktop::inMenu(text));
        QVERIFY(ClaudeDesktop::inMenu(FixtureNode::make("AXMenuItem")));
        QVERIFY(!ClaudeDesktop::inMenu(FixtureNode::make("AXButton")));

        SimulatorRig rig(twoProjects);
        ClaudeDesktop desktop(rig.app->platform());
        // The session is assembled by hand around this tree, with pid 7 and version "2". The rig
        // only supplies the platform. The pop-up is pressed once and the menu item once, while the
        // static text, which also reads "Opus", is never pressed.
        desktop.choose({RunningApp{7, std::nullopt}, root, window, "2"}, "model", {"OPUS"});
        QCOMPARE(item->presses, 1);
        QCOMPARE(text->presses, 0);
        QCOMPARE(popUp->presses, 1);
    }

    void ancestorCountsControls() {
        auto root = FixtureTree::fromJson(nlohmann::json::parse(R"({"role": "AXGroup", "children": [
            {"role": "AXGroup", "children": [
                {"role": "AXButton", "title": "a"},
                {"role": "AXGroup", "children": [{"role": "AXButton", "title": "b"}, {"role": "AXCheckBox"}]},
                {"role": "AXRadioButton"}]}]})"));
        // The elements are picked out by position: outer holds a, inner and a radio button; inner
        // holds b and a checkbox.
        const auto outer = AX::children(root).at(0);
        const auto inner = AX::children(outer).at(1);
        const auto b = AX::children(inner).at(0);
        // ancestor returns the nearest ancestor of b holding at least the given number of
        // controls. Inner holds 2, so 2 stops there. For 3 it climbs to outer, which holds 4.
        // Nothing holds 5, so that gives null. The third argument bounds the climb and is never
        // returned itself, so with outer as the bound and 3 controls the result is null.
        QVERIFY(ClaudeDesktop::ancestor(b, 2, root) == inner);
        QVERIFY(ClaudeDesktop::ancestor(b, 3, root) == outer);
        QVERIFY(ClaudeDesktop::ancestor(b, 5, root) == nullptr);
        QVERIFY(ClaudeDesktop::ancestor(b, 3, outer) == nullptr);
        // contains holds for the element itself, and a child does not contain its parent.
        QVERIFY(ClaudeDesktop::contains(b, AX::children(inner).at(0)));
        QVERIFY(!ClaudeDesktop::contains(b, inner));
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "tst_DesktopSession.moc"
