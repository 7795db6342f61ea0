// The real driver program driving a real Chromium over AT-SPI: the look-alike page of the
// desktop app's Code window, found and started through the app's desktop entry, read and
// acted on over the driver's socket. The test runs inside with-accessible-desktop (its own
// virtual display, session bus and accessibility bus), which skips it when a piece is
// missing.
#include "DriverClient.h"
#include "DriverRun.h"
#include "tests/support/keyboard/XFakeApp.h"
#include "tests/support/keyboard/XKeyboardGrabber.h"
#include "tests/support/keyboard/XKeyboardProbe.h"

#include <atspi/atspi.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace {

QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

// The first element of any accessible app, depth first, for which `wanted` holds (a new
// reference; null when none): read straight from AT-SPI, beside the driver, to see what the
// page itself shows.
AtspiAccessible* findElement(AtspiAccessible* element, const std::function<bool(AtspiAccessible*)>& wanted, int depth,
                             int& budget) {
    if (element == nullptr || depth > 60 || --budget < 0) {
        return nullptr;
    }
    if (wanted(element)) {
        return static_cast<AtspiAccessible*>(g_object_ref(element));
    }
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        g_clear_error(&error);
        AtspiAccessible* found = findElement(child, wanted, depth + 1, budget);
        if (child != nullptr) {
            g_object_unref(child);
        }
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)> findElement(
    const std::function<bool(AtspiAccessible*)>& wanted) {
    atspi_init();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    int budget = 40000;
    AtspiAccessible* found = findElement(desktop, wanted, 0, budget);
    g_object_unref(desktop);
    return {found, &g_object_unref};
}

// An element of this role and name.
std::function<bool(AtspiAccessible*)> named(AtspiRole wantedRole, const QByteArray& wantedName) {
    return [wantedRole, wantedName](AtspiAccessible* element) {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(element, &error);
        g_clear_error(&error);
        if (role != wantedRole) {
            return false;
        }
        gchar* name = atspi_accessible_get_name(element, &error);
        g_clear_error(&error);
        const bool same = name != nullptr && wantedName == name;
        g_free(name);
        return same;
    };
}

// Whether a static text with exactly this text is shown by any accessible app.
bool pageShowsText(const QByteArray& text) { return findElement(named(ATSPI_ROLE_STATIC, text)) != nullptr; }

// The text of the page's composer as it shows it; absent when it cannot be read.
std::optional<QString> composerText() {
    const auto composer = findElement(named(ATSPI_ROLE_ENTRY, "Prompt"));
    AtspiText* contents = composer ? atspi_accessible_get_text_iface(composer.get()) : nullptr;
    if (contents == nullptr) {
        return std::nullopt;
    }
    GError* error = nullptr;
    gchar* shown = atspi_text_get_text(contents, 0, -1, &error);
    std::optional<QString> text;
    if (error == nullptr && shown != nullptr) {
        text = QString::fromUtf8(shown);
    }
    g_clear_error(&error);
    g_free(shown);
    g_object_unref(contents);
    return text;
}

