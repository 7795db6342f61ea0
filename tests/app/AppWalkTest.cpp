#include "tests/app/AccessibleApp.h"
#include "tests/app/SimProcess.h"
#include "tests/app/Snapshot.h"
#include "tests/app/WalkMain.h"
#include "tests/app/WalkedApp.h"

#include <QDir>
#include <QProcess>

using namespace veltrune::test;

namespace {

using walk::buttons;
using walk::fields;
using walk::screenTimeout;

using walk::userEmail;
using walk::userName;
using walk::userPassword;

} // namespace

// The finished app as one program, the way a person uses it: Veltrune-testable on a desktop of
// its own with the accessibility bus, against the scripted hosted service and its scripted
// agent, driven only through what the screen exposes (roles, accessible names, actions, typed
// text). The first run, welcome to the dashboard, is done with the keyboard alone (Tab, Space,
// Return and Escape, and typed text), checking where the focus is as a screen reader would.
// Each step is one test function, in order; after a failed step the rest are skipped. Every
// screen is saved to build/snapshots/app/.
class AppWalkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(AccessibleApp::initialise());
        m_appProgram = qEnvironmentVariable("VELTRUNE_APP");
        QVERIFY2(QFileInfo(m_appProgram).isExecutable(), "VELTRUNE_APP does not name the app");
        const QString snapshots = qEnvironmentVariable("VELTRUNE_SNAPSHOTS", QStringLiteral("snapshots/app"));
        QDir(snapshots).removeRecursively();
        QDir().mkpath(snapshots);
        QString failure;
        QVERIFY2(m_sim.start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"),
                             QDir(snapshots).filePath(QStringLiteral("requests.jsonl")), &failure),
                 qPrintable(failure));
    }
    void cleanupTestCase() { stopApp(); }
    void init() {
        if (m_stopped) {
            QSKIP("an earlier step of the walk failed");
        }
    }
    void cleanup() {
        if (QTest::currentTestFailed()) {
            m_stopped = true;
            // An app that has gone was reported with how it ended: its screen shows nothing.
            if (m_accessible && !AppWatch::of(m_app).checkLost(m_accessible.get())) {
                qWarning("What the screen showed:\n%s", qPrintable(m_accessible->dump()));
                saveSnapshot(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
            }
        }
    }

    void welcome() {
        WALK(startApp());
        QVERIFY2(m_accessible->root(screenTimeout), "the app did not appear on the accessibility bus");
        WALK(expectScreen(QStringLiteral("Run your coding agents from anywhere."),
                          QStringLiteral("Chat with your agents"), QStringLiteral("01-welcome")));
        QCOMPARE(m_accessible->windowTitle(), QStringLiteral("Veltrune"));
        QVERIFY(m_accessible->activate());
        // The first screen has the focus on its primary button, without a Tab first.
        WALK(expectFocus(buttons, QStringLiteral("Get started")));
        WALK(tabTo(QStringLiteral("Get started")));
        QVERIFY(AccessibleApp::key(QStringLiteral("Return")));
    }

    void createAccount() {
        WALK(expectScreen(QStringLiteral("Create your account"),
                          QStringLiteral("By continuing you agree to the"),
                          QStringLiteral("02-create-account")));
        // The form starts in its first field; Tab goes on to the next; Return submits.
        WALK(expectFocus(fields, QStringLiteral("Name")));
        QVERIFY(AccessibleApp::type(userName));
        QTRY_COMPARE_WITH_TIMEOUT(m_accessible->focused()->text(), userName, 5000);
        QVERIFY(AccessibleApp::key(QStringLiteral("Tab")));
        WALK(expectFocus(fields, QStringLiteral("Email")));
        QVERIFY(AccessibleApp::type(userEmail));
        QTRY_COMPARE_WITH_TIMEOUT(m_accessible->focused()->text(), userEmail, 5000);
        QVERIFY(AccessibleApp::key(QStringLiteral("Tab")));
        WALK(expectFocus(fields, QStringLiteral("Password")));
        QVERIFY(AccessibleApp::type(userPassword));
        QVERIFY(AccessibleApp::key(QStringLiteral("Return")));
        WALK(expectScreen(QStringLiteral("Check your email"), userEmail,
                          QStringLiteral("03-check-your-email")));
    }

    // The confirmation link comes in through a second launch, which hands it to the running
    // app and ends.
    void confirmThroughASecondLaunch() {
        const SimProcess::Reply mailbox = m_sim.call("GET", QStringLiteral("/_sim/mailbox"));
        QVERIFY(mailbox.body.is_array() && !mailbox.body.empty());
        const QString link = QString::fromStdString(mailbox.body.back()["link"].get<std::string>());
        QVERIFY(link.startsWith(QStringLiteral("veltrune:")));

        QProcess second;
        second.setProcessEnvironment(walk::appEnvironment(m_sim));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(m_appProgram, {link});
        QVERIFY(second.waitForStarted(10000));
        QVERIFY2(second.waitForFinished(15000),
                 "the second launch did not end: it should hand the link over");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_app.state(), QProcess::Running);
    }

    void thisMac() {
        WALK(expectScreen(QStringLiteral("Connect this Mac"), QStringLiteral("Signing in shares this Mac"),
                          QStringLiteral("04-this-mac")));
        WALK(waitEnabled(QStringLiteral("Continue")));
        QVERIFY(m_accessible->activate());
        WALK(tabTo(QStringLiteral("Continue")));
        QVERIFY(AccessibleApp::key(QStringLiteral("space")));
        const SimProcess::Reply state = m_sim.call("GET", QStringLiteral("/_sim/state"));
        QCOMPARE(state.body["machines"].size(), std::size_t(1));
    }

    void folders() {
        WALK(expectScreen(QStringLiteral("Choose the folders your phone may open"),
                          QStringLiteral("You can add folders later."), QStringLiteral("05-folders")));
        // The new step has the focus (its primary button, or its title), not the rail.
        WALK(expectFocus({QStringLiteral("push button"), QStringLiteral("heading")},
                         {QStringLiteral("Continue"), QStringLiteral("Choose the folders your phone may open")}));
        WALK(waitEnabled(QStringLiteral("Continue")));
        QVERIFY(AccessibleApp::key(QStringLiteral("Return")));
    }

    void providers() {
        WALK(expectScreen(QStringLiteral("Your providers"), QStringLiteral("Claude Code"),
                          QStringLiteral("06-providers")));
        WALK(waitEnabled(QStringLiteral("Continue")));
        WALK(tabTo(QStringLiteral("Continue")));
        QVERIFY(AccessibleApp::key(QStringLiteral("space")));
    }

    void stayAvailable() {
        WALK(expectScreen(QStringLiteral("Stay available while you're away"), QStringLiteral("Keep awake"),
                          QStringLiteral("07-stay-available")));
        // The keep-awake sheet, when this Mac can be kept awake: Space opens it on the chosen
        // duration, Escape closes it.
        const std::optional<AccessibleElement> keepAwake = m_accessible->find(buttons, QStringLiteral("Keep awake…"), 3000);
        if (keepAwake && keepAwake->has(QStringLiteral("enabled"))) {
            WALK(tabTo(QStringLiteral("Keep awake…")));
            QVERIFY(AccessibleApp::key(QStringLiteral("space")));
            WALK(expectFocus(buttons, QStringLiteral("1 h")));
            QVERIFY(m_accessible->focused()->has(QStringLiteral("selected")));
            WALK(snapshot(QStringLiteral("07-keep-awake-sheet")));
            QVERIFY(AccessibleApp::key(QStringLiteral("Escape")));
            QVERIFY2(m_accessible->waitGone(buttons, QStringLiteral("1 h")), "Escape did not close the keep-awake sheet");
            QVERIFY(m_accessible->activate());
        }
        WALK(waitEnabled(QStringLiteral("Continue")));
        WALK(tabTo(QStringLiteral("Continue")));
        QVERIFY(AccessibleApp::key(QStringLiteral("space")));
    }

    void phone() {
        WALK(expectScreen(QStringLiteral("Pair your phone"),
                          QStringLiteral("Sign in on your phone with one scan"), QStringLiteral("08-phone")));
        if (const auto show = m_accessible->find(buttons, QStringLiteral("Show pairing code"), 3000)) {
            QVERIFY(show->press());
        }
        QVERIFY2(m_accessible->findText(QStringLiteral("Pairing code. Scan it with your phone's camera."),
                                        screenTimeout),
                 "the pairing code did not show");
        WALK(snapshot(QStringLiteral("09-pairing-code")));
        QCOMPARE(m_sim.call("POST", QStringLiteral("/_sim/pairing/claim"), nlohmann::json::object()).status,
                 200);
        // The store checks the code on its refresh; the phone then shows as connected.
        QVERIFY2(m_accessible->findText(QStringLiteral("iPhone"), 45000), "the paired phone did not show");
        WALK(snapshot(QStringLiteral("10-phone-connected")));
        WALK(waitEnabled(QStringLiteral("Continue")));
        QVERIFY(m_accessible->activate());
        WALK(tabTo(QStringLiteral("Continue")));
        QVERIFY(AccessibleApp::key(QStringLiteral("Return")));
    }

    void done() {
        WALK(expectScreen(QStringLiteral("You're all set"), QStringLiteral("You can close this window."),
                          QStringLiteral("11-done")));
        WALK(tabTo(QStringLiteral("Open dashboard")));
        QVERIFY(AccessibleApp::key(QStringLiteral("space")));
        // The dashboard opens with the keyboard on its sections: Down moves to the next one.
        QVERIFY2(m_accessible->findText(QStringLiteral("Keep awake"), screenTimeout), "the dashboard did not open");
        WALK(expectSectionKeys(QStringLiteral("This Mac"), QStringLiteral("Folders"),
                               QStringLiteral("Your phone can open these folders")));
    }

    void dashboardSections_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addRow("this Mac") << QStringLiteral("1") << QString() << QStringLiteral("Keep awake");
        QTest::addRow("folders") << QStringLiteral("2") << QStringLiteral("Folders")
                                 << QStringLiteral("Your phone can open these folders");
        QTest::addRow("providers") << QStringLiteral("3") << QStringLiteral("Providers")
                                   << QStringLiteral("Codex");
        QTest::addRow("devices") << QStringLiteral("4") << QStringLiteral("Devices")
                                 << QStringLiteral("iPhone");
        QTest::addRow("account") << QStringLiteral("5") << QStringLiteral("Account") << userEmail;
    }
    void dashboardSections() {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(m_accessible->activate());
        QVERIFY(AccessibleApp::key(key, true));
        if (!title.isEmpty()) {
            QVERIFY2(m_accessible->find({QStringLiteral("heading"), QStringLiteral("label")}, title,
                                        screenTimeout),
                     qPrintable(QStringLiteral("no page titled ") + title));
        }
        QVERIFY2(m_accessible->findText(text, screenTimeout), qPrintable(QStringLiteral("no text ") + text));
        WALK(snapshot(QStringLiteral("12-dashboard-") + key));
    }

    // Ctrl+2 while a control of the page has the focus: the focus is on the sections, where the
    // screen reader says it is, and Up moves to the section above.
    void sectionShortcutLeavesTheFocusOnTheSections() {
        QVERIFY(m_accessible->activate());
        QVERIFY(AccessibleApp::key(QStringLiteral("5"), true));
        QVERIFY(m_accessible->findText(userEmail, screenTimeout));
        const std::optional<AccessibleElement> signOut = m_accessible->find(buttons, QStringLiteral("Sign out…"), screenTimeout);
        QVERIFY(signOut && signOut->focus());
        QTest::qWait(200);
        QVERIFY(AccessibleApp::key(QStringLiteral("3"), true));
        QVERIFY2(m_accessible->findText(QStringLiteral("Codex"), screenTimeout), "no providers page");
        WALK(expectSectionKeys(QStringLiteral("Providers"), QStringLiteral("Folders"),
                               QStringLiteral("Your phone can open these folders"), QStringLiteral("Up")));
    }

    // The dashboard comes back after a restart: the session is in the keyring and the finished
    // wizard in the settings.
    void resumesOnTheDashboard() {
        stopApp();
        WALK(startApp());
        QVERIFY(m_accessible->root(screenTimeout));
        QVERIFY2(m_accessible->findText(QStringLiteral("Keep awake"), screenTimeout),
                 "the dashboard did not come back");
        WALK(snapshot(QStringLiteral("13-resumed-dashboard")));
        // The first screen, the dashboard, has the keyboard on its sections.
        WALK(expectSectionKeys(QStringLiteral("This Mac"), QStringLiteral("Folders"),
                               QStringLiteral("Your phone can open these folders")));
    }

    void signOut() {
        QVERIFY(m_accessible->activate());
        QVERIFY(AccessibleApp::key(QStringLiteral("5"), true));
        QVERIFY(m_accessible->findText(userEmail, screenTimeout));
        WALK(press(QStringLiteral("Sign out…")));
        WALK(snapshot(QStringLiteral("14-sign-out-alert")));
        // The alert opens on Cancel: Escape (or a Return typed ahead) keeps the account.
        WALK(expectFocus(buttons, QStringLiteral("Cancel")));
        QVERIFY(AccessibleApp::key(QStringLiteral("Escape")));
        QVERIFY2(m_accessible->waitGone(buttons, QStringLiteral("Cancel")), "Escape did not close the alert");
        QVERIFY(m_accessible->findText(userEmail, screenTimeout));
        WALK(press(QStringLiteral("Sign out…")));
        WALK(press(QStringLiteral("Sign out")));
        WALK(expectScreen(QStringLiteral("Welcome back"), QStringLiteral("Email"),
                          QStringLiteral("15-signed-out")));
        const SimProcess::Reply state = m_sim.call("GET", QStringLiteral("/_sim/state"));
        QVERIFY(state.body["machines"].empty());
    }

    // Signed out, the next launch opens on the sign-in form.
    void resumesSignedOut() {
        stopApp();
        WALK(startApp());
        QVERIFY(m_accessible->root(screenTimeout));
        WALK(expectScreen(QStringLiteral("Welcome back"), QStringLiteral("Email"),
                          QStringLiteral("16-resumed-signed-out")));
    }

