// stop, answer, rename and archive on the simulated app, in virtual time.
#include "DriverErrorTesting.h"
#include "SimulatorRig.h"

#include "desktop-driver/ax/AX.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// Two projects, with "Twin" in both, so that title alone is ambiguous. Alpha holds one running
// session, one idle session, one with a permission card and one with a question card. The open
// page is session "Calm", which most tests expect to be shown again after they act.
constexpr std::string_view app = R"({
    "projects": [
        {"folder": "alpha", "sessions": [
            {"title": "Busy", "status": "Running", "running": true},
            {"title": "Calm", "status": "Idle"},
            {"title": "Asks", "status": "Awaiting input", "card": {"kind": "permission", "action": "Run make",
                "text": "Claude wants to run make", "options": ["Allow once", "Always allow", {"label": "Deny"},
                {"label": "Later", "enabled": false}]}},
            {"title": "Quiz", "status": "Awaiting answer", "card": {"kind": "question", "text": "Which database?",
                "freeText": true, "options": [{"label": "Postgres", "role": "AXRadioButton"},
                {"label": "SQLite", "role": "AXRadioButton"}]}},
            {"title": "Twin"}]},
        {"folder": "beta", "sessions": [{"title": "Twin", "status": "Done"}]}
    ],
    "page": {"kind": "session", "title": "Calm"}
})";

// Wraps parsed JSON in the Arguments type that the desktop operations take.
Arguments arguments(const char* json) { return Arguments(nlohmann::json::parse(json)); }

// Title of the page the simulator shows now, or an empty string when it has none.
std::string shownTitle(SimulatorRig& rig) { return rig.shown().title.value_or(std::string()); }

// An answer to "Asks" with `count` labels.
QString labelsArgument(int count) {
    // Produces, for count 2, {"labels":["Yes","Yes"],"title":"Asks"} (nlohmann orders keys); tests
    // use 64 and 65 to sit on both sides of the label limit.
    nlohmann::json labels = nlohmann::json::array();
    for (int index = 0; index < count; ++index) {
        labels.push_back("Yes");
    }
    return QString::fromStdString(nlohmann::json{{"title", "Asks"}, {"labels", labels}}.dump());
}

} // namespace

class ActingOperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an operation and its arguments with the bad-request message it must raise; an
    // empty title counts as missing, as the answer row shows.
    void requiredArguments_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        QTest::addRow("stop") << "stop" << R"({"project": "alpha"})" << "Missing title";
        QTest::addRow("answer") << "answer" << R"({"title": ""})" << "Missing title";
        QTest::addRow("rename without title") << "rename" << R"({"newTitle": "N"})" << "Missing title";
        QTest::addRow("rename without new title") << "rename" << R"({"title": "Calm"})" << "Missing newTitle";
        QTest::addRow("archive") << "archive" << R"({})" << "Missing title";
        // Checked before the app is looked at: the app in this table is not running.
        QTest::addRow("answer with more labels than a card holds")
            << "answer" << labelsArgument(65) << "Too many labels";
    }
    // Dispatches on op by name, and any op other than stop, answer or rename goes to archive.
    void requiredArguments() {
        QFETCH(QString, op);
        QFETCH(QString, args);
        QFETCH(QString, message);
        SimulatorRig rig(R"({"running": false})");
        const Arguments parsed(nlohmann::json::parse(args.toStdString()));
        const DriverError error = thrownBy([&] {
            if (op == "stop") {
                rig.desktop->stop(parsed);
            } else if (op == "answer") {
                rig.desktop->answer(parsed);
            } else if (op == "rename") {
                rig.desktop->rename(parsed);
            } else {
                rig.desktop->archive(parsed);
            }
        });
        // Code and message are both compared exactly, so a reworded message fails its row.
        QCOMPARE(error, DriverError("bad-request", message.toStdString()));
    }

    // Every acting operation on a stopped app must fail with appNotRunning, and the launch count
    // must stay at 0.
    void actingOperationsNeverStartTheApp() {
        SimulatorRig rig(R"({"running": false})");
        for (const auto& run : std::vector<std::function<void()>>{
                 [&] { rig.desktop->stop(arguments(R"({"title": "T"})")); },
                 [&] { rig.desktop->answer(arguments(R"({"title": "T"})")); },
                 [&] { rig.desktop->rename(arguments(R"({"title": "T", "newTitle": "U"})")); },
                 [&] { rig.desktop->archive(arguments(R"({"title": "T"})")); }}) {
            QCOMPARE(thrownBy(run), DriverError::appNotRunning());
        }
        QCOMPARE(rig.app->record.launches, 0);
    }

    // stop ends Busy's running response and brings back the page shown before, Calm, reporting
    // restored as true.
    void stopsARunningResponse() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->stop(arguments(R"({"title": "Busy"})")),
                 nlohmann::json::parse(R"({"stopped": true, "restored": true})"));
        QCOMPARE(rig.app->session("Busy")->running, false);
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // Starting with Busy shown, stopping the idle session Calm fails with notRunning, and the app
    // is left on Calm rather than returned to Busy.
    void stoppingAnIdleSessionStaysThere() {
        SimulatorRig rig(app);
        rig.app->showSession("Busy");
        QCOMPARE(thrownBy([&] { rig.desktop->stop(arguments(R"({"title": "Calm"})")); }), DriverError::notRunning("Calm"));
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // With stopIgnored the stop is sent but the session keeps running. The error is
    // stopUnconfirmed with sent() true, and the earlier page is still restored.
    void stopThatDoesNotTakeIsUnconfirmed() {
        SimulatorRig rig(app);
        rig.state().faults.stopIgnored = true;
        const DriverError error = thrownBy([&] { rig.desktop->stop(arguments(R"({"title": "Busy", "project": "alpha"})")); });
        QCOMPARE(error, DriverError::stopUnconfirmed());
        QVERIFY(error.sent());
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // Only the first label counts for a permission card; afterwards the card is gone and Calm is
    // shown again.
    void permissionAnswerUsesTheFirstLabelOnly() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->answer(arguments(R"({"title": "Asks", "kind": "permission", "labels": ["Deny", "Allow once"]})")),
                 nlohmann::json::parse(R"({"answered": true, "restored": true})"));
        QVERIFY(!rig.app->session("Asks")->card);
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // 64 labels is still accepted. The first label is set to "Deny" so that the permission card
    // has a matching button, since "Yes" is not among its options.
    void sixtyFourLabelsAreStillAnAnswer() {
        SimulatorRig rig(app);
        nlohmann::json args = nlohmann::json::parse(labelsArgument(64).toStdString());
        args["labels"][0] = "Deny";
        QCOMPARE(rig.desktop->answer(Arguments(args)), nlohmann::json::parse(R"({"answered": true, "restored": true})"));
    }

    // answerIgnored keeps the card, so the call ends unconfirmed, but the press counts still show
    // which button was hit: Deny once and Allow once never.
    void permissionAnswerPressesTheNamedButton() {
        SimulatorRig rig(app);
        rig.state().faults.answerIgnored = true;
        rig.app->showSession("Asks");
        const auto allow = rig.app->element("card:3:0:option:0");
        const auto deny = rig.app->element("card:3:0:option:2");
        QCOMPARE(thrownBy([&] { rig.desktop->answer(arguments(R"({"title": "Asks", "labels": ["Deny", "Allow once"]})")); }),
                 DriverError::answerUnconfirmed());
        QCOMPARE(deny->presses, 1);
        QCOMPARE(allow->presses, 0);
    }

    // Each failure leaves the shown page as it was (Busy) and the card in place. A disabled option
    // counts as missing, just like an absent label, and an empty label list is reported with an
    // empty name.
    void permissionAnswerFailures_data() {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addRow("no labels") << R"({"title": "Asks"})" << "option-missing"
                                   << "Claude Desktop's request has no \u201C\u201D button";
        QTest::addRow("no such button") << R"({"title": "Asks", "labels": ["Allow forever"]})" << "option-missing"
                                        << "Claude Desktop's request has no \u201C" "Allow forever\u201D button";
        QTest::addRow("disabled button") << R"({"title": "Asks", "labels": ["Later"]})" << "option-missing"
                                         << "Claude Desktop's request has no \u201CLater\u201D button";
        // A question kind sent to a permission card, or any answer to a session with no card,
        // gives interaction-gone instead of option-missing.
        QTest::addRow("other kind") << R"({"title": "Asks", "kind": "question", "labels": ["Deny"]})"
                                    << "interaction-gone" << "Claude Desktop shows a different request now";
        QTest::addRow("no card") << R"({"title": "Calm", "labels": ["Deny"]})" << "interaction-gone"
                                 << "Claude Desktop no longer shows that request";
    }
    void permissionAnswerFailures() {
        QFETCH(QString, args);
        QFETCH(QString, code);
        QFETCH(QString, message);
        SimulatorRig rig(app);
        rig.app->showSession("Busy");
        QCOMPARE(thrownBy([&] { rig.desktop->answer(Arguments(nlohmann::json::parse(args.toStdString()))); }),
                 DriverError(code.toStdString(), message.toStdString()));
        QCOMPARE(shownTitle(rig), std::string("Busy"));
        QVERIFY(rig.app->session("Asks")->card);
    }

    // Choosing SQLite marks option 1 as chosen and option 0 not. The text lands in the free-text
    // field, Submit is pressed once and Skip never; answerIgnored keeps the card so these effects
    // stay visible.
    void questionAnswerPressesChoicesAndSubmits() {
        SimulatorRig rig(app);
        rig.state().faults.answerIgnored = true;
        rig.app->showSession("Quiz");
        rig.app->changed();
        const auto submit = rig.app->element("card:4:0:submit:Submit");
        QCOMPARE(thrownBy([&] { rig.desktop->answer(arguments(R"({"title": "Quiz", "labels": ["SQLite"], "text": "or Redis"})")); }),
                 DriverError::answerUnconfirmed());
        const auto& card = *rig.app->session("Quiz")->card;
        QCOMPARE(card.options[1].chosen, true);
        QCOMPARE(card.options[0].chosen, false);
        QCOMPARE(card.freeTextValue, std::string("or Redis"));
        QCOMPARE(submit->presses, 1);
        QCOMPARE(rig.app->element("card:4:0:submit:Skip")->presses, 0);
    }

    // A question can be answered with free text alone, with no labels.
    void questionAnsweredWithFreeTextOnly() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->answer(arguments(R"({"title": "Quiz", "kind": "question", "text": "Use Redis"})")),
                 nlohmann::json::parse(R"({"answered": true, "restored": true})"));
        QVERIFY(!rig.app->session("Quiz")->card);
    }

    // Both rows share the code option-missing. freeText sets whether the card has a free-text
    // field, so the second row finds none.
    void questionFailures_data() {
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("freeText");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing option") << R"({"title": "Quiz", "labels": ["Postgres", "Mongo"]})" << true
                                        << "Claude Desktop's question has no \u201CMongo\u201D option";
        QTest::addRow("no free-text field") << R"({"title": "Quiz", "text": "x"})" << false
                                            << "Claude Desktop's question has no free-text field";
    }
    void questionFailures() {
        QFETCH(QString, args);
        QFETCH(bool, freeText);
        QFETCH(QString, message);
        SimulatorRig rig(app);
        // Set before the call, so the card has or lacks its free-text field for that row.
        rig.app->session("Quiz")->card->freeText = freeText;
        QCOMPARE(thrownBy([&] { rig.desktop->answer(Arguments(nlohmann::json::parse(args.toStdString()))); }),
                 DriverError("option-missing", message.toStdString()));
        QCOMPARE(shownTitle(rig), std::string("Calm"));
        QVERIFY(rig.app->session("Quiz")->card);
    }

    // When the answer leaves an identical card in place, the result is answerUnconfirmed with
    // sent() true, and the remaining card has generation 1.
    void identicalReplacementCardIsNotAnAnswer() {
        SimulatorRig rig(app);
        rig.state().faults.answerReplacesCard = true;
        const DriverError error = thrownBy([&] { rig.desktop->answer(arguments(R"({"title": "Quiz", "labels": ["SQLite"]})")); });
        QCOMPARE(error, DriverError::answerUnconfirmed());
        QVERIFY(error.sent());
        QCOMPARE(rig.app->session("Quiz")->card->generation, 1);
    }

    // The rename is committed with Return, the only key recorded, and Calm is shown again
    // afterwards.
    void renamesASession() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->rename(arguments(R"({"title": "Busy", "newTitle": "Busier"})")),
                 nlohmann::json::parse(R"({"renamed": true, "restored": true})"));
        QVERIFY(rig.app->session("Busier"));
        QCOMPARE(shownTitle(rig), std::string("Calm"));
        QCOMPARE(rig.app->record.keys, std::vector<std::uint16_t>{AX::returnKey});
    }

    // A field that does not hold exactly the new title is never committed: the edit is
    // cancelled, the session keeps its title and the caller learns that nothing happened.
    void titleFieldThatGarblesTheTitleIsCancelled() {
        // truncateTitleField makes the field hold something other than "Docs for release". The
        // driver then presses Escape instead of Return, and sent() is false; even ten virtual
        // seconds later, Busy keeps its old title.
        SimulatorRig rig(app);
        rig.state().faults.truncateTitleField = true;
        const DriverError error =
            thrownBy([&] { rig.desktop->rename(arguments(R"({"title": "Busy", "newTitle": "Docs for release"})")); });
        QCOMPARE(error, DriverError("compose-failed", "Claude Desktop did not accept the new title"));
        QVERIFY(!error.sent());
        QCOMPARE(rig.app->record.keys, std::vector<std::uint16_t>{AX::escape});
        rig.app->clock().sleep(10.0);
        QVERIFY(rig.app->session("Busy"));
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // A title is one line: a line break (typed, it would commit the part before it) or
    // another control character is refused before the app is touched.
    void titleWithAControlCharacterIsRefused_data() {
        QTest::addColumn<QString>("newTitle");
        QTest::addColumn<QString>("message");
        // CR LF is reported as a line break, not as U+000D, while a tab is reported as a control
        // character with its code point.
        QTest::addRow("line feed") << "first\nsecond" << "The new title holds a line break; a title is one line";
        QTest::addRow("CR LF") << "first\r\nsecond" << "The new title holds a line break; a title is one line";
        QTest::addRow("tab") << "a\tb"
                             << "The new title holds the control character U+0009, which a title cannot hold";
        QTest::addRow("escape") << QString::fromUtf8("a\x1b")
                                << "The new title holds the control character U+001B, which a title cannot hold";
        // U+0080 is a C1 control, so the check reaches beyond ASCII control characters.
        QTest::addRow("C1 control") << QString::fromUtf8("a\u0080b")
                                    << "The new title holds the control character U+0080, which a title cannot hold";
    }
    // Each refusal is checked by its outcome: no key is recorded, Busy keeps its name after ten
    // virtual seconds, and Calm stays shown.
    void titleWithAControlCharacterIsRefused() {
        QFETCH(QString, newTitle);
        QFETCH(QString, message);
        SimulatorRig rig(app);
        nlohmann::json args{{"title", "Busy"}, {"newTitle", newTitle.toStdString()}};
        QCOMPARE(thrownBy([&] { rig.desktop->rename(Arguments(args)); }),
                 DriverError("bad-request", message.toStdString()));
        rig.app->clock().sleep(10.0);
        QVERIFY(rig.app->session("Busy"));
        QCOMPARE(shownTitle(rig), std::string("Calm"));
        QVERIFY(rig.app->record.keys.empty());
    }

    // A field that commits before Return (as one that commits at a typed line break does)
    // renamed the session all the same: the answer says so.
    void titleShownAfterwardsIsSuccess() {
        SimulatorRig rig(app);
        rig.state().faults.titleFieldCommitsOnWrite = true;
        // Calm was the open page, so the restored page appears under its new name, Calmer.
        QCOMPARE(rig.desktop->rename(arguments(R"({"title": "Calm", "newTitle": "Calmer"})")),
                 nlohmann::json::parse(R"({"renamed": true, "restored": true})"));
        QVERIFY(rig.app->session("Calmer"));
        QCOMPARE(shownTitle(rig), std::string("Calmer"));
    }

    // Renaming the shown session means the restore step must find it as Calmer, not Calm.
    void renamingTheOpenSessionReturnsUnderTheNewName() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->rename(arguments(R"({"title": "Calm", "newTitle": "Calmer"})")),
                 nlohmann::json::parse(R"({"renamed": true, "restored": true})"));
        QCOMPARE(shownTitle(rig), std::string("Calmer"));
    }

    // Two faults are tried in turn. With no title field, the edit is dismissed with Escape and
    // fails with labelMissing for that field; with renameIgnored, the rename is sent but
    // unconfirmed. Both cases leave Calm shown.
    void renameFailures() {
        SimulatorRig rig(app);
        rig.state().faults.renameWithoutField = true;
        QCOMPARE(thrownBy([&] { rig.desktop->rename(arguments(R"({"title": "Busy", "newTitle": "X"})")); }),
                 DriverError::labelMissing(DriverError::titleFieldDescription()));
        QCOMPARE(rig.app->record.keys, std::vector<std::uint16_t>{AX::escape});
        QCOMPARE(shownTitle(rig), std::string("Calm"));

        rig.state().faults.renameWithoutField = false;
        rig.state().faults.renameIgnored = true;
        const DriverError error = thrownBy([&] { rig.desktop->rename(arguments(R"({"title": "Busy", "newTitle": "X"})")); });
        QCOMPARE(error, DriverError::renameUnconfirmed());
        QVERIFY(error.sent());
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // With project beta, Twin is unique, so only beta's Twin is archived and alpha's stays. The
    // reply carries no restored field.
    void archivesFromTheRowMenu() {
        SimulatorRig rig(app);
        QCOMPARE(rig.desktop->archive(arguments(R"({"title": "Twin", "project": "beta"})")),
                 nlohmann::json::parse(R"({"archived": true})"));
        QVERIFY(!rig.app->session("Twin", std::string("beta")));
        QVERIFY(rig.app->session("Twin", std::string("alpha")));
        QCOMPARE(shownTitle(rig), std::string("Calm"));
    }

    // Without a project, Twin matches in both projects, so the call fails with ambiguousSession
    // before any menu is opened.
    void ambiguousArchiveOpensNoMenu() {
        SimulatorRig rig(app);
        QCOMPARE(thrownBy([&] { rig.desktop->archive(arguments(R"({"title": "Twin"})")); }),
                 DriverError::ambiguousSession("Twin", std::nullopt));
        QCOMPARE(rig.app->record.menuOpens, 0);
    }

    // A key held back (another program holds the keyboard, or the screen is locked) ends the
    // step that needed it with that step's own code, and nothing happens in the app.
    void aKeyHeldBackEndsTheStep_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString held = "Another program holds the keyboard (the screen may be locked); nothing was sent";
        QTest::addRow("a rename's Return, the keyboard held") << "rename" << false << "compose-failed" << held;
        QTest::addRow("an archive menu's Escape, the screen locked")
            << "archive" << true << "label-missing" << "The screen is locked; nothing was sent";
    }
    // missingMenuEntry is also set, yet the archive row's message names the locked screen and
    // keeps label-missing as its code. In both rows no key is recorded and Calm is not renamed.
    void aKeyHeldBackEndsTheStep() {
        QFETCH(QString, op);
        QFETCH(bool, locked);
        QFETCH(QString, code);
        QFETCH(QString, message);
        SimulatorRig rig(app);
        rig.state().faults.keyboardHeld = !locked;
        rig.state().faults.screenLocked = locked;
        rig.state().faults.missingMenuEntry = true;
        const DriverError error = thrownBy([&] {
            if (op == "rename") {
                rig.desktop->rename(arguments(R"({"title": "Calm", "newTitle": "Calmer"})"));
            } else {
                rig.desktop->archive(arguments(R"({"title": "Calm"})"));
            }
        });
        QCOMPARE(error, DriverError(code.toStdString(), message.toStdString()));
        QVERIFY(rig.app->record.keys.empty());
        QVERIFY(rig.app->session("Calm"));
        QVERIFY(!rig.app->session("Calmer"));
    }

    // escape says whether exactly one Escape was recorded, which is how an open menu or dialog
    // gets dismissed. The not-listed and row-stays rows record none.
    void archiveFailures_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("escape");
        QTest::addRow("not listed") << "Nope" << "" << "session-not-found"
                                    << "Claude Desktop's sidebar does not list \u201CNope\u201D" << false;
        QTest::addRow("no archive entry") << "Calm" << "missingMenuEntry" << "label-missing"
                                          << "Claude Desktop no longer shows an Archive item in the session menu "
                                             "where Veltrune expects it"
                                          << true;
        QTest::addRow("confirmation dialog") << "Calm" << "confirmArchive" << "confirmation-required"
                                             << "Claude Desktop asks for confirmation before archiving \u201C"
                                                "Calm\u201D; archive it in the app"
                                             << true;
        QTest::addRow("row stays") << "Calm" << "archiveIgnored" << "archive-unconfirmed"
                                   << "Claude Desktop did not confirm the archive" << false;
    }
    void archiveFailures() {
        QFETCH(QString, title);
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, escape);
        SimulatorRig rig(app);
        // At most one fault is on per row, and none is on for the not-listed row.
        rig.state().faults.missingMenuEntry = fault == "missingMenuEntry";
        rig.state().faults.confirmArchive = fault == "confirmArchive";
        rig.state().faults.archiveIgnored = fault == "archiveIgnored";
        const DriverError error = thrownBy([&] {
            rig.desktop->archive(Arguments(nlohmann::json{{"title", title.toStdString()}}));
        });
        // Only archive-unconfirmed passes true as the third DriverError argument. Every row must
        // also leave no dialog or menu open and Calm still listed.
        QCOMPARE(error, DriverError(code.toStdString(), message.toStdString(), code == "archive-unconfirmed"));
        QCOMPARE(rig.app->record.keys == std::vector<std::uint16_t>{AX::escape}, escape);
        QVERIFY(!rig.app->element("dialog"));
        QVERIFY(!rig.app->element("menu"));
        QVERIFY(rig.app->session("Calm"));
    }
};

QTEST_GUILESS_MAIN(ActingOperationsTest)
#include "tst_ActingOperations.moc"
