// Submitting a message into the simulated app, in virtual time.
#include "DriverErrorTesting.h"
#include "SimulatorRig.h"

#include "desktop-driver/ax/AX.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// App state shared by most tests: project "alpha" holds "Fix tests" and "Write docs", "beta" holds
// "Other", and the page shown at start is "Write docs", which is why submits report it as
// "previous" and restores return to it.
constexpr std::string_view app = R"({
    "projects": [
        {"folder": "alpha", "sessions": [
            {"title": "Fix tests", "status": "Idle"},
            {"title": "Write docs", "status": "Done"}]},
        {"folder": "beta", "sessions": [{"title": "Other", "status": "Idle"}]}
    ],
    "page": {"kind": "session", "title": "Write docs"}
})";

// Wraps parsed JSON in the driver's Arguments; nlohmann::json::parse throws on malformed text, so
// every literal passed here must be valid JSON.
Arguments arguments(const char* json) { return Arguments(nlohmann::json::parse(json)); }

// Shared request that sends into the idle "Fix tests" session of "alpha", a different session from
// the one shown at start, so each submit has to navigate.
const char* toFixTests = R"({"text": "Please fix the tests", "target": {"session": "Fix tests", "project": "alpha"}})";

} // namespace

class SubmitOperationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a malformed request with the expected bad-request message: text that is
    // absent, empty, or made only of spaces, line breaks or zero-width characters counts as
    // missing, and so does a target that is absent or not a JSON object.
    void argumentsAreCheckedFirst_data() {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        QTest::addRow("no text") << R"({"target": {"session": "T"}})" << "Missing text";
        QTest::addRow("empty text") << R"({"text": "", "target": {"session": "T"}})" << "Missing text";
        QTest::addRow("zero width space") << R"({"text": "\u200b", "target": {"session": "T"}})" << "Missing text";
        QTest::addRow("spaces") << R"({"text": "   ", "target": {"session": "T"}})" << "Missing text";
        QTest::addRow("line breaks and invisible characters")
            << R"({"text": "\n \u200d\ufeff\r\n", "target": {"session": "T"}})" << "Missing text";
        QTest::addRow("no target") << R"({"text": "hi"})" << "Missing target";
        QTest::addRow("target not an object") << R"({"text": "hi", "target": "T"})" << "Missing target";
    }
    void argumentsAreCheckedFirst() {
        QFETCH(QString, args);
        QFETCH(QString, message);
        // The app starts not running and launches must stay 0, so these checks have to throw
        // before the driver starts or attaches to the app.
        SimulatorRig rig(R"({"running": false})");
        QCOMPARE(thrownBy([&] { rig.desktop->submit(Arguments(nlohmann::json::parse(args.toStdString()))); }),
                 DriverError("bad-request", message.toStdString()));
        QCOMPARE(rig.app->record.launches, 0);
    }

    // A well-formed target that names only a project is judged unknown only after the app has been
    // launched once and is running, so this error, unlike the argument checks, needs the live app.
    void unknownTargetOnlyAfterAttaching() {
        SimulatorRig rig(R"({"running": false, "projects": [{"folder": "alpha"}]})");
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(R"({"text": "hi", "target": {"project": "alpha"}})")); }),
                 DriverError::unknownTarget());
        QCOMPARE(rig.app->record.launches, 1);
        QVERIFY(rig.app->running());
    }

    // Sending into a session other than the one shown: the result reports the page shown before,
    // the session moves to Running, the app is left showing the target session, and activations
    // stays 0 because the first write was accepted.
    void sendsIntoAnExistingSession() {
        SimulatorRig rig(app);
        const auto result = rig.desktop->submit(arguments(toFixTests));
        QCOMPARE(result, nlohmann::json::parse(
                             R"({"sent": true, "previous": {"kind": "session", "title": "Write docs", "folder": "alpha"}})"));
        QCOMPARE(rig.app->record.sent, std::vector<std::string>{"Please fix the tests"});
        QCOMPARE(rig.app->session("Fix tests")->status, std::string("Running"));
        QCOMPARE(rig.shown().title, std::optional<std::string>("Fix tests"));
        QCOMPARE(rig.app->record.activations, 0);
    }

    // With "restore" set the result carries "restored": true and the app is back on "Write docs";
    // "created" is absent because an existing session received the text.
    void restoresWhenAsked() {
        SimulatorRig rig(app);
        auto args = nlohmann::json::parse(toFixTests);
        args["restore"] = true;
        const auto result = rig.desktop->submit(Arguments(args));
        QCOMPARE(result.at("restored"), true);
        QVERIFY(!result.contains("created"));
        QCOMPARE(rig.shown().title, std::optional<std::string>("Write docs"));
    }

    // When the target names both an existing session and newSessionIn, the existing session wins
    // and its transcript gets the text.
    void sessionWinsOverNewSession() {
        SimulatorRig rig(app);
        rig.desktop->submit(arguments(R"({"text": "hi", "target": {"session": "Other", "newSessionIn": "alpha"}})"));
        QCOMPARE(rig.app->session("Other")->transcript, std::vector<std::string>{"hi"});
    }

    // Composer contents made only of whitespace, line breaks or zero-width characters count as
    // empty, so the driver may overwrite them.
    void blankComposerIsOverwritten_data() {
        QTest::addColumn<QString>("composer");
        QTest::addRow("spaces and line breaks") << " \n\n ";
        QTest::addRow("zero width characters") << QString::fromUtf8("\u200B\u200D");
    }
    void blankComposerIsOverwritten() {
        QFETCH(QString, composer);
        SimulatorRig rig(app);
        rig.state().composer = composer.toStdString();
        rig.desktop->submit(arguments(toFixTests));
        // The exact sent list shows the blank contents were replaced rather than left in front of
        // the message.
        QCOMPARE(rig.app->record.sent, std::vector<std::string>{"Please fix the tests"});
    }

    // A real draft makes the request fail with composerBusy before any picker menu opens or the
    // composer is written, even though a setting was requested; the draft is kept as the person
    // typed it.
    void busyComposerIsLeftAlone() {
        SimulatorRig rig(app);
        rig.state().composer = "my own draft";
        QCOMPARE(thrownBy([&] {
                     rig.desktop->submit(arguments(R"({"text": "hi", "target": {"session": "Fix tests"},
                                                       "settings": [{"picker": "mode", "labels": ["Plan mode"]}]})"));
                 }),
                 DriverError::composerBusy());
        QCOMPARE(rig.state().composer, std::optional<std::string>("my own draft"));
        QCOMPARE(rig.app->record.menuOpens, 0);
        QCOMPARE(rig.app->record.composerWrites, 0);
    }

    // With the reflowComposer fault set, the driver still accepts what the composer holds: one
    // message goes out and no activation retry is made.
    void reflowedTextCountsAsAccepted() {
        SimulatorRig rig(app);
        rig.state().faults.reflowComposer = true;
        rig.desktop->submit(arguments(toFixTests));
        QCOMPARE(rig.app->record.sent.size(), std::size_t(1));
        QCOMPARE(rig.app->record.activations, 0);
    }

    // refuseSetValue = 1 refuses only the first write; the driver activates the app once, writes
    // again and that write is accepted, so exactly one message is sent.
    void refusedWriteIsRetriedOnceAfterActivating() {
        SimulatorRig rig(app);
        rig.state().faults.refuseSetValue = 1;
        rig.desktop->submit(arguments(toFixTests));
        QCOMPARE(rig.app->record.activations, 1);
        QCOMPARE(rig.app->record.sent, std::vector<std::string>{"Please fix the tests"});
    }

    // With truncateComposer the composer never holds the full text: the driver retries once after
    // activating, then fails with composeFailed, empties the composer and never presses send, all
    // within 10 virtual seconds.
    void textNotTakenFailsAndClearsTheComposer() {
        SimulatorRig rig(app);
        rig.state().faults.truncateComposer = true;
        const double start = rig.now();
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(toFixTests)); }), DriverError::composeFailed());
        QCOMPARE(rig.state().composer, std::optional<std::string>(""));
        QCOMPARE(rig.app->record.activations, 1);
        QCOMPARE(rig.app->record.sendPresses, 0);
        QVERIFY(rig.since(start) < 10);
    }

    // The keyboard focus leaves the app while the text is typed: the request fails at once with
    // the focus error; the focus is not taken back, nothing is typed again or cleared (what was
    // typed stays in the composer for the person to see) and nothing is sent.
    void focusLostWhileTypingIsNotRetried() {
        SimulatorRig rig(app);
        rig.state().faults.loseFocusWhileTyping = true;
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(toFixTests)); }), DriverError::focusLostWhileTyping());
        // One composer write and no activation: a focus loss is not treated like a refused write.
        QCOMPARE(rig.app->record.composerWrites, 1);
        QCOMPARE(rig.app->record.activations, 0);
        QCOMPARE(rig.app->record.sendPresses, 0);
        QCOMPARE(rig.state().composer, std::optional<std::string>("Please fix"));
        QVERIFY(rig.app->record.sent.empty());
    }

    // Keys arrive one after another: a long text takes as long as the app needs to take
    // it, and nothing is cleared or typed again while keys are still on their way.
    void longTextArrivesWhateverItsLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("rate");
        // Worked durations: 1,000 characters at 200 a second and 5,000 at 1,000 a second each take
        // 5 virtual seconds, 2,000 at 50 a second take 40, so the driver's wait must follow the
        // typing rate rather than a fixed limit.
        QTest::addRow("1,000 ASCII at 200 a second") << QString(1000, 'z') << 200.0;
        QTest::addRow("5,000 ASCII at 1,000 a second") << QString(5000, 'x') << 1000.0;
        QString mixed;
        // Cycles through three chunks holding accented letters, CJK characters, a tab and a line
        // break until at least 2,000 UTF-16 units, then truncate cuts it to exactly 2,000.
        for (int index = 0; mixed.size() < 2000; ++index) {
            mixed += QString::fromUtf8(index % 3 == 0 ? "Ünïcödé 日本語 " : index % 3 == 1 ? "tab\there\n" : "ascii ");
        }
        mixed.truncate(2000);
        QTest::addRow("2,000 mixed at 50 a second") << mixed << 50.0;
    }
    void longTextArrivesWhateverItsLength() {
        QFETCH(QString, text);
        QFETCH(double, rate);
        SimulatorRig rig(app);
        // typingRate is how many characters a second the simulated app takes in.
        rig.state().typingRate = rate;
        nlohmann::json args = nlohmann::json::parse(toFixTests);
        args["text"] = text.toStdString();
        QCOMPARE(rig.desktop->submit(Arguments(args)).at("sent"), true);
        QCOMPARE(rig.app->record.sent, std::vector<std::string>{text.toStdString()});
        QCOMPARE(rig.app->record.composerWrites, 1);
        QCOMPARE(rig.app->record.activations, 0);
        // After 60 more virtual seconds the composer must still be empty, proving no late keys or
        // retyped text arrived after the send.
        rig.app->clock().sleep(60);
        QCOMPARE(rig.state().composer, std::optional<std::string>(""));
    }

    // The composer ends as the user left it (empty) after a failure, even when keys were
    // still arriving when the text was found wrong.
    void failedTypingLeavesNothingBehind() {
        SimulatorRig rig(app);
        // At 100 characters a second the 1,000 characters need 10 virtual seconds, so keys can
        // still be arriving when the truncation is detected.
        rig.state().typingRate = 100;
        rig.state().faults.truncateComposer = true;
        nlohmann::json args = nlohmann::json::parse(toFixTests);
        args["text"] = std::string(1000, 'q');
        QCOMPARE(thrownBy([&] { rig.desktop->submit(Arguments(args)); }), DriverError::composeFailed());
        QCOMPARE(rig.state().composer, std::optional<std::string>(""));
        // The second check, 60 seconds later, catches keys that would land after the composer was
        // cleared.
        rig.app->clock().sleep(60);
        QCOMPARE(rig.state().composer, std::optional<std::string>(""));
        QCOMPARE(rig.app->record.sendPresses, 0);
    }

    // CR LF and a lone CR each become LF: "a\r\r\nb" has a lone CR then a CR LF, giving "a\n\nb";
    // tabs and accented letters pass through unchanged.
    void lineBreaksAndTabsReachTheComposer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("composed");
        QTest::addRow("tab") << QString::fromUtf8("tab\tinside é") << QString::fromUtf8("tab\tinside é");
        QTest::addRow("CR LF") << "one\r\ntwo" << "one\ntwo";
        QTest::addRow("lone CR") << "one\rtwo\r" << "one\ntwo\n";
        QTest::addRow("CR CR LF") << "a\r\r\nb" << "a\n\nb";
    }
    void lineBreaksAndTabsReachTheComposer() {
        QFETCH(QString, text);
        QFETCH(QString, composed);
        SimulatorRig rig(app);
        nlohmann::json args = nlohmann::json::parse(toFixTests);
        args["text"] = text.toStdString();
        rig.desktop->submit(Arguments(args));
        QCOMPARE(rig.app->record.sent, std::vector<std::string>{composed.toStdString()});
    }

    // Each row pairs a text with the first code point refused: C0 controls other than tab and line
    // breaks, DEL and C1 controls are refused, while a preceding tab, no-break space (U+00A0) or
    // accented letter is allowed.
    void controlCharactersAreRefusedBeforeTyping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("character");
        QTest::addRow("escape") << QString::fromUtf8("stop\x1b[0m") << 0x1Bu;
        QTest::addRow("nul") << QString(QChar(0)) + "after" << 0u;
        QTest::addRow("bell after a tab") << "a\tb\a" << 7u;
        QTest::addRow("delete") << QString::fromUtf8("a\x7f") << 0x7Fu;
        QTest::addRow("form feed") << "page\fbreak" << 0x0Cu;
        QTest::addRow("C1 next line") << QString::fromUtf8("one\u00A0two\u0085three") << 0x85u;
        QTest::addRow("C1 control sequence introducer") << QString::fromUtf8("\u00E9t\u00E9 \u009B0m") << 0x9Bu;
    }
    void controlCharactersAreRefusedBeforeTyping() {
        QFETCH(QString, text);
        QFETCH(uint, character);
        SimulatorRig rig(app);
        // The app is not running and launches stays 0, so the control-character check runs before
        // starting the app, not only before typing.
        rig.state().running = false;
        nlohmann::json args = nlohmann::json::parse(toFixTests);
        args["text"] = text.toStdString();
        const DriverError error = thrownBy([&] { rig.desktop->submit(Arguments(args)); });
        QCOMPARE(error, DriverError::controlCharacterInMessage(character));
        QCOMPARE(error.code(), std::string("bad-request"));
        // The message names the character as U+ with four hex digits; every code point here is
        // below U+0100, so "U+00" suffices for the rest while escape is checked in full.
        QVERIFY(error.message().find(character == 0x1B ? "U+001B" : "U+00") != std::string::npos);
        QCOMPARE(rig.app->record.launches, 0);
        QCOMPARE(rig.app->record.composerWrites, 0);
    }

    // Settings apply in list order; "plan mode" selects "Plan mode", so label matching ignores
    // case; the entry without a picker is skipped; for the model picker an unavailable first label
    // falls back to the next one.
    void settingsAreAppliedInOrder() {
        SimulatorRig rig(app);
        rig.desktop->submit(arguments(R"({"text": "hi", "target": {"session": "Fix tests"}, "settings": [
            {"picker": "mode", "labels": ["plan mode"]}, {"labels": ["ignored"]},
            {"picker": "model", "labels": ["Unknown", "Haiku 4.5"]}]})"));
        QCOMPARE(rig.state().mode, std::string("Plan mode"));
        QCOMPARE(rig.state().model, std::string("Haiku 4.5"));
    }

    // A single non-object entry makes the whole settings list be ignored: not even the valid mode
    // entry opens a menu, yet the message is still sent.
    void settingsThatAreNotAListOfObjectsAreIgnored() {
        SimulatorRig rig(app);
        rig.desktop->submit(arguments(R"({"text": "hi", "target": {"session": "Fix tests"},
            "settings": [{"picker": "mode", "labels": ["Plan mode"]}, 3]})"));
        QCOMPARE(rig.app->record.menuOpens, 0);
        QCOMPARE(rig.app->record.sent.size(), std::size_t(1));
    }

    // With pickers hidden, the requested model setting fails as labelMissing for the model picker
    // before anything is typed.
    void missingPickerTypesNothing() {
        SimulatorRig rig(app);
        rig.state().pickersShown = false;
        QCOMPARE(thrownBy([&] {
                     rig.desktop->submit(arguments(R"({"text": "hi", "target": {"session": "Fix tests"},
                                                       "settings": [{"picker": "model", "labels": ["Opus 4.1"]}]})"));
                 }),
                 DriverError::labelMissing(DriverError::pickerDescription("model")));
        QCOMPARE(rig.app->record.composerWrites, 0);
    }

    // A page change during typing fails the guard with guardChanged before send is pressed, and
    // the typed text is left in the composer rather than cleared.
    void pageSwitchWhileTypingSendsNothing() {
        SimulatorRig rig(app);
        rig.state().faults.pageChangesWhileTyping = true;
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(toFixTests)); }), DriverError::guardChanged());
        QCOMPARE(rig.app->record.sendPresses, 0);
        QCOMPARE(rig.state().composer, std::optional<std::string>("Please fix the tests"));
    }

    // A disabled send button fails as labelMissing for the send button; unlike the guard case, the
    // composer is cleared and nothing is sent.
    void disabledSendClearsTheComposer() {
        SimulatorRig rig(app);
        rig.state().faults.sendDisabled = true;
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(toFixTests)); }),
                 DriverError::labelMissing(DriverError::sendButtonDescription()));
        QCOMPARE(rig.state().composer, std::optional<std::string>(""));
        QVERIFY(rig.app->record.sent.empty());
    }

    // If the composer never empties after send, the driver waits at least 6 virtual seconds and
    // then reports sendUnconfirmed with sent() true, because send was already pressed.
    void composerThatNeverEmptiesIsUnconfirmedButSent() {
        SimulatorRig rig(app);
        rig.state().faults.sendNeverClears = true;
        const double start = rig.now();
        const DriverError error = thrownBy([&] { rig.desktop->submit(arguments(toFixTests)); });
        QCOMPARE(error, DriverError::sendUnconfirmed());
        QVERIFY(error.sent());
        QVERIFY(rig.since(start) >= 6);
    }

    // A new session in "beta" is reported as created, titled with the message text, and restore
    // then returns to "Write docs".
    void newSessionIsCreated() {
        SimulatorRig rig(app);
        const auto result = rig.desktop->submit(arguments(R"({"text": "Start the release", "target": {"newSessionIn": "beta"},
                                                            "restore": true})"));
        QCOMPARE(result.at("created"), nlohmann::json::parse(
                                           R"({"kind": "session", "title": "Start the release", "folder": "beta"})"));
        QCOMPARE(result.at("restored"), true);
        QCOMPARE(rig.shown().title, std::optional<std::string>("Write docs"));
    }

    // When the app stays on the new-session page, created reports kind newSession with only the
    // folder, no "restored" key appears, and at least 20 virtual seconds pass before the result.
    void newSessionThatStaysReportsThePageItShows() {
        SimulatorRig rig(app);
        rig.state().faults.newSessionStays = true;
        const double start = rig.now();
        const auto result = rig.desktop->submit(arguments(R"({"text": "hi", "target": {"newSessionIn": "beta"}})"));
        QCOMPARE(result.at("created"), nlohmann::json::parse(R"({"kind": "newSession", "folder": "beta"})"));
        QVERIFY(!result.contains("restored"));
        QVERIFY(rig.since(start) >= 20);
    }

    // Without the folder pop-up the new session has no folder, so the request fails as
    // folder-mismatch before anything is typed.
    void newSessionWithoutFolderPopUpIsAMismatch() {
        SimulatorRig rig(app);
        rig.state().faults.noFolderPopUp = true;
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(R"({"text": "hi", "target": {"newSessionIn": "beta"}})")); }),
                 DriverError("folder-mismatch",
                             "Claude Desktop's new session is set to \u201Cno folder\u201D, not \u201C" "beta\u201D"));
        QCOMPARE(rig.app->record.composerWrites, 0);
    }

    // Navigation failures surface unchanged: an unknown newSessionIn project gives projectNotFound
    // and an unlisted session gives sessionNotListed; both calls share one rig since neither
    // changes the app.
    void navigationErrorsPassThrough() {
        SimulatorRig rig(app);
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(R"({"text": "hi", "target": {"newSessionIn": "gamma"}})")); }),
                 DriverError::projectNotFound("gamma"));
        QCOMPARE(thrownBy([&] { rig.desktop->submit(arguments(R"({"text": "hi", "target": {"session": "Nope"}})")); }),
                 DriverError::sessionNotListed("Nope"));
    }

    // When the app is not running, submit launches it exactly once and then sends as usual.
    void startsTheAppWhenItDoesNotRun() {
        SimulatorRig rig(app);
        rig.state().running = false;
        rig.desktop->submit(arguments(toFixTests));
        QCOMPARE(rig.app->record.launches, 1);
        QCOMPARE(rig.app->record.sent.size(), std::size_t(1));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication without a GUI, and the .moc include
// supplies the Q_OBJECT code for a class declared inside a .cpp file.
QTEST_GUILESS_MAIN(SubmitOperationTest)
#include "tst_SubmitOperation.moc"