private:
    void startApp() { walk::startApp(m_app, m_appProgram, m_sim, m_accessible); }

    void stopApp() { walk::stopApp(m_app, m_accessible); }

    void snapshot(const QString& name) { walk::snapshot(m_accessible.get(), name); }

    // The screen's title and one key text, read through the accessibility bus, then its picture.
    void expectScreen(const QString& title, const QString& keyText, const QString& name) {
        QVERIFY2(m_accessible->findText(title, screenTimeout),
                 qPrintable(QStringLiteral("no screen titled ") + title));
        QVERIFY2(m_accessible->findText(keyText, screenTimeout),
                 qPrintable(QStringLiteral("no text ") + keyText));
        snapshot(name);
    }

    void press(const QString& name) { walk::press(*m_accessible, name); }

    // Waits until the button is enabled.
    void waitEnabled(const QString& name) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const std::optional<AccessibleElement> button = m_accessible->find(buttons, name, screenTimeout);
            QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
            if (button->has(QStringLiteral("enabled")) && button->has(QStringLiteral("sensitive"))) {
                return;
            }
            QVERIFY2(waited.elapsed() < 45000,
                     qPrintable(QStringLiteral("the button ") + name + QStringLiteral(" stayed disabled")));
            QTest::qWait(200);
        }
    }

    // What has the keyboard focus is one of `roles` with one of `names`.
    void expectFocus(const QStringList& roles, const QStringList& names) {
        QElapsedTimer waited;
        waited.start();
        QString last;
        while (waited.elapsed() < 10000) {
            if (const std::optional<AccessibleElement> focus = m_accessible->focused(1000)) {
                if (roles.contains(focus->role()) && names.contains(focus->name().trimmed())) {
                    return;
                }
                last = focus->role() + QStringLiteral(" '") + focus->name() + QLatin1Char('\'');
            } else {
                last = QStringLiteral("nothing");
            }
            QTest::qWait(100);
        }
        QFAIL(qPrintable(QStringLiteral("the focus is on ") + last + QStringLiteral(", not on ") + names.join(QStringLiteral(" or "))));
    }
    void expectFocus(const QStringList& roles, const QString& name) { expectFocus(roles, QStringList{name}); }

    // The sections list has the focus on the row `from` (what the screen reader reads), and the
    // arrow key `key` moves to the section `to`, whose page shows `text`, the focus following.
    void expectSectionKeys(const QString& from, const QString& to, const QString& text,
                           const QString& key = QStringLiteral("Down")) {
        const QStringList rows = {QStringLiteral("list item"), QStringLiteral("list")};
        const auto startsWith = [](const QString& name, const QString& title) {
            return name.trimmed() == title || name.startsWith(title + QLatin1Char(','));
        };
        std::optional<AccessibleElement> focus = focusedRow();
        QVERIFY2(focus && rows.contains(focus->role()) && startsWith(focus->name(), from),
                 qPrintable(QStringLiteral("the focus is on ") +
                            (focus ? focus->role() + QStringLiteral(" '") + focus->name() + QLatin1Char('\'')
                                   : QStringLiteral("nothing"))));
        QVERIFY(AccessibleApp::key(key));
        QVERIFY2(m_accessible->findText(text, screenTimeout),
                 qPrintable(key + QStringLiteral(" did not move to ") + to));
        QTRY_VERIFY_WITH_TIMEOUT((focus = focusedRow()) && startsWith(focus->name(), to), 5000);
    }

    // What has the focus; within a list, its focused row.
    std::optional<AccessibleElement> focusedRow() {
        std::optional<AccessibleElement> focus = m_accessible->focused(5000);
        if (focus && focus->role() == QLatin1String("list")) {
            for (const AccessibleElement& row : focus->children()) {
                if (row.has(QStringLiteral("focused"))) return row;
            }
        }
        return focus;
    }

    // Tab until the button `name` has the focus.
    void tabTo(const QString& name) {
        QStringList passed;
        for (int presses = 0; presses < 40; ++presses) {
            QTest::qWait(120);
            const std::optional<AccessibleElement> focus = m_accessible->focused(1000);
            if (focus && buttons.contains(focus->role()) && focus->name().trimmed() == name) {
                return;
            }
            passed.append(focus ? focus->name() : QStringLiteral("(nothing)"));
            QVERIFY(AccessibleApp::key(QStringLiteral("Tab")));
        }
        QFAIL(qPrintable(QStringLiteral("Tab never reached ") + name + QStringLiteral(": ") + passed.join(QStringLiteral(" | "))));
    }

    SimProcess m_sim;
    QString m_appProgram;
    QProcess m_app;
    std::unique_ptr<AccessibleApp> m_accessible;
    bool m_stopped = false;
};

VELTRUNE_WALK_MAIN(AppWalkTest)
#include "AppWalkTest.moc"