// The composer's text once it has stopped changing for a second: keys the page was sent
// before then have all shown.
std::optional<QString> settledComposerText() {
    std::optional<QString> last = composerText();
    for (int quiet = 0, polls = 0; quiet < 10 && polls < 600; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::optional<QString> now = composerText();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

// Until the composer shows `length` characters, or `stop` is set.
void waitForComposerLength(qsizetype length, const std::atomic<bool>& stop) {
    while (!stop && composerText().value_or(QString()).size() < length) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Presses the page's Send button as a person would with the mouse.
bool pressSend() {
    const auto send = findElement(named(ATSPI_ROLE_PUSH_BUTTON, "Send"));
    AtspiAction* action = send ? atspi_accessible_get_action_iface(send.get()) : nullptr;
    if (action == nullptr) {
        return false;
    }
    GError* error = nullptr;
    const bool pressed = atspi_action_do_action(action, 0, &error) != FALSE && error == nullptr;
    g_clear_error(&error);
    g_object_unref(action);
    return pressed;
}

QString longMessage(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line) {
        text += QStringLiteral("Line %1 of a long message that another window must never get.\n").arg(line);
    }
    return text;
}

} // namespace

class AtspiEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_pidFile;
    std::unique_ptr<DriverRun> m_driver;

    // One request, answered within `seconds` (starting the app may take a while).
    QJsonObject send(const QString& op, const QJsonObject& args = {}, int seconds = 120) {
        DriverClient client(m_driver->socketPath());
        const QJsonObject request = m_driver->request(op, {{"args", args}});
        if (!client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n")) {
            return {};
        }
        client.finishWriting();
        return QJsonDocument::fromJson(client.readAll(std::chrono::seconds(seconds))).object();
    }

    QJsonObject result(const QString& op, const QJsonObject& args = {}) {
        const QJsonObject reply = send(op, args);
        if (!reply.value("ok").toBool()) {
            qWarning().noquote() << op << QJsonDocument(reply).toJson(QJsonDocument::Compact);
        }
        return reply.value("result").toObject();
    }

    QJsonObject error(const QString& op, const QJsonObject& args = {}) {
        return send(op, args).value("error").toObject();
    }

    QJsonArray sessionTitles() {
        QJsonArray titles;
        for (const auto& session : result("sessions").value("sessions").toArray()) {
            titles.append(session.toObject().value("title"));
        }
        return titles;
    }

    // Ends the app the driver started: its launcher ends Chromium and removes its profile.
    void endTheApp() {
        QFile pid(m_pidFile);
        if (pid.open(QIODevice::ReadOnly)) {
            const qint64 launcher = pid.readAll().trimmed().toLongLong();
            if (launcher > 1 && ::kill(static_cast<pid_t>(launcher), SIGTERM) == 0) {
                QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(launcher), 0) != 0, 20000);
            }
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        const QString lookalike = qEnvironmentVariable("VELTRUNE_LOOKALIKE_DIR");
        QVERIFY(QFile::exists(lookalike + "/launch-lookalike"));
        // The app's installation: a desktop entry that starts the look-alike in Chromium.
        QVERIFY(QDir(m_root.path()).mkpath("data/applications"));
        QFile entry(m_root.path() + "/data/applications/com.anthropic.claudefordesktop.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Claude\nExec=" + lookalike.toUtf8() +
                    "/launch-lookalike\n");
        entry.close();

        m_pidFile = m_root.path() + "/lookalike.pid";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", m_root.path() + "/data");
        environment.insert("VELTRUNE_LOOKALIKE_PIDFILE", m_pidFile);
        const QString directory = m_root.path() + "/driver";
        m_driver = std::make_unique<DriverRun>(qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER"),
                                               QStringList{"--dir", directory}, environment);
        QVERIFY(m_driver->waitUntilServing(directory));
    }

    void cleanupTestCase() {
        m_driver.reset();
        endTheApp();
    }

    void trustedOverTheAccessibilityBus() {
        QCOMPARE(result("ping").value("trusted"), QJsonValue(true));
    }

    void installedButNotRunning() {
        QCOMPARE(result("state"), parsed(R"({"installed": true, "running": false, "trusted": true,
                                             "verifiedVersion": true, "version": "2.26454.2"})"));
        QCOMPARE(error("sessions").value("code"), QJsonValue("app-not-running"));
    }

    void submitStartsTheAppAndSends() {
        const QJsonObject sent = result("submit", {{"text", "Please write the docs"},
                                                   {"target", QJsonObject{{"session", "Write docs"}}}});
        QCOMPARE(sent, parsed(R"({"sent": true, "previous": {"kind": "session", "title": "Fix tests",
                                                             "folder": "~/work/alpha"}})"));
        // The page took the text and emptied its composer.
        QVERIFY(pageShowsText("Please write the docs"));
        const QJsonObject state = result("state");
        QCOMPARE(state.value("running"), QJsonValue(true));
        QCOMPARE(state.value("composerBlank"), QJsonValue(true));
        QCOMPARE(state.value("shown"), QJsonValue(parsed(R"({"kind": "session", "title": "Write docs",
                                                              "folder": "~/work/alpha"})")));
        QCOMPARE(state.value("pickers"), QJsonValue(parsed(R"({"mode": "Accept edits", "model": "Opus",
                                                                "effort": "High", "usage": "12%"})")));
    }

    void sessionsAndStatuses() {
        QCOMPARE(result("sessions"), parsed(R"({"sessions": [
            {"title": "Fix tests", "project": "~/work/alpha", "status": "Running"},
            {"title": "Write docs", "project": "~/work/alpha", "status": "Running"},
            {"title": "Deploy", "project": "~/work/alpha", "status": "Awaiting input"},
            {"title": "Refactor parser", "project": "~/work/beta"}]})"));
        QCOMPARE(result("statuses", {{"titles", QJsonArray{"Write docs", "Refactor parser", "Nothing"}}}),
                 parsed(R"({"Write docs": "Running", "Refactor parser": null, "Nothing": null})"));
    }

    void stopHidesTheStopControl() {
        QCOMPARE(result("stop", {{"title", "Write docs"}}), parsed(R"({"stopped": true, "restored": true})"));
        QCOMPARE(result("statuses", {{"titles", QJsonArray{"Write docs"}}}), parsed(R"({"Write docs": "Idle"})"));
        QCOMPARE(error("stop", {{"title", "Write docs"}}).value("code"), QJsonValue("not-running"));
    }

    void renameChangesTheSidebar() {
        QCOMPARE(result("rename", {{"title", "Write docs"}, {"newTitle", "Docs for release"}}),
                 parsed(R"({"renamed": true, "restored": true})"));
        QCOMPARE(sessionTitles(), (QJsonArray{"Fix tests", "Docs for release", "Deploy", "Refactor parser"}));
    }

    void readAndAnswerAPermissionRequest() {
        QCOMPARE(result("readInteraction", {{"title", "Deploy"}}), parsed(R"({"shown": false})"));
        QCOMPARE(result("answer", {{"title", "Deploy"}, {"kind", "permission"}, {"labels", QJsonArray{"Allow once"}}}),
                 parsed(R"({"answered": true, "restored": true})"));
        QCOMPARE(result("statuses", {{"titles", QJsonArray{"Deploy"}}}), parsed(R"({"Deploy": "Running"})"));
    }

    void archiveRemovesTheRow() {
        QCOMPARE(result("archive", {{"title", "Refactor parser"}}), parsed(R"({"archived": true})"));
        QCOMPARE(sessionTitles(), (QJsonArray{"Fix tests", "Docs for release", "Deploy"}));
        QCOMPARE(error("archive", {{"title", "Refactor parser"}}).value("code"), QJsonValue("session-not-found"));
    }

    void submitIntoANewSession() {
        const QJsonObject sent = result("submit", {{"text", "Start the beta work"},
                                                   {"target", QJsonObject{{"newSessionIn", "~/work/beta"}}}});
        QCOMPARE(sent.value("sent"), QJsonValue(true));
        QCOMPARE(sent.value("created"), QJsonValue(parsed(R"({"kind": "session", "title": "Start the beta work",
                                                               "folder": "~/work/beta"})")));
        QVERIFY(sessionTitles().contains(QJsonValue("Start the beta work")));
    }

    // Texts beyond ASCII are typed character by character on keys the registry maps on the
    // fly; each must arrive as it was asked for, whatever script, emoji, combining mark or
    // line break it holds.
    void anyTextArrivesExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("arabic") << QString::fromUtf8("نسخة");
        QTest::addRow("emoji, arabic and its digits") << QString::fromUtf8("🚀 نسخة ٣ ✨");
        QTest::addRow("combining marks and a line break")
            << QString::fromUtf8("Cafe\u0301 na\u0308ive \u2014 \u00FC\u00DF\nzweite Zeile \u65E5\u672C");
    }
    void anyTextArrivesExactly() {
        QFETCH(QString, text);
        const QJsonObject sent = result("submit", {{"text", text}, {"target", QJsonObject{{"session", "Deploy"}}}});
        QCOMPARE(sent.value("sent"), QJsonValue(true));
        // A paragraph of the transcript shows its line breaks as spaces.
        QVERIFY2(pageShowsText(QString(text).replace('\n', ' ').toUtf8()), qPrintable(text));

        QCOMPARE(result("rename", {{"title", "Deploy"}, {"newTitle", QString(text).replace('\n', ' ')}}),
                 parsed(R"({"renamed": true, "restored": true})"));
        QVERIFY(sessionTitles().contains(QJsonValue(QString(text).replace('\n', ' '))));
        QCOMPARE(result("rename", {{"title", QString(text).replace('\n', ' ')}, {"newTitle", "Deploy"}}),
                 parsed(R"({"renamed": true, "restored": true})"));
        QVERIFY(sessionTitles().contains(QJsonValue("Deploy")));
    }

    // A long message of every kind of character arrives whole: the driver types as long as
    // the page keeps taking keys and sends only once all of them arrived.
    void longMixedTextArrivesWhole() {
        const QStringList ascii{"plain", "ASCII", "words,", "and", "digits", "12345;", "then", "more", "text", "here."};
        const QStringList beyond{QString::fromUtf8("accents\u00E9\u00FC"), QString::fromUtf8("\u65E5\u672C\u8A9E"),
                                 QString::fromUtf8("\u0646\u0633\u062E\u0629"), QString::fromUtf8("\U0001F680")};
        QString text;
        for (int index = 0; text.size() < 2000; ++index) {
            // Only every sixth word beyond ASCII: each such character is typed alone.
            const QString word = index % 6 == 3 ? beyond[(index / 6) % beyond.size()] : ascii[index % ascii.size()];
            text += (text.isEmpty() ? QString() : QString(index % 40 == 39 ? "\n" : " ")) + word;
        }
        text.truncate(2000);
        text = text.trimmed();
        const QJsonObject sent = send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Fix tests"}}}}, 240);
        QVERIFY2(sent.value("ok").toBool(), QJsonDocument(sent).toJson(QJsonDocument::Compact).constData());
        QVERIFY(pageShowsText(QString(text).replace('\n', ' ').toUtf8()));
        QCOMPARE(result("state").value("composerBlank"), QJsonValue(true));
        // The next message goes as usual: nothing was left behind in the composer.
        QCOMPARE(result("submit", {{"text", "and one more"}, {"target", QJsonObject{{"session", "Fix tests"}}}})
                     .value("sent"),
                 QJsonValue(true));
        QVERIFY(pageShowsText("and one more"));
    }

    // A thousand characters beyond ASCII, bound to spare keys a batch at a time: the message
    // arrives exactly, nothing is left behind in the composer, and the keyboard map is the
    // same as before.
    void manyCjkCharactersArriveExactly() {
        const std::optional<std::string> mapBefore = xKeyboardProbe::keymap();
        QVERIFY(mapBefore);
        QString text;
        for (int index = 0; index < 1000; ++index) {
            text += QChar(char16_t(0x4E00 + (index * 37) % 2000));
        }
        const QJsonObject sent = send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Fix tests"}}}}, 240);
        QVERIFY2(sent.value("ok").toBool(), QJsonDocument(sent).toJson(QJsonDocument::Compact).constData());
        QVERIFY(pageShowsText(text.toUtf8()));
        QCOMPARE(result("state").value("composerBlank"), QJsonValue(true));
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }

    // Two thousand characters of every kind, close together: accents, CJK, right-to-left
    // script, emoji and combining marks among ASCII, far more distinct ones than there are
    // spare keys. The message arrives exactly and the keyboard map is as it was.
    void denseMixedScriptsArriveExactly() {
        const std::optional<std::string> mapBefore = xKeyboardProbe::keymap();
        QVERIFY(mapBefore);
        const QStringList pieces{QString::fromUtf8("caf\u00E9"),  QString::fromUtf8("\u00FC\u00DF\u00F1"),
                                 QString::fromUtf8("\u65E5\u672C\u8A9E"), QString::fromUtf8("\u0646\u0633\u062E\u0629"),
                                 QString::fromUtf8("\U0001F680\U0001F600"), QString::fromUtf8("e\u0301a\u0308"),
                                 QStringLiteral("plain"), QString::fromUtf8("\u00C5ngstr\u00F6m"),
                                 QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD"), QString::fromUtf8("\u4FEE\u590D")};
        std::u32string characters;
        for (int index = 0; characters.size() < 2000; ++index) {
            characters += pieces[index % pieces.size()].toStdU32String();
            // A character of its own further on, so that the text keeps bringing new ones.
            characters += char32_t(0x4E00 + (index * 53) % 3000);
            characters += U' ';
        }
        characters.resize(2000);
        const QString text = QString::fromStdU32String(characters).trimmed();
        const QJsonObject sent = send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Fix tests"}}}}, 240);
        QVERIFY2(sent.value("ok").toBool(), QJsonDocument(sent).toJson(QJsonDocument::Compact).constData());
        QVERIFY(pageShowsText(text.toUtf8()));
        QCOMPARE(result("state").value("composerBlank"), QJsonValue(true));
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }

    // Caps Lock that the person left on changes no character typed, and is on again afterwards.
    void capsLockLeavesTheTextAsItIs() {
        QVERIFY(xKeyboardProbe::setCapsLock(true));
        const QString text = QString::fromUtf8("Hello World, typed with Caps Lock on: \u00FCber 42 \u4FEE\u590D");
        const QJsonObject sent = send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Fix tests"}}}});
        const std::optional<bool> stillOn = xKeyboardProbe::capsLock();
        QVERIFY(xKeyboardProbe::setCapsLock(false));
        QVERIFY2(sent.value("ok").toBool(), QJsonDocument(sent).toJson(QJsonDocument::Compact).constData());
        QVERIFY(pageShowsText(text.toUtf8()));
        QCOMPARE(stillOn, std::optional<bool>(true));
    }

    // A title with a line break is refused before the app is touched: the session keeps its
    // title (typed, the line break would commit the part before it).
    void titleWithALineBreakIsRefused() {
        const QJsonObject refused = error("rename", {{"title", "Deploy"}, {"newTitle", "first\nsecond"}});
        QCOMPARE(refused.value("code"), QJsonValue("bad-request"));
        QCOMPARE(refused.value("message"), QJsonValue("The new title holds a line break; a title is one line"));
        QVERIFY(sessionTitles().contains(QJsonValue("Deploy")));
        QVERIFY(!sessionTitles().contains(QJsonValue("first")));
    }

    // A program that holds the keyboard as screen lockers do, the focus left on the app, gets
    // no key: held before a long message, taken part-way through one, held during a rename.
    // The request ends with the error and nothing is typed again. One that lets go after
    // 300 ms leaves the message to arrive exactly, and sent.
    void aHeldKeyboardGetsNoKey_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("partWay");  // taken once the composer shows 200 characters
        QTest::addColumn<int>("holdMs");    // -1: until the request ended
        QTest::addRow("held before a long message") << "submit" << false << -1;
        QTest::addRow("held during a rename") << "rename" << false << -1;
        QTest::addRow("let go after 300 ms") << "submit" << true << 300;
        QTest::addRow("taken part-way through a long message") << "submit" << true << -1;
    }
    void aHeldKeyboardGetsNoKey() {
        QFETCH(QString, op);
        QFETCH(bool, partWay);
        QFETCH(int, holdMs);
        // A text of each row's own, so that one sent shows apart from the others.
        const QString text = longMessage(120) + QString::fromUtf8(QTest::currentDataTag());
        const QString flat = QString(text).replace('\n', ' ').trimmed();
        const std::optional<std::chrono::milliseconds> hold =
            holdMs < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(holdMs));
        std::unique_ptr<XKeyboardGrabber> grabber;
        std::atomic<bool> answered{false};
        std::thread taker;
        if (partWay) {
            taker = std::thread([&] {
                waitForComposerLength(200, answered);
                grabber = XKeyboardGrabber::start(std::chrono::milliseconds(0), hold);
            });
        } else {
            grabber = XKeyboardGrabber::start(std::chrono::milliseconds(0), hold);
        }
        const QJsonObject reply =
            op == "rename" ? send("rename", {{"title", "Deploy"}, {"newTitle", "A title nobody else gets"}})
                           : send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Deploy"}}}}, 240);
        answered = true;
        if (taker.joinable()) {
            taker.join();
        }
        QVERIFY(grabber);
        QVERIFY(grabber->grabbed());
        if (holdMs >= 0) {
            QVERIFY2(reply.value("ok").toBool(), QJsonDocument(reply).toJson(QJsonDocument::Compact).constData());
            QCOMPARE(grabber->keyPresses(), 0L);
            QVERIFY(pageShowsText(flat.toUtf8()));
            return;
        }
        QCOMPARE(reply.value("error").toObject(),
                 parsed(R"({"code": "compose-failed", "sent": false,
                            "message": "Another program holds the keyboard (the screen may be locked); nothing was sent"})"));
        // Nothing is typed again, neither while the grab lasts nor once it ends. Keys sent
        // before the grab may still be on their way to the page when the answer comes.
        const std::optional<QString> typed = settledComposerText();
        QVERIFY(typed);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QCOMPARE(grabber->keyPresses(), 0L);
        grabber.reset();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QCOMPARE(composerText(), typed);
        QVERIFY(!pageShowsText(flat.toUtf8()));
        if (op == "rename") {
            QVERIFY(sessionTitles().contains(QJsonValue("Deploy")));
        } else if (!partWay) {
            QCOMPARE(typed, std::optional<QString>(QString()));
        } else {
            // Part-way: what was typed stays; the test sends it on to empty the composer.
            QVERIFY(!typed->isEmpty() && typed->size() < text.size());
            QVERIFY(pressSend());
            QTRY_COMPARE_WITH_TIMEOUT(result("state").value("composerBlank"), QJsonValue(true), 5000);
        }
    }

    // Another app's window takes the keyboard focus part-way through a long message: it gets
    // not one key, the request ends with the focus error, nothing is sent and nothing is typed
    // again; what was typed stays in the composer.
    void focusTakenPartWayGetsNoKeyAndSendsNothing() {
        const QString text = longMessage(120);
        std::unique_ptr<XFakeApp> other;
        std::atomic<bool> answered{false};
        // Once the composer shows 200 characters.
        std::thread taker([&other, &answered] {
            waitForComposerLength(200, answered);
            other = XFakeApp::open();
        });
        const QJsonObject reply = send("submit", {{"text", text}, {"target", QJsonObject{{"session", "Deploy"}}}}, 240);
        answered = true;
        taker.join();
        QVERIFY(other);
        QCOMPARE(reply.value("error").toObject(),
                 parsed(R"({"code": "compose-failed", "sent": false,
                            "message": "Claude Desktop lost the keyboard focus while Veltrune was typing; nothing was sent"})"));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QCOMPARE(other->keyPresses(), 0L);
        other.reset();
        QCOMPARE(result("state").value("composerBlank"), QJsonValue(false));
        QVERIFY(!pageShowsText(QString(text).replace('\n', ' ').trimmed().toUtf8()));
    }

    void anAppThatEndsIsNoLongerRunning() {
        endTheApp();
        QTRY_COMPARE_WITH_TIMEOUT(error("sessions").value("code"), QJsonValue("app-not-running"), 20000);
        QCOMPARE(result("state").value("running"), QJsonValue(false));
        QCOMPARE(error("stop", {{"title", "Fix tests"}}).value("code"), QJsonValue("app-not-running"));
    }
};

QTEST_GUILESS_MAIN(AtspiEndToEndTest)
#include "tst_AtspiEndToEnd.moc"
