/*
 * Starts a small fixture program, whose path comes from the VELTRUNE_WALK_FIXTURE environment
 * variable, and drives it through AccessibleApp to check finding, focusing, typing, pressing,
 * shortcut keys and the screenshot. One fixture, started in initTestCase, is shared by the first
 * four tests, which Qt Test runs in declaration order; typesPressesAndReads leaves "Ada" typed and
 * the greeting shown for those after it. The last three tests start their own fixture under an
 * AppWatch and check how a crash, a restart and an expected end are reported.
 */
#include "tests/app/AccessibleApp.h"
#include "tests/app/AppWatch.h"
#include "tests/app/Snapshot.h"
#include "tests/app/WalkMain.h"

#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

using namespace veltrune::test;

// The walk's own tools against a small known window: finding by role and name, typing,
// pressing, reading, shortcut keys and the screenshot.
class AccessibleAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(AccessibleApp::initialise());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Forces the X11 platform plugin, and makes Qt expose its accessibility tree on the bus
        // even with no screen reader running.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_fixture.setProcessEnvironment(environment);
        m_fixture.setProcessChannelMode(QProcess::ForwardedChannels);
        m_fixture.start(qEnvironmentVariable("VELTRUNE_WALK_FIXTURE"), {});
        QVERIFY(m_fixture.waitForStarted());
        // No running function is given, so this AccessibleApp always takes the shared fixture to
        // be running.
        m_app = std::make_unique<AccessibleApp>(m_fixture.processId());
        // A 20 s wait, longer than the default 10 s, for a fixture still starting up.
        QVERIFY2(m_app->root(20000), "the fixture did not appear on the accessibility bus");
    }
    void cleanupTestCase() {
        m_fixture.terminate();
        m_fixture.waitForFinished(5000);
    }

    void findsByRoleAndName() {
        QVERIFY(m_app->find({QStringLiteral("push button")}, QStringLiteral("Greet")));
        QVERIFY(m_app->find({QStringLiteral("text"), QStringLiteral("entry")}, QStringLiteral("Name")));
        // The right name with the wrong role is not a match.
        QVERIFY(!m_app->find({QStringLiteral("push button")}, QStringLiteral("Name"), 0));
        // On failure, the whole showing tree is printed so the actual window name can be seen.
        QVERIFY2(m_app->windowTitle() == QStringLiteral("Walk fixture"), qPrintable(m_app->dump()));
        QVERIFY(m_app->findText(QStringLiteral("Say hello")));
    }

    void typesPressesAndReads() {
        const auto field =
            m_app->find({QStringLiteral("text"), QStringLiteral("entry")}, QStringLiteral("Name"));
        QVERIFY(field);
        // The window is activated first; giving focus to the field is only expected to take once
        // its window is active.
        QVERIFY(m_app->activate());
        QVERIFY(field->focus());
        // Focus and text changes arrive asynchronously over the bus, so both are polled for up to
        // 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(field->has(QStringLiteral("focused")), 5000);
        QVERIFY(AccessibleApp::type(QStringLiteral("Ada")));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Ada"), 5000);
        QVERIFY(m_app->find({QStringLiteral("push button")}, QStringLiteral("Greet"))->press());
        QVERIFY(m_app->findText(QStringLiteral("Hello, Ada")));
    }

    void pressesShortcuts() {
        // Control+2 goes to whatever has the keyboard focus, which is still the fixture's window
        // from the previous test.
        QVERIFY(AccessibleApp::key(QStringLiteral("2"), true));
        QVERIFY2(m_app->findText(QStringLiteral("Second")),
                 qPrintable(m_app->visibleTexts().join(QLatin1Char('|'))));
    }

    void savesTheScreen() {
        const QString file = saveSnapshot(QStringLiteral("walk-fixture"));
        QVERIFY(!file.isEmpty());
        const QImage image(file);
        // The test requires the saved screenshot to be exactly 1280×1024.
        QCOMPARE(image.size(), QSize(1280, 1024));
    }

    // An app that crashes under a walk fails the step that meets it with the signal and every
    // thread's backtrace, and the walk's waits end at once rather than at their timeouts.
    void aCrashedAppIsReportedWithItsSignalAndBacktrace() {
        QProcess crashing;
        crashing.setProcessEnvironment(m_fixture.processEnvironment());
        crashing.setProcessChannelMode(QProcess::ForwardedChannels);
        // The watch is taken for this process object and prepared before start, so it sees the
        // process from its beginning.
        AppWatch& watch = AppWatch::of(crashing);
        watch.prepare();
        crashing.start(qEnvironmentVariable("VELTRUNE_WALK_FIXTURE"), {});
        QVERIFY(crashing.waitForStarted());
        // The running check reads the QProcess state, so the waits in AccessibleApp stop as soon
        // as the process has ended.
        AccessibleApp accessible(crashing.processId(),
                                 [&crashing] { return crashing.state() != QProcess::NotRunning; });
        QVERIFY2(accessible.root(20000), "the fixture did not appear on the accessibility bus");
        QVERIFY(accessible.running());
        // An empty lost() report means the watch has recorded no unexpected end.
        QVERIFY(watch.lost().isEmpty());

        QCOMPARE(::kill(pid_t(crashing.processId()), SIGSEGV), 0);
        // The watch fails the step as the app ends; here that failure is the one expected.
        QEXPECT_FAIL("", "the fixture was made to crash", Continue);
        QVERIFY(crashing.waitForFinished(20000));
        QVERIFY(!accessible.running());
        const QString report = watch.lost();
        QVERIFY2(report.contains(QLatin1String("ended by signal 11 (Segmentation fault)")), qPrintable(report));
        // The backtrace part of the report is only checked where gdb is installed.
        if (!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) {
            // Its main thread, blocked in the event loop when the signal came.
            QVERIFY2(report.contains(QLatin1String("Thread 1")) && report.contains(QLatin1String("#0 ")) &&
                         report.contains(QLatin1String("main")),
                     qPrintable(report));
        }

        QElapsedTimer waited;
        waited.start();
        // The 20 s timeout is deliberately long: because running() is false, the search must give
        // up at once instead.
        QVERIFY(!accessible.find({QStringLiteral("push button")}, QStringLiteral("Greet"), 20000));
        QVERIFY(!accessible.activate());
        // Both the find and the activate, whose own wait is up to 10 s, together must finish well
        // within a single timeout.
        QVERIFY2(waited.elapsed() < 10000, "a wait on an app that has ended ran on to its timeout");
        QVERIFY(watch.checkLost(&accessible));
    }

    // An app started again in the same process object is seen running, and its end as before.
    void anAppStartedAgainIsSeenRunning() {
        QProcess app;
        app.setProcessEnvironment(m_fixture.processEnvironment());
        AppWatch& watch = AppWatch::of(app);
        // The same QProcess and watch are reused for two starts; each start needs its own
        // prepare() and expectEnd().
        for (int start = 0; start < 2; ++start) {
            watch.prepare();
            app.start(qEnvironmentVariable("VELTRUNE_WALK_FIXTURE"), {});
            QVERIFY(app.waitForStarted());
            AccessibleApp accessible(app.processId(), [&app] { return app.state() != QProcess::NotRunning; });
            QVERIFY2(accessible.root(20000), "the fixture did not appear on the accessibility bus");
            QVERIFY2(accessible.running(), qPrintable(QStringLiteral("start %1 not seen running").arg(start)));
            // The coming terminate is announced to the watch, so it must not count as a lost app.
            watch.expectEnd();
            app.terminate();
            QVERIFY(app.waitForFinished(20000));
            // Checks that the state-based running test follows the second start and end, not only
            // the first.
            QVERIFY(!accessible.running());
        }
        QVERIFY(watch.lost().isEmpty());
    }

    // An end the walk asks for is no failure.
    void anAppTheWalkEndsIsNoFailure() {
        QProcess ended;
        ended.setProcessEnvironment(m_fixture.processEnvironment());
        AppWatch& watch = AppWatch::of(ended);
        watch.prepare();
        ended.start(qEnvironmentVariable("VELTRUNE_WALK_FIXTURE"), {});
        QVERIFY(ended.waitForStarted());
        // The kill is announced first, so the watch must leave its report empty.
        watch.expectEnd();
        ended.kill();
        QVERIFY(ended.waitForFinished(20000));
        QVERIFY(watch.lost().isEmpty());
    }

private:
    QProcess m_fixture;
    // Created only once the fixture has started, because it needs the fixture's process id.
    std::unique_ptr<AccessibleApp> m_app;
};

VELTRUNE_WALK_MAIN(AccessibleAppTest)
#include "AccessibleAppTest.moc"
