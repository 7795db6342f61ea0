#include "tests/app/AccessibleApp.h"
#include "tests/app/SimProcess.h"
#include "tests/app/Snapshot.h"
#include "tests/app/WalkMain.h"

#include <QDir>
#include <QProcess>

using namespace veltrune::test;

namespace {

const QStringList buttons = {QStringLiteral("push button"), QStringLiteral("toggle button")};
const QStringList fields = {QStringLiteral("text"), QStringLiteral("entry"), QStringLiteral("password text")};
constexpr int screenTimeout = 20000;

const QString userName = QStringLiteral("Ada Lovelace");
const QString userEmail = QStringLiteral("ada@example.com");
const QString userPassword = QStringLiteral("analytical-engine-1843");

} // namespace

// Runs one helper of the walk, and ends the step when it failed (a failed check inside a helper
// ends only the helper).
#define WALK(call)                                                                                           \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed()) {                                                                    \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

// The finished app as one program, the way a person uses it: Veltrune-testable on a desktop of
// its own with the accessibility bus, against the scripted hosted service and its scripted
// agent, driven only through what the screen exposes (roles, accessible names, actions, typed
// text). Each step is one test function, in order; after a failed step the rest are skipped.
// Every screen is saved to build/snapshots/app/.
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
            if (m_accessible) {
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
        WALK(press(QStringLiteral("Get started")));
    }

    void createAccount() {
        WALK(expectScreen(QStringLiteral("Create your account"),
                          QStringLiteral("By continuing you agree to the"),
                          QStringLiteral("02-create-account")));
        WALK(typeInto(QStringLiteral("Name"), userName));
        WALK(typeInto(QStringLiteral("Email"), userEmail));
        WALK(typeInto(QStringLiteral("Password"), userPassword));
        WALK(press(QStringLiteral("Create account")));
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
        second.setProcessEnvironment(appEnvironment());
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
        WALK(pressWhenEnabled(QStringLiteral("Continue")));
        const SimProcess::Reply state = m_sim.call("GET", QStringLiteral("/_sim/state"));
        QCOMPARE(state.body["machines"].size(), std::size_t(1));
    }

    void folders() {
        WALK(expectScreen(QStringLiteral("Choose the folders your phone may open"),
                          QStringLiteral("You can add folders later."), QStringLiteral("05-folders")));
        WALK(pressWhenEnabled(QStringLiteral("Continue")));
    }

    void providers() {
        WALK(expectScreen(QStringLiteral("Your providers"), QStringLiteral("Claude Code"),
                          QStringLiteral("06-providers")));
        WALK(pressWhenEnabled(QStringLiteral("Continue")));
    }

    void stayAvailable() {
        WALK(expectScreen(QStringLiteral("Stay available while you're away"), QStringLiteral("Keep awake"),
                          QStringLiteral("07-stay-available")));
        WALK(pressWhenEnabled(QStringLiteral("Continue")));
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
        WALK(pressWhenEnabled(QStringLiteral("Continue")));
    }

    void done() {
        WALK(expectScreen(QStringLiteral("You're all set"), QStringLiteral("You can close this window."),
                          QStringLiteral("11-done")));
        WALK(press(QStringLiteral("Open dashboard")));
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

    // The dashboard comes back after a restart: the session is in the keyring and the finished
    // wizard in the settings.
    void resumesOnTheDashboard() {
        stopApp();
        WALK(startApp());
        QVERIFY(m_accessible->root(screenTimeout));
        QVERIFY2(m_accessible->findText(QStringLiteral("Keep awake"), screenTimeout),
                 "the dashboard did not come back");
        WALK(snapshot(QStringLiteral("13-resumed-dashboard")));
    }

    void signOut() {
        QVERIFY(m_accessible->activate());
        QVERIFY(AccessibleApp::key(QStringLiteral("5"), true));
        QVERIFY(m_accessible->findText(userEmail, screenTimeout));
        WALK(press(QStringLiteral("Sign out…")));
        WALK(snapshot(QStringLiteral("14-sign-out-alert")));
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
    QProcessEnvironment appEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(m_sim.appEnvironment());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        return environment;
    }

    void startApp() {
        m_app.setProcessEnvironment(appEnvironment());
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(m_appProgram, {});
        QVERIFY(m_app.waitForStarted(10000));
        m_accessible = std::make_unique<AccessibleApp>(m_app.processId());
    }

    void stopApp() {
        if (m_app.state() == QProcess::NotRunning) {
            return;
        }
        m_app.terminate();
        if (!m_app.waitForFinished(10000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
        m_accessible.reset();
    }

    void snapshot(const QString& name) {
        const std::optional<AccessibleElement> window = m_accessible ? m_accessible->window() : std::nullopt;
        QVERIFY(!saveSnapshot(name, window ? window->extents() : QRect()).isEmpty());
    }

    // The screen's title and one key text, read through the accessibility bus, then its picture.
    void expectScreen(const QString& title, const QString& keyText, const QString& name) {
        QVERIFY2(m_accessible->findText(title, screenTimeout),
                 qPrintable(QStringLiteral("no screen titled ") + title));
        QVERIFY2(m_accessible->findText(keyText, screenTimeout),
                 qPrintable(QStringLiteral("no text ") + keyText));
        snapshot(name);
    }

    void press(const QString& name) {
        const std::optional<AccessibleElement> button = m_accessible->find(buttons, name, screenTimeout);
        QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
        QVERIFY2(button->press(),
                 qPrintable(QStringLiteral("the button ") + name + QStringLiteral(" did not press")));
    }

    void pressWhenEnabled(const QString& name) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const std::optional<AccessibleElement> button = m_accessible->find(buttons, name, screenTimeout);
            QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
            if (button->has(QStringLiteral("enabled")) && button->has(QStringLiteral("sensitive"))) {
                QVERIFY(button->press());
                return;
            }
            QVERIFY2(waited.elapsed() < 45000,
                     qPrintable(QStringLiteral("the button ") + name + QStringLiteral(" stayed disabled")));
            QTest::qWait(200);
        }
    }

    // Types into the field as a person would: focus it, then type keys.
    void typeInto(const QString& name, const QString& text) {
        const std::optional<AccessibleElement> field = m_accessible->find(fields, name, screenTimeout);
        QVERIFY2(field, qPrintable(QStringLiteral("no field ") + name));
        QVERIFY(m_accessible->activate());
        QVERIFY(field->focus());
        QTRY_VERIFY_WITH_TIMEOUT(field->has(QStringLiteral("focused")), 5000);
        QVERIFY(AccessibleApp::type(text));
        if (field->role() == QStringLiteral("password text")) {
            // A password field keeps its text from assistive technology: what the screen does
            // next (the account created) shows that it arrived.
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), text, 5000);
    }

    SimProcess m_sim;
    QString m_appProgram;
    QProcess m_app;
    std::unique_ptr<AccessibleApp> m_accessible;
    bool m_stopped = false;
};

VELTRUNE_WALK_MAIN(AppWalkTest)
#include "AppWalkTest.moc"
