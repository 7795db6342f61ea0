#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace veltrune::driver {

// What the simulated Claude Desktop holds; its element tree is built from this alone.
struct SimulatedDesktopState {
    struct Option {
        std::string label;
        std::string role = "AXButton";
        bool enabled = true;
        bool chosen = false;
    };

    // A pending permission request or question of a session.
    struct Card {
        std::string kind = "permission";
        // Permission: described as "Permission request: " + action; empty: no description,
        // found by its "Allow once" button.
        std::string action;
        std::string text;
        std::vector<Option> options;
        // Question: a free-text field and its text.
        bool freeText = false;
        std::string freeTextValue;
        // Question: the buttons after the options, such as "Skip" and "Submit".
        std::vector<std::string> submitButtons{"Skip", "Submit"};
        // Bumped when the app replaces the card by another element.
        int generation = 0;
    };

    struct Session {
        int id = 0;
        std::string title;
        // The status word in front of the title in the row; empty: none.
        std::string status;
        // Written in front of the title instead of a status word (not one of the app's own).
        std::string rowPrefix;
        bool running = false;
        std::optional<Card> card;
        // Listed only after the project's "Show more" button was pressed.
        bool hidden = false;
        std::vector<std::string> transcript;
    };

    struct Project {
        // Absent: rows above the first project heading.
        std::optional<std::string> folder;
        std::vector<Session> sessions;
    };

    struct Page {
        enum class Kind { session, newSession, other };
        Kind kind = Kind::other;
        int session = 0;
        std::string folder;
        friend bool operator==(const Page&, const Page&) = default;
    };

    struct Faults {
        bool sendNeverClears = false;
        int refuseSetValue = 0;            // composer writes refused before one is taken
        bool pageChangesWhileTyping = false;  // the first composer write also opens another session
        bool sendDisabled = false;
        bool missingMenuEntry = false;     // picker menus lack the asked value, session menus lack Archive
        bool confirmArchive = false;       // archiving asks in a dialog
        bool reflowComposer = false;       // the composer keeps the text with other white space
        bool truncateComposer = false;     // the composer keeps only the first half of a text
        bool loseFocusWhileTyping = false;  // the focus leaves after half a text is typed
        bool stopIgnored = false;
        bool answerReplacesCard = false;   // an answered card comes back as an identical new element
        bool answerIgnored = false;
        bool renameIgnored = false;
        bool renameWithoutField = false;   // the rename control opens no title field
        bool truncateTitleField = false;   // the title field keeps only the first half of a text
        bool keyboardHeld = false;         // no key goes out: another program holds the keyboard
        bool screenLocked = false;         // no key goes out: the screen is locked
        bool titleFieldCommitsOnWrite = false;  // a write to the title field commits it at once
        bool archiveIgnored = false;
        bool navigationIgnored = false;
        bool pickerIgnored = false;        // a chosen menu entry changes nothing
        bool newSessionStays = false;      // a new session's page never turns into the session
        bool launchFails = false;
        bool twoCodeWindows = false;
        bool noFolderPopUp = false;
    };

    bool installed = true;
    bool running = true;
    bool trusted = true;
    // The app shows its Code window; false: only its chat window with the "Code" switch.
    bool codeMode = true;
    // Pressing "Code" shows the Code window.
    bool codeSwitchWorks = true;
    bool runningLocationKnown = true;
    std::string version = "2.26454.2";
    std::string installedVersion = "2.26454.2";
    std::vector<Project> projects;
    Page page;
    // Title of the web area on an other page.
    std::string otherPageTitle = "Settings";
    std::optional<std::string> composer = std::string();
    std::string mode = "Default";
    std::string model = "Sonnet 4.5";
    std::string effort = "High";
    std::string usage = "12%";
    bool pickersShown = true;
    std::vector<std::string> modes{"Default", "Accept edits", "Plan mode", "Bypass permissions"};
    std::vector<std::string> models{"Sonnet 4.5", "Opus 4.1", "Haiku 4.5"};
    std::vector<std::string> efforts{"Low", "Medium", "High"};
    Faults faults;

    // Delays of the app's reactions, in seconds.
    double actionDelay = 0.3;
    double sendDelay = 0.5;
    double newSessionDelay = 1.0;
    double launchDelay = 2.0;
    double codeWindowDelay = 1.0;
    // Characters per second at which a text written into the composer arrives there, as
    // typed keys do, one write after the other; 0: a write shows at once.
    double typingRate = 0;
    // Sessions revealed per "Show more" press.
    int revealBatch = 3;

    // Reads the JSON form: every member optional, named as here; sessions get ids in order.
    static SimulatedDesktopState fromJson(const nlohmann::json& json);
};

} // namespace veltrune::driver
