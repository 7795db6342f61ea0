#include "tests/app/AccessibleApp.h"
#include "tests/app/ActionCheck.h"
#include "tests/app/AppearancePortal.h"
#include "tests/app/SimProcess.h"
#include "tests/app/Snapshot.h"
#include "tests/app/SpokenEvents.h"
#include "tests/app/WalkMain.h"
#include "tests/app/WalkedApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <utility>

using namespace veltrune::test;

class AppActionWalkTest;

namespace {

using walk::buttons;
using walk::fields;
using walk::screenTimeout;

using walk::userEmail;
using walk::userName;
using walk::userPassword;
const QString rightCode = QStringLiteral("246810");
const QString wrongCode = QStringLiteral("135790");

// How long an action may take to settle its focus and speech: the service answers at once, so
// this is only the app's own work, on a machine whose every core may be busy. The checks end as
// soon as all holds.
constexpr int actionTimeout = 15000;
// How long a row waits for the control it acts on to show.
constexpr int controlTimeout = 20000;

const QStringList anyRole;
const QStringList headings = {QStringLiteral("heading"), QStringLiteral("label")};
const QStringList switches = {QStringLiteral("check box"), QStringLiteral("toggle button"), QStringLiteral("switch")};
const QStringList radios = {QStringLiteral("radio button"), QStringLiteral("page tab"), QStringLiteral("toggle button"),
                            QStringLiteral("push button")};
const QStringList menuItems = {QStringLiteral("menu item")};
const QStringList sections = {QStringLiteral("list item"), QStringLiteral("list")};

QStringList plus(QStringList first, const QStringList& second) {
    first.append(second);
    return first;
}

using Step = std::function<void(AppActionWalkTest&)>;

// One action a keyboard-only person takes, and where it should leave them.
struct ActionRow {
    QString tag;
    // Ctrl+<section> first (1 This Mac ... 5 Account); 0 stays where the last row left.
    int section = 0;
    // Sets the scene: the service's script, text in fields, a folder to choose...
    Step prepare = {};
    // The control the action is on: the walk gives it the focus, then presses `key`. With no
    // control, `key` goes to whatever has the focus.
    QStringList controlRoles = {};
    QString control = {};
    // "space", "Return", "Escape", "Tab", "ctrl+o", or "press" (the screen reader's own Press
    // action on the control, without moving the focus there first). Empty: `act` is the action.
    QString key = {};
    Step act = {};
    // A button pressed with Space or Return: where the walk presses buttons as voice control,
    // switch access and a screen reader's object navigation do (VELTRUNE_WALK_PRESSES=action),
    // through the button's own press action instead, the keyboard focus left where it was; the
    // same checks follow, as such a press does what the key press does.
    bool byAction = false;
    // Where the focus should land, and what must be heard ("!alert": an announcement).
    FocusTarget focus = {};
    QString spoken = {};
    // Checks and tidying after the three checks held.
    Step after = {};
    // A picture of the focus after the action, named "<picture>-light" or "-dark" after the
    // scheme the app runs in.
    const char* picture = nullptr;
};

} // namespace

