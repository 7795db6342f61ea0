#include "tests/app/AccessibleApp.h"
#include "tests/app/SimProcess.h"
#include "tests/app/Snapshot.h"
#include "tests/app/WalkMain.h"
#include "tests/app/WalkedApp.h"

#include <QDir>
#include <QProcess>
#include <QWindow>

#include <X11/Xlib.h>

using namespace veltrune::test;

namespace {

using walk::buttons;
using walk::fields;
using walk::screenTimeout;

using walk::userEmail;
using walk::userName;
using walk::userPassword;

// Gives the keyboard to a window of its own, as switching to the mail program does: the app is
// no longer the active one.
bool focusElsewhere(QWindow& elsewhere) {
    elsewhere.setGeometry(900, 800, 120, 80);
    elsewhere.show();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XSetInputFocus(display, static_cast<Window>(elsewhere.winId()), RevertToParent, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace

// Confirming the e-mail by its link while the window becomes active: the second launch that
// carries the link activates the window, and the confirmation screen checks again on
// activation. The two must make one sign-in, and "Connect this Mac" must end connected.
// Runs the app's test build on a desktop of its own against the scripted hosted service,
// driven through the accessibility bus as the walk does.
class ConfirmByLinkWalkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(AccessibleApp::initialise());
        m_appProgram = qEnvironmentVariable("VELTRUNE_APP");
        QVERIFY2(QFileInfo(m_appProgram).isExecutable(), "VELTRUNE_APP does not name the app");
        m_snapshots = qEnvironmentVariable("VELTRUNE_SNAPSHOTS", QStringLiteral("snapshots/app-confirm-by-link"));
        QDir(m_snapshots).removeRecursively();
        QDir().mkpath(m_snapshots);
        QString failure;
        QVERIFY2(m_sim.start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"),
                             QDir(m_snapshots).filePath(QStringLiteral("requests.jsonl")), &failure),
                 qPrintable(failure));
    }
    void cleanupTestCase() { stopApp(); }
    void cleanup() {
        // An app that has gone was reported with how it ended: its screen shows nothing.
        if (QTest::currentTestFailed() && m_accessible && !AppWatch::of(m_app).checkLost(m_accessible.get())) {
            qWarning("What the screen showed:\n%s", qPrintable(m_accessible->dump()));
            snapshot(QStringLiteral("failed"));
        }
    }

    void linkWhileTheWindowIsActivatedConnectsThisMac() {
        WALK(startApp());
        QVERIFY2(m_accessible->root(screenTimeout), "the app did not appear on the accessibility bus");
        QVERIFY(m_accessible->findText(QStringLiteral("Run your coding agents from anywhere."), screenTimeout));
        WALK(press(QStringLiteral("Get started")));
        QVERIFY(m_accessible->findText(QStringLiteral("Create your account"), screenTimeout));
        WALK(typeInto(QStringLiteral("Name"), userName));
        WALK(typeInto(QStringLiteral("Email"), userEmail));
        WALK(typeInto(QStringLiteral("Password"), userPassword));
        WALK(press(QStringLiteral("Create account")));
        QVERIFY2(m_accessible->findText(QStringLiteral("Check your email"), screenTimeout),
                 "the confirmation screen did not show");

        const SimProcess::Reply mailbox = m_sim.call("GET", QStringLiteral("/_sim/mailbox"));
        QVERIFY(mailbox.body.is_array() && !mailbox.body.empty());
        const QString link = QString::fromStdString(mailbox.body.back()["link"].get<std::string>());
        QVERIFY(link.startsWith(QStringLiteral("veltrune:")));

        // The user is in the mail program, and clicks the link: the second launch hands it over
        // and the window comes to the front, so the app becomes active as the link arrives.
        QWindow mailProgram;
        QVERIFY(focusElsewhere(mailProgram));
        QTRY_VERIFY_WITH_TIMEOUT(mailProgram.isActive(), 5000);
        QTest::qWait(500);
        QProcess second;
        second.setProcessEnvironment(walk::appEnvironment(m_sim));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(m_appProgram, {link});
        QVERIFY(second.waitForStarted(10000));
        QVERIFY2(second.waitForFinished(15000), "the second launch did not end: it should hand the link over");
        QCOMPARE(second.exitCode(), 0);
        // The desktop has no window manager to bring the raised window to the keyboard: do it.
        QVERIFY(m_accessible->activate());

        QVERIFY2(m_accessible->findText(QStringLiteral("This Mac is connected as"), screenTimeout),
                 "This Mac did not connect");
        WALK(snapshot(QStringLiteral("this-mac-connected")));

        // One sign-in for the one confirmation, and this computer listed once.
        const SimProcess::Reply requests = m_sim.call("GET", QStringLiteral("/_sim/requests"));
        int signIns = 0;
        int enrollments = 0;
        for (const nlohmann::json& request : requests.body) {
            const std::string path = request.value("path", std::string());
            if (path == "/v1/account/login" && request.value("status", 0) == 200) {
                ++signIns;
            }
            if (path == "/_sim/agent/enroll") {
                ++enrollments;
            }
        }
        QCOMPARE(signIns, 1);
        QCOMPARE(enrollments, 1);
        const SimProcess::Reply state = m_sim.call("GET", QStringLiteral("/_sim/state"));
        QCOMPARE(state.body["machines"].size(), std::size_t(1));
    }

private:
    void startApp() { walk::startApp(m_app, m_appProgram, m_sim, m_accessible); }

    void stopApp() { walk::stopApp(m_app, m_accessible); }

    void snapshot(const QString& name) { walk::snapshot(m_accessible.get(), name); }

    void press(const QString& name) { walk::press(*m_accessible, name); }

    // Types into the field as a person would: focus it, then type keys.
    void typeInto(const QString& name, const QString& text) {
        const std::optional<AccessibleElement> field = m_accessible->find(fields, name, screenTimeout);
        QVERIFY2(field, qPrintable(QStringLiteral("no field ") + name));
        QVERIFY(m_accessible->activate());
        QVERIFY(field->focus());
        QTRY_VERIFY_WITH_TIMEOUT(field->has(QStringLiteral("focused")), 5000);
        QVERIFY(AccessibleApp::type(text));
        if (field->role() == QStringLiteral("password text")) {
            // A password field keeps its text from assistive technology.
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), text, 5000);
    }

    SimProcess m_sim;
    QString m_appProgram;
    QString m_snapshots;
    QProcess m_app;
    std::unique_ptr<AccessibleApp> m_accessible;
};

VELTRUNE_WALK_MAIN(ConfirmByLinkWalkTest)
#include "ConfirmByLinkWalkTest.moc"
