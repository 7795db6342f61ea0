// The real desktop operations of the driver's test build, reached over its socket, driving a
// simulated Claude Desktop (virtual time, so the app's delays cost nothing).
#include "DriverClient.h"
#include "DriverRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Parses a reply as a JSON object; a reply that is not one yields an empty object, so the
// comparison that follows fails rather than the test crashing.
QJsonObject replyObject(const QByteArray& reply) { return QJsonDocument::fromJson(reply).object(); }

QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Builds the whole expected reply with the id fixed at r1, so QCOMPARE checks every member of the
// reply, not only the ones a test cares about.
QJsonObject success(const QJsonObject& result) { return {{"id", "r1"}, {"ok", true}, {"result", result}}; }

QJsonObject failure(const QString& code, const QString& message, bool sent = false) {
    // sent defaults to false; among these tests only the unconfirmed submit expects true, meaning
    // the message may have gone out.
    return {{"id", "r1"}, {"ok", false}, {"error", QJsonObject{{"code", code}, {"message", message}, {"sent", sent}}}};
}

} // namespace

class DriverSimulatedTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Each test starts its own driver, and cleanup drops it after every test, so no driver
    // outlives its test.
    std::unique_ptr<DriverRun> m_driver;

    // Starts the test build on the fixture app, changed by `changes` (members replaced).
    void startDriver(const QJsonObject& changes = {}) {
        // A missing variable or unreadable fixture fails the test here, and QVERIFY returns from
        // startDriver at once.
        QFile fixture(qEnvironmentVariable("VELTRUNE_DESKTOP_FIXTURE"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QJsonObject state = QJsonDocument::fromJson(fixture.readAll()).object();
        // Replacement is shallow: a key in changes replaces the fixture's whole member, so a
        // faults object given here replaces any faults object in the fixture instead of merging
        // with it.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            state.insert(it.key(), it.value());
        }
        // The static counter gives each start a fresh directory and state file under the one
        // temporary root (d1 with state1.json, then d2 with state2.json), so a driver never finds
        // an earlier run's files.
        static int run = 0;
        const QString directory = m_root.path() + "/d" + QString::number(++run);
        const QString statePath = m_root.path() + "/state" + QString::number(run) + ".json";
        QFile stateFile(statePath);
        QVERIFY(stateFile.open(QIODevice::WriteOnly));
        stateFile.write(QJsonDocument(state).toJson());
        stateFile.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test build receives the edited state through this variable.
        environment.insert("VELTRUNE_DRIVER_TEST_SIMULATOR", statePath);
        m_driver = std::make_unique<DriverRun>(qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER_TESTABLE"),
                                               QStringList{"--dir", directory}, environment);
        // The requests below need the driver serving in this directory first.
        QVERIFY(m_driver->waitUntilServing(directory));
    }

    // Every operation's arguments go under args; the reply is parsed whole, including any error.
    QJsonObject send(const QString& op, const QJsonObject& args = {}) {
        return replyObject(m_driver->send(op, {{"args", args}}));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_root.isValid()); }
    void cleanup() { m_driver.reset(); }

    void pingReportsTheTrust() {
        startDriver();
        QCOMPARE(send("ping").value("result").toObject().value("trusted").toBool(), true);
    }

    void state() {
        startDriver();
        // The whole result is compared, so an extra or missing member fails the test.
        QCOMPARE(send("state"), success(parsed(R"({
            "installed": true, "running": true, "trusted": true, "verifiedVersion": true, "version": "2.26454.2",
            "shown": {"kind": "session", "title": "Needs you", "folder": "alpha"},
            "pickers": {"mode": "Default", "model": "Sonnet 4.5", "effort": "High", "usage": "12%"},
            "composerBlank": true})")));
    }

    void stateOfAnAppThatDoesNotRun() {
        // With the app not running, the expected state leaves out shown, pickers and
        // composerBlank, and 2.1 gives verifiedVersion false.
        startDriver({{"running", false}, {"installedVersion", "2.1"}});
        QCOMPARE(send("state"), success(parsed(R"({
            "installed": true, "running": false, "trusted": true, "verifiedVersion": false, "version": "2.1"})")));
        QCOMPARE(send("sessions"), failure("app-not-running", "Claude Desktop is not running"));
    }

    void sessions() {
        startDriver();
        QCOMPARE(send("sessions"), success(parsed(R"({"sessions": [
            {"title": "Fix tests", "project": "alpha", "status": "Running"},
            {"title": "Needs you", "project": "alpha", "status": "Awaiting input"},
            {"title": "Old work", "project": "alpha", "status": "Idle"},
            {"title": "Fix tests", "project": "beta", "status": "Done"}]})")));
    }

    void statuses() {
        startDriver();
        // Entries that are not strings or are empty (3 and "") are left out, and Fix tests maps to
        // null because two projects hold a session by that name.
        QCOMPARE(send("statuses", {{"titles", QJsonArray{"Fix tests", 3, "", "Old work"}}}),
                 success(parsed(R"({"Fix tests": null, "Old work": "Idle"})")));
        // Naming the project picks the single beta session, so its status can be given.
        QCOMPARE(send("statuses", {{"titles", QJsonArray{"Fix tests"}}, {"project", "beta"}}),
                 success(parsed(R"({"Fix tests": "Done"})")));
    }

    void readInteraction() {
        startDriver();
        QCOMPARE(send("readInteraction", {{"title", "Needs you"}}), success(parsed(R"({"shown": true,
            "interaction": {"kind": "permission", "action": "Run npm test", "options": ["Allow once", "Deny"],
                            "text": "Claude wants to run npm test"}})")));
        // A session that is not awaiting input gives shown false and no interaction.
        QCOMPARE(send("readInteraction", {{"title", "Fix tests"}, {"project", "alpha"}}),
                 success(parsed(R"({"shown": false})")));
        QCOMPARE(send("readInteraction", {{"project", "alpha"}}), failure("bad-request", "Missing title"));
    }

    void submit() {
        startDriver();
        // With restore true, the reply also reports what was shown before the submit, the Needs
        // you session, so that view can be returned to.
        QCOMPARE(send("submit", {{"text", "Please fix the tests"},
                                 {"target", QJsonObject{{"session", "Old work"}, {"project", "alpha"}}},
                                 {"settings", QJsonArray{QJsonObject{{"picker", "model"}, {"labels", QJsonArray{"Opus 4.1"}}}}},
                                 {"restore", true}}),
                 success(parsed(R"({"sent": true, "restored": true,
                     "previous": {"kind": "session", "title": "Needs you", "folder": "alpha"}})")));
        // The submit leaves Old work running and the model picker set to the requested label.
        QCOMPARE(send("statuses", {{"titles", QJsonArray{"Old work"}}}), success(parsed(R"({"Old work": "Running"})")));
        QCOMPARE(send("state").value("result").toObject().value("pickers").toObject().value("model").toString(),
                 "Opus 4.1");
    }

    // 2,000 characters of every kind, typed at 200 a second: sent whole, and the composer is
    // empty afterwards; a control character is refused before anything is typed.
    void longMixedTextAndControlCharacters() {
        // At 200 a second, the 2,000 characters take 10 seconds of the app's time.
        startDriver({{"typingRate", 200}});
        QString text;
        for (int index = 0; text.size() < 2000; ++index) {
            // The four pieces cycle, so tab, CR and LF are all typed and accepted, while U+0007
            // below is refused.
            text += QString::fromUtf8(index % 4 == 0 ? "日本語 " : index % 4 == 1 ? "tab\there " : index % 4 == 2 ? "é\r\n" : "ascii ");
        }
        // The last piece may be cut part way; the text is exactly 2,000 UTF-16 units.
        text.truncate(2000);
        QCOMPARE(send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Old work"}}}}).value("ok"),
                 QJsonValue(true));
        QCOMPARE(send("state").value("result").toObject().value("composerBlank"), QJsonValue(true));
        QCOMPARE(send("submit", {{"text", "bell\a"}, {"target", QJsonObject{{"session", "Old work"}}}}),
                 failure("bad-request",
                         "The message holds the control character U+0007, which Claude Desktop's composer cannot take"));
        // A title refuses a line break even though a message accepts CR LF.
        QCOMPARE(send("rename", {{"title", "Old work"}, {"newTitle", "first\nsecond"}}),
                 failure("bad-request", "The new title holds a line break; a title is one line"));
    }

    void submitThatIsNeverConfirmedMayHaveBeenSent() {
        // With the composer never clearing, the send cannot be confirmed, so the failure carries
        // sent true.
        startDriver({{"faults", QJsonObject{{"sendNeverClears", true}}}});
        QCOMPARE(send("submit", {{"text", "hi"}, {"target", QJsonObject{{"session", "Old work"}}}}),
                 failure("send-unconfirmed", "Claude Desktop did not confirm the message was sent", true));
    }

    void archive() {
        startDriver();
        // Fix tests exists in both alpha and beta, so without a project the archive is refused.
        QCOMPARE(send("archive", {{"title", "Fix tests"}}),
                 failure("ambiguous", "Claude Desktop shows more than one session named “" "Fix tests”; "
                                      "rename one first"));
        QCOMPARE(send("archive", {{"title", "Fix tests"}, {"project", "beta"}}), success({{"archived", true}}));
        // Once beta's session is archived, the title is unique and statuses resolves it to alpha's
        // Running instead of null.
        QCOMPARE(send("statuses", {{"titles", QJsonArray{"Fix tests"}}}), success(parsed(R"({"Fix tests": "Running"})")));
    }

    void archiveNeverConfirmsTheAppsDialog() {
        startDriver({{"faults", QJsonObject{{"confirmArchive", true}}}});
        QCOMPARE(send("archive", {{"title", "Old work"}}),
                 failure("confirmation-required",
                         "Claude Desktop asks for confirmation before archiving “Old work”; archive it in the app"));
        // The session is still Idle, so the refused confirmation archived nothing.
        QCOMPARE(send("statuses", {{"titles", QJsonArray{"Old work"}}}), success(parsed(R"({"Old work": "Idle"})")));
    }

    void notTrusted() {
        startDriver({{"trusted", false}});
        // ping still answers and reports trusted false, while other operations fail with
        // not-trusted.
        QCOMPARE(send("ping").value("result").toObject().value("trusted").toBool(), false);
        QCOMPARE(send("sessions"),
                 failure("not-trusted",
                         "Allow Veltrune Desktop Driver in System Settings > Privacy & Security > Accessibility"));
    }
};

// Runs the tests under a QCoreApplication with no GUI; the moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(DriverSimulatedTest)
#include "tst_DriverSimulated.moc"