// Every action a keyboard-only person can reach in the finished app, pressed one after the
// other in one run of Veltrune-testable against the scripted service, as a table of (screen,
// control, key, where the focus should be). After each action the walk asserts that the focus is
// on a visible, enabled control of the window in front; that it is not on a permission switch or
// a destructive button the action did not lead to; and that what appeared or changed was spoken
// (read from the accessibility bus's events, as a screen reader hears them). Rows run in order
// and build on each other (the account made in the first rows is the one the dashboard shows);
// a failed row is reported and the walk goes on. Pictures go to build/snapshots/app-actions/.
class AppActionWalkTest : public QObject {
    Q_OBJECT

public:
    static const std::vector<ActionRow>& rows();

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(AccessibleApp::initialise());
        m_appProgram = qEnvironmentVariable("VELTRUNE_APP");
        QVERIFY2(QFileInfo(m_appProgram).isExecutable(), "VELTRUNE_APP does not name the app");
        m_pressesThroughActions = qEnvironmentVariable("VELTRUNE_WALK_PRESSES") == QLatin1String("action");
        m_snapshots = qEnvironmentVariable("VELTRUNE_SNAPSHOTS", QStringLiteral("snapshots/app-actions"));
        QDir(m_snapshots).removeRecursively();
        QDir().mkpath(m_snapshots);
        QVERIFY(m_folders.isValid());
        QString failure;
        QVERIFY2(m_sim.start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"),
                             QDir(m_snapshots).filePath(QStringLiteral("requests.jsonl")), &failure),
                 qPrintable(failure));
        QVERIFY2(m_portal.claim(), "cannot take the appearance portal's name on the session bus");
    }
    void cleanupTestCase() {
        walk::stopApp(m_app, m_accessible);
        if (!m_failures.isEmpty()) {
            qWarning("Rows that failed:\n%s", qPrintable(m_failures.join(QLatin1Char('\n'))));
        }
    }
    void init() {
        if (!AppWatch::of(m_app).lost().isEmpty()) {
            QSKIP("the walk stopped: the app was lost in an earlier row");
        }
    }
    void cleanup() {
        // A failed row leaves the app as the action left it: the next rows go on from there,
        // unless the app is gone.
        if (QTest::currentTestFailed() && !appLost()) {
            if (m_accessible) {
                const QString tag = QString::fromLatin1(QTest::currentDataTag());
                saveSnapshot(QStringLiteral("failed-") + QString(tag).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")),
                             m_accessible->window() ? m_accessible->window()->extents() : QRect());
            }
        }
    }

    void actions_data() {
        QTest::addColumn<int>("index");
        const std::vector<ActionRow>& table = rows();
        for (int index = 0; index < int(table.size()); ++index) {
            QTest::addRow("%s", qPrintable(table[index].tag)) << index;
        }
    }
    void actions() {
        QFETCH(int, index);
        const ActionRow& row = rows()[index];
        if (row.section > 0) {
            WALK(showSection(row.section));
        }
        if (row.prepare) {
            WALK(row.prepare(*this));
            if (!m_skipReason.isEmpty()) {
                const QByteArray reason = std::exchange(m_skipReason, QString()).toUtf8();
                QSKIP(reason.constData());
            }
        }
        const bool throughAction = row.key == QLatin1String("press") || (row.byAction && m_pressesThroughActions);
        std::optional<AccessibleElement> control;
        if (!row.control.isEmpty()) {
            control = findControl(row.controlRoles, row.control, controlTimeout);
            if (!control && appLost()) {
                return;
            }
            QVERIFY2(control, qPrintable(QStringLiteral("no control ") + row.control + QStringLiteral(" on show:\n") +
                                         m_accessible->dump()));
            if (throughAction) {
                WALK(activate());
            } else {
                WALK(giveFocus(*control));
            }
        }
        m_spoken.clear();
        if (throughAction) {
            QVERIFY2(control && control->press(), "the control did not press");
        } else if (!row.key.isEmpty()) {
            QVERIFY(pressKey(row.key));
        } else if (row.act) {
            WALK(row.act(*this));
        } else {
            // A row with nothing to press only checks what is on show.
            if (row.after) {
                row.after(*this);
            }
            return;
        }
        const QString failure = checkAfterAction(*m_accessible, m_spoken, row.focus, row.spoken, actionTimeout);
        if (!failure.isEmpty() && appLost()) {
            return;
        }
        if (row.picture != nullptr) {
            pictures(QString::fromLatin1(row.picture));
        }
        if (!failure.isEmpty()) {
            m_failures << row.tag + QStringLiteral(": ") + failure;
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (row.after) {
            row.after(*this);
        }
    }

public:
    // ---- what the rows use ------------------------------------------------------------------

    void startApp() {
        walk::startApp(m_app, m_appProgram, m_sim, m_accessible);
        m_spoken.follow(m_app.processId());
        QVERIFY2(m_accessible->root(screenTimeout), "the app did not appear on the accessibility bus");
    }

    SimProcess::Reply sim(const QByteArray& method, const QString& path, const nlohmann::json& body = nullptr) {
        return m_sim.call(method, path, body);
    }
    void script(const nlohmann::json& body) { QCOMPARE(sim("POST", QStringLiteral("/_sim/script"), body).status, 200); }

    // The confirmation link comes in through a second launch, as a click in the mail does.
    void secondLaunch(const QString& link) {
        QProcess second;
        second.setProcessEnvironment(walk::appEnvironment(m_sim));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(m_appProgram, {link});
        QVERIFY(second.waitForStarted(10000));
        QVERIFY2(second.waitForFinished(15000), "the second launch did not end: it should hand the link over");
        // The desktop has no window manager to bring the raised window to the keyboard: do it.
        WALK(activate());
    }
    QString mailedLink() {
        const SimProcess::Reply mailbox = sim("GET", QStringLiteral("/_sim/mailbox"));
        if (!mailbox.body.is_array() || mailbox.body.empty()) {
            return {};
        }
        return QString::fromStdString(mailbox.body.back()["link"].get<std::string>());
    }

    // The showing control that matches (the last one, when `last`), waiting up to `timeoutMs`;
    // one in the window in front first, where a person acts (a sheet's "Sign in" over a form's
    // own). The name may give alternatives, split by "|".
    std::optional<AccessibleElement> findControl(const QStringList& roles, const QString& name, int timeoutMs,
                                                 bool last = false) {
        const FocusTarget target{roles, name.split(QLatin1Char('|'))};
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            std::optional<AccessibleElement> found;
            for (const AccessibleElement& element : showingFrontFirst()) {
                if (target.matches(element)) {
                    found = element;
                    if (!last) {
                        break;
                    }
                }
            }
            if (found || waited.elapsed() >= timeoutMs || !m_accessible->running()) {
                return found;
            }
            QTest::qWait(100);
        }
    }

    // Every showing element, those of the window in front first.
    std::vector<AccessibleElement> showingFrontFirst() {
        std::vector<AccessibleElement> all = m_accessible->showing();
        const std::optional<AccessibleElement> front = m_accessible->window();
        if (!front) {
            return all;
        }
        // In tree order, as showing() lists them.
        std::vector<AccessibleElement> inFront;
        const std::function<void(const AccessibleElement&, int)> visit = [&](const AccessibleElement& element,
                                                                              int depth) {
            if (depth > 64 || !element.has(QStringLiteral("showing"))) {
                return;
            }
            inFront.push_back(element);
            for (const AccessibleElement& child : element.children()) {
                visit(child, depth + 1);
            }
        };
        visit(*front, 0);
        inFront.insert(inFront.end(), all.begin(), all.end());
        return inFront;
    }

    // Whether the app has ended or left the accessibility bus: the watch failed the row with how
    // (once), and the checks that follow have nothing to say.
    bool appLost() { return AppWatch::of(m_app).checkLost(m_accessible.get()); }

    // Brings the app's window to the keyboard.
    void activate() {
        if (!m_accessible->activate() && !appLost()) {
            QFAIL("the app's window did not take the keyboard");
        }
    }

    // Gives the control the keyboard focus the way a person would reach it, and waits until it
    // has it.
    void giveFocus(const AccessibleElement& control) {
        WALK(activate());
        QVERIFY(control.focus());
        QTRY_VERIFY2_WITH_TIMEOUT(control.has(QStringLiteral("focused")), qPrintable(QStringLiteral("the control ") + describeElement(control) + QStringLiteral(" did not take the focus")), 5000);
    }

    void focusOn(const QStringList& roles, const QString& name, bool last = false) {
        const std::optional<AccessibleElement> control = findControl(roles, name, controlTimeout, last);
        if (!control && appLost()) {
            return;
        }
        QVERIFY2(control, qPrintable(QStringLiteral("no control ") + name));
        giveFocus(*control);
    }

    // Types into the field as a person would: focus it, select what it holds, type.
    void typeInto(const QString& name, const QString& text) {
        WALK(focusOn(fields, name));
        QVERIFY(AccessibleApp::key(QStringLiteral("a"), true));
        QVERIFY(AccessibleApp::key(QStringLiteral("BackSpace")));
        QVERIFY(AccessibleApp::type(text));
    }

    static bool pressKey(const QString& key) {
        if (key.startsWith(QLatin1String("ctrl+"))) {
            return AccessibleApp::key(key.mid(5), true);
        }
        return AccessibleApp::key(key);
    }

    void showSection(int section) {
        WALK(activate());
        QVERIFY(AccessibleApp::key(QString::number(section), true));
        static const QStringList titles = {QString(), QStringLiteral("This Mac"), QStringLiteral("Folders"),
                                           QStringLiteral("Providers"), QStringLiteral("Devices"),
                                           QStringLiteral("Account")};
        // The section's row is the chosen one once its page shows.
        const std::optional<AccessibleElement> row =
            findControl(sections, titles.value(section) + QLatin1Char('*'), controlTimeout);
        if (!row && appLost()) {
            return;
        }
        QVERIFY2(row, "no dashboard sections");
        QTRY_VERIFY2_WITH_TIMEOUT(row->has(QStringLiteral("selected")),
                                  qPrintable(titles.value(section) + QStringLiteral(" is not the chosen section")), 5000);
    }

    // What has the focus now, as the screen reader last heard it.
    std::optional<AccessibleElement> focus() { return currentFocus(*m_accessible, m_spoken); }

    void waitFor(const QString& text, int timeoutMs = screenTimeout) {
        const bool found = m_accessible->findText(text, timeoutMs).has_value();
        if (!found && appLost()) {
            return;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("no text ") + text));
    }
    void waitGone(const QString& text) {
        QTRY_VERIFY2_WITH_TIMEOUT(!m_accessible->findText(text, 0), qPrintable(text + QStringLiteral(" stays")), 10000);
    }

    void waitEnabled(const QString& name) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const std::optional<AccessibleElement> button = m_accessible->find(buttons, name, screenTimeout);
            QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
            if (button->has(QStringLiteral("enabled")) && button->has(QStringLiteral("sensitive"))) {
                return;
            }
            QVERIFY2(waited.elapsed() < 45000, qPrintable(name + QStringLiteral(" stayed disabled")));
            QTest::qWait(200);
        }
    }

    // A folder to choose, made once.
    QString folder(const QString& name) {
        const QString path = m_folders.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // The folder chooser is open with the focus in it: the folder's path typed into its name
    // field.
    void chooseFolder(const QString& name) {
        const QString path = folder(name);
        std::optional<AccessibleElement> field;
        QTRY_VERIFY_WITH_TIMEOUT((field = focus()) && fields.contains(field->role()), 5000);
        QVERIFY2(field && fields.contains(field->role()),
                 qPrintable(QStringLiteral("the folder chooser has no field with the focus: ") + describeElement(field)));
        QVERIFY(AccessibleApp::key(QStringLiteral("a"), true));
        QVERIFY(AccessibleApp::type(path));
        QTRY_VERIFY_WITH_TIMEOUT(field->text().contains(name), 5000);
    }

    // The requests the service got that match method and path, and how many of them carried a
    // step-up receipt is not logged: the ones refused for the lack of one have status 403.
    int requestsTo(const char* method, const char* path, int status = 0) {
        int count = 0;
        for (const nlohmann::json& request : sim("GET", QStringLiteral("/_sim/requests")).body) {
            count += request.value("method", std::string()) == method && request.value("path", std::string()) == path &&
                             (status == 0 || request.value("status", 0) == status)
                         ? 1
                         : 0;
        }
        return count;
    }

    // The focus as it is now, in the scheme the app runs in.
    void pictures(const QString& name) {
        const QRect area = m_accessible->window() ? m_accessible->window()->extents() : QRect();
        QVERIFY(!saveSnapshot(name + (m_dark ? QStringLiteral("-dark") : QStringLiteral("-light")), area).isEmpty());
    }

    // The app quits and starts again with the desktop in dark or light (it reads the appearance
    // as it starts), resuming where it was.
    void restartIn(bool dark) {
        walk::stopApp(m_app, m_accessible);
        m_dark = dark;
        m_portal.setDark(dark);
        startApp();
        WALK(activate());
    }

    // The row cannot run here (a piece of the scene is missing): it is reported as skipped.
    void skipRow(const QString& reason) { m_skipReason = reason; }

    AccessibleApp& app() { return *m_accessible; }
    SpokenEvents& spoken() { return m_spoken; }

    int m_pairingsBefore = 0;

private:
    SimProcess m_sim;
    QString m_appProgram;
    QString m_snapshots;
    QProcess m_app;
    std::unique_ptr<AccessibleApp> m_accessible;
    SpokenEvents m_spoken;
    AppearancePortal m_portal;
    QTemporaryDir m_folders;
    QStringList m_failures;
    QString m_skipReason;
    bool m_dark = false;
    bool m_pressesThroughActions = false;
};

#include "AppActionWalkRows.h"

VELTRUNE_WALK_MAIN(AppActionWalkTest)
#include "AppActionWalkTest.moc"
