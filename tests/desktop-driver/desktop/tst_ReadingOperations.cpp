// state, sessions, statuses and readInteraction, and the reading of request cards.
#include "DriverErrorTesting.h"
#include "FixtureTree.h"
#include "SimulatorRig.h"

#include "desktop-driver/ax/AX.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// The first project has no folder, so "Scratch" has no project. Alpha's "Needs you" holds a
// permission card and beta's "Question" holds a question card with radio options. The page starts
// on alpha's "Fix tests", and the picker values feed the state report.
constexpr std::string_view app = R"({
    "projects": [
        {"sessions": [{"title": "Scratch"}]},
        {"folder": "alpha", "sessions": [
            {"title": "Fix tests", "status": "Running", "running": true},
            {"title": "Needs you", "status": "Awaiting input", "card": {"kind": "permission", "action": "Run npm test",
                "text": "Claude wants to run npm test", "options": ["Allow once", "Always allow", "Deny"]}}]},
        {"folder": "beta", "sessions": [
            {"title": "Fix tests", "status": "Done"},
            {"title": "Question", "card": {"kind": "question", "text": "Which database?",
                "options": [{"label": "Postgres", "role": "AXRadioButton"}, {"label": "SQLite", "role": "AXRadioButton"}]}}]}
    ],
    "page": {"kind": "session", "title": "Fix tests", "project": "alpha"},
    "mode": "Plan mode", "model": "Opus 4.1", "effort": "Low", "usage": "40%"
})";

// A main pane holding the given elements, inside a window.
std::shared_ptr<FixtureNode> windowWithMain(const nlohmann::json& mainChildren) {
    // interactionCard looks for cards inside the group whose subrole is AXLandmarkMain, which this
    // wrapper provides.
    return FixtureTree::fromJson(
        {{"role", "AXWindow"},
         {"children", {{{"role", "AXGroup"}, {"subrole", "AXLandmarkMain"}, {"children", mainChildren}}}}});
}

// Builds a button description, with enabled set so that the tests can include disabled buttons.
nlohmann::json button(const std::string& title, bool enabled = true) {
    return {{"role", "AXButton"}, {"title", title}, {"enabled", enabled}};
}

} // namespace

class ReadingOperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // state() reports without throwing even when attaching would fail. verifiedVersion is true
    // only for a running version that passes the gate. A stopped app reports its installed copy's
    // version, and a missing one reports no version. No case here carries "shown", since none of
    // them attaches.
    void stateWithoutAttachment_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::addRow("not installed, not running")
            << R"({"installed": false, "running": false})"
            << R"({"installed": false, "running": false, "trusted": true, "verifiedVersion": false})";
        QTest::addRow("installed, not running")
            << R"({"running": false, "installedVersion": "2.1"})"
            << R"({"installed": true, "running": false, "trusted": true, "verifiedVersion": false, "version": "2.1"})";
        QTest::addRow("running, not trusted")
            << R"({"trusted": false})"
            << R"({"installed": true, "running": true, "trusted": false, "verifiedVersion": true, "version": "2.26454.2"})";
        QTest::addRow("running, refused version")
            << R"({"version": "3.0"})"
            << R"({"installed": true, "running": true, "trusted": true, "verifiedVersion": false, "version": "3.0"})";
        QTest::addRow("running without Code window")
            << R"({"codeMode": false})"
            << R"({"installed": true, "running": true, "trusted": true, "verifiedVersion": true, "version": "2.26454.2"})";
    }
    void stateWithoutAttachment() {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        SimulatorRig rig(json.toStdString());
        QCOMPARE(rig.desktop->state(), nlohmann::json::parse(expected.toStdString()));
    }

    // Once attached, state also reports the shown page, the four picker values and whether the
    // composer is blank.
    void stateOfAnAttachedApp() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->state(), nlohmann::json::parse(R"({
            "installed": true, "running": true, "trusted": true, "verifiedVersion": true, "version": "2.26454.2",
            "shown": {"kind": "session", "title": "Fix tests", "folder": "alpha"},
            "pickers": {"mode": "Plan mode", "model": "Opus 4.1", "effort": "Low", "usage": "40%"},
            "composerBlank": true})"));
    }

    // A version the gate refuses is still read: verifiedVersion turns false, yet the page is
    // reported and sessions still lists all five rows.
    void stateOfAnotherVersionStillWorks() {
        SimulatorRig rig(app);
        rig.state().version = "2.30000.1";
        rig.app->changed();
        const auto state = rig.desktop->state();
        QCOMPARE(state.at("verifiedVersion"), false);
        QCOMPARE(state.at("version"), "2.30000.1");
        QVERIFY(state.contains("shown"));
        QCOMPARE(rig.desktop->sessions().at("sessions").size(), std::size_t(5));
    }

    // A default page reports kind "other". Hidden pickers give an empty object, and composerBlank
    // is left out rather than guessed.
    void stateWithoutPickersOrComposer() {
        SimulatorRig rig(app);
        rig.state().pickersShown = false;
        rig.state().page = {};
        rig.app->changed();
        const auto state = rig.desktop->state();
        QCOMPARE(state.at("shown"), nlohmann::json({{"kind", "other"}}));
        QCOMPARE(state.at("pickers"), nlohmann::json::object());
        QVERIFY(!state.contains("composerBlank"));
    }

    // Spaces, line breaks and the zero-width characters U+200B and U+FEFF all count as blank, as
    // does a composer with no value; only real text is not blank.
    void composerBlank_data() {
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("blank");
        QTest::addRow("spaces and line breaks") << true << " \n \r\n" << true;
        QTest::addRow("zero width characters") << true << QString::fromUtf8("\u200B\uFEFF") << true;
        QTest::addRow("no value") << false << "" << true;
        QTest::addRow("text") << true << "draft" << false;
    }
    void composerBlank() {
        QFETCH(bool, hasValue);
        QFETCH(QString, value);
        QFETCH(bool, blank);
        SimulatorRig rig(app);
        rig.state().composer = hasValue ? std::optional(value.toStdString()) : std::nullopt;
        rig.app->changed();
        QCOMPARE(rig.desktop->state().at("composerBlank").get<bool>(), blank);
    }

    // The rows follow sidebar order. A row without a project omits "project" and a row without a
    // status omits "status".
    void sessionsListsTheSidebar() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->sessions(), nlohmann::json::parse(R"({"sessions": [
            {"title": "Scratch"},
            {"title": "Fix tests", "project": "alpha", "status": "Running"},
            {"title": "Needs you", "project": "alpha", "status": "Awaiting input"},
            {"title": "Fix tests", "project": "beta", "status": "Done"},
            {"title": "Question", "project": "beta"}]})"));
    }

    // The three read operations share the attach checks and fail with the same code. The last case
    // is a running app with no known location and no installed copy, which has no version and so
    // is app-missing.
    void readingFailures_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("code");
        QTest::addRow("not running") << R"({"running": false})" << "app-not-running";
        QTest::addRow("not trusted") << R"({"trusted": false})" << "not-trusted";
        QTest::addRow("no Code window") << R"({"codeMode": false})" << "label-missing";
        QTest::addRow("not installed") << R"({"runningLocationKnown": false, "installed": false})" << "app-missing";
    }
    void readingFailures() {
        QFETCH(QString, json);
        QFETCH(QString, code);
        SimulatorRig rig(json.toStdString());
        QCOMPARE(QString::fromStdString(thrownBy([&] { rig.desktop->sessions(); }).code()), code);
        QCOMPARE(QString::fromStdString(thrownBy([&] { rig.desktop->statuses({"a"}, std::nullopt); }).code()), code);
        QCOMPARE(QString::fromStdString(thrownBy([&] { rig.desktop->readInteraction("a", std::nullopt); }).code()), code);
        // Reading never launches the app, even when it is not running.
        QCOMPARE(rig.app->record.launches, 0);
    }

    // Repeated titles collapse into one key. A title that is ambiguous without a project gives
    // null rather than throwing, as do sessions with no status and unknown titles. Limiting to
    // beta resolves "Fix tests" to "Done", while "Scratch", which has no project, is null there.
    // An empty list gives an empty object.
    void statusesOfTitles() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->statuses({"Fix tests", "Question", "Missing", "Scratch", "Fix tests"}, std::nullopt),
                 nlohmann::json::parse(
                     R"({"Fix tests": null, "Question": null, "Missing": null, "Scratch": null})"));
        QCOMPARE(rig.desktop->statuses({"Fix tests", "Scratch"}, std::string("beta")),
                 nlohmann::json::parse(R"({"Fix tests": "Done", "Scratch": null})"));
        QCOMPARE(rig.desktop->statuses({}, std::nullopt), nlohmann::json::object());
    }

    void statusesNeedTheSidebar() {
        SimulatorRig rig(app);
        // Without a sidebar the rows behind statuses cannot be read, so rows throws labelMissing.
        const auto window = FixtureTree::fromJson({{"role", "AXWindow"}});
        QCOMPARE(thrownBy([&] { ClaudeDesktop::rows(window); }),
                 DriverError::labelMissing(DriverError::sidebarDescription()));
    }

    // "shown" is true only when the shown page is that session, within the given project when one
    // is named. A mismatch gives shown false and no "interaction". The question card lists its
    // radio options followed by its Skip and Submit buttons.
    void readInteractionOfTheShownSession() {
        SimulatorRig rig(app);
        rig.app->showSession("Needs you");
        QCOMPARE(rig.desktop->readInteraction("Needs you", std::string("alpha")), nlohmann::json::parse(R"({
            "shown": true, "interaction": {"kind": "permission", "action": "Run npm test",
                "options": ["Allow once", "Always allow", "Deny"], "text": "Claude wants to run npm test"}})"));
        QCOMPARE(rig.desktop->readInteraction("Needs you", std::string("beta")), nlohmann::json({{"shown", false}}));
        rig.app->showSession("Question");
        QCOMPARE(rig.desktop->readInteraction("Question", std::nullopt), nlohmann::json::parse(R"({
            "shown": true, "interaction": {"kind": "question", "options": ["Postgres", "SQLite", "Skip", "Submit"],
                "text": "Which database?"}})"));
    }

    // readInteraction only reads what is on screen. An unshown session gives shown false with no
    // press on its row, and "Fix tests" is shown with no card, so there is no "interaction" key
    // and the page stays put.
    void readInteractionNeverNavigates() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->readInteraction("Needs you", std::nullopt), nlohmann::json({{"shown", false}}));
        QCOMPARE(rig.desktop->readInteraction("Fix tests", std::nullopt), nlohmann::json({{"shown", true}}));
        QCOMPARE(rig.shown().title, std::optional<std::string>("Fix tests"));
        QCOMPARE(rig.app->element("rowButton:3")->presses, 0);
    }

    void permissionCardWithoutEnabledButtonsKeepsItsAction() {
        // The card's group description supplies the action after its "Permission request: "
        // prefix. Disabled buttons are left out of the options, and with no static text the text
        // is empty.
        const auto window = windowWithMain({{{"role", "AXGroup"},
                                             {"description", "Permission request: Edit main.cpp"},
                                             {"children", {button("Allow once", false), button("Deny", false)}}}});
        const auto card = ClaudeDesktop::interactionCard(window);
        QVERIFY(card);
        QCOMPARE(card->json(), nlohmann::json::parse(
                                   R"({"kind": "permission", "action": "Edit main.cpp", "options": [], "text": ""})"));
    }

    void permissionCardFoundByItsAllowButton() {
        // The "Allow once" button alone identifies the card. The static text becomes its text, the
        // untitled button is dropped from the options, and with no description there is no
        // "action" key.
        const auto window = windowWithMain({{{"role", "AXGroup"},
                                             {"children",
                                              {{{"role", "AXStaticText"}, {"value", "Run make?"}},
                                               button("Allow once"),
                                               button("Deny"),
                                               button("", true)}}}});
        const auto card = ClaudeDesktop::interactionCard(window);
        QVERIFY(card);
        QCOMPARE(card->json(), nlohmann::json::parse(
                                   R"({"kind": "permission", "options": ["Allow once", "Deny"], "text": "Run make?"})"));
    }

    // Each case must not be read as a card: Send buttons alone, a group that contains the
    // composer, Submit with only one other control beside it, and a lone "Allow once" with no
    // question text.
    void noCard_data() {
        QTest::addColumn<QString>("mainChildren");
        QTest::addRow("nothing") << R"([{"role": "AXStaticText", "value": "Hello"}])";
        QTest::addRow("a Send button alone")
            << R"([{"role": "AXGroup", "children": [{"role": "AXButton", "title": "Send"},
                  {"role": "AXButton", "title": "A"}, {"role": "AXButton", "title": "B"}]}])";
        QTest::addRow("composer inside the card")
            << R"([{"role": "AXGroup", "children": [{"role": "AXRadioButton", "title": "A"},
                  {"role": "AXRadioButton", "title": "B"}, {"role": "AXTextArea", "description": "Prompt"},
                  {"role": "AXButton", "title": "Submit"}]}])";
        QTest::addRow("too few controls around Submit")
            << R"([{"role": "AXGroup", "children": [{"role": "AXButton", "title": "A"},
                  {"role": "AXButton", "title": "Submit"}]}])";
        QTest::addRow("lone Allow once, no question")
            << R"([{"role": "AXButton", "title": "Allow once"}])";
    }
    void noCard() {
        QFETCH(QString, mainChildren);
        const auto window = windowWithMain(nlohmann::json::parse(mainChildren.toStdString()));
        QVERIFY(!ClaudeDesktop::interactionCard(window));
    }

    void questionCardWithSkipOnly() {
        // Skip without Submit is enough to mark a question card. The checkbox, the menu item and
        // both buttons all become options in order, and the composer outside the group does not
        // disqualify it.
        const auto window = windowWithMain(nlohmann::json::parse(R"([{"role": "AXGroup", "children": [
            {"role": "AXStaticText", "value": "Pick"}, {"role": "AXCheckBox", "title": "One"},
            {"role": "AXMenuItem", "title": "Two"}, {"role": "AXButton", "title": "Skip"},
            {"role": "AXButton", "title": "Next"}]}, {"role": "AXTextArea", "description": "Prompt"}])"));
        const auto card = ClaudeDesktop::interactionCard(window);
        QVERIFY(card);
        QCOMPARE(card->kind, std::string("question"));
        QCOMPARE(card->buttons, (std::vector<std::string>{"One", "Two", "Skip", "Next"}));
    }
};

QTEST_GUILESS_MAIN(ReadingOperationsTest)
#include "tst_ReadingOperations.moc"
