#include "tests/app/AccessibleApp.h"
#include "tests/app/Snapshot.h"
#include "tests/app/WalkMain.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>

using namespace veltrune::test;

// The walk's own tools against a small known window: finding by role and name, typing,
// pressing, reading, shortcut keys and the screenshot.
class AccessibleAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(AccessibleApp::initialise());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_fixture.setProcessEnvironment(environment);
        m_fixture.setProcessChannelMode(QProcess::ForwardedChannels);
        m_fixture.start(qEnvironmentVariable("VELTRUNE_WALK_FIXTURE"), {});
        QVERIFY(m_fixture.waitForStarted());
        m_app = std::make_unique<AccessibleApp>(m_fixture.processId());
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
        QVERIFY2(m_app->windowTitle() == QStringLiteral("Walk fixture"), qPrintable(m_app->dump()));
        QVERIFY(m_app->findText(QStringLiteral("Say hello")));
    }

    void typesPressesAndReads() {
        const auto field =
            m_app->find({QStringLiteral("text"), QStringLiteral("entry")}, QStringLiteral("Name"));
        QVERIFY(field);
        QVERIFY(m_app->activate());
        QVERIFY(field->focus());
        QTRY_VERIFY_WITH_TIMEOUT(field->has(QStringLiteral("focused")), 5000);
        QVERIFY(AccessibleApp::type(QStringLiteral("Ada")));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Ada"), 5000);
        QVERIFY(m_app->find({QStringLiteral("push button")}, QStringLiteral("Greet"))->press());
        QVERIFY(m_app->findText(QStringLiteral("Hello, Ada")));
    }

    void pressesShortcuts() {
        QVERIFY(AccessibleApp::key(QStringLiteral("2"), true));
        QVERIFY2(m_app->findText(QStringLiteral("Second")),
                 qPrintable(m_app->visibleTexts().join(QLatin1Char('|'))));
    }

    void savesTheScreen() {
        const QString file = saveSnapshot(QStringLiteral("walk-fixture"));
        QVERIFY(!file.isEmpty());
        const QImage image(file);
        QCOMPARE(image.size(), QSize(1280, 1024));
    }

private:
    QProcess m_fixture;
    std::unique_ptr<AccessibleApp> m_app;
};

VELTRUNE_WALK_MAIN(AccessibleAppTest)
#include "AccessibleAppTest.moc"
