// veltrune-desktop-driver on an X display (the test runs under xvfb-run): the idle time comes
// from the display, and "gate" shows the approval banner at the top right of the screen,
// where a real click on Approve decides.
#include "../program/DriverClient.h"
#include "../program/DriverRun.h"
#include "ScreenRobot.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

QString driverProgram() { return qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER"); }

QJsonObject replyObject(const QByteArray& reply) { return QJsonDocument::fromJson(reply).object(); }

QByteArray line(const QJsonObject& request) { return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n'; }

const QString bannerTitle = QStringLiteral("Veltrune");

} // namespace

class DriverBannerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_directory;
    std::unique_ptr<DriverRun> m_driver;
    std::unique_ptr<ScreenRobot> m_robot;

    void startDriver() {
        // The driver picks its own platform for the display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        m_driver = std::make_unique<DriverRun>(driverProgram(), QStringList{"--dir", m_directory}, environment);
        QVERIFY2(m_driver->waitUntilServing(m_directory, 20s), qPrintable(m_driver->process().readAllStandardError()));
    }

    double idleSeconds() {
        return replyObject(m_driver->send("ping")).value("result").toObject().value("idleSeconds").toDouble(-1);
    }

    // Where the banner stands once it has slid in: 380 wide, 12 from the top and right edges.
    QRect bannerFrameOnScreen() const {
        const std::optional<QRect> frame = m_robot->windowFrame(bannerTitle);
        if (!frame) {
            return {};
        }
        const QRect screen = m_robot->screen();
        return {screen.right() + 1 - 12 - 380, screen.top() + 12, 380, frame->height()};
    }

    bool waitForBanner() {
        QRect expected;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (expected.isEmpty() && std::chrono::steady_clock::now() < deadline) {
            expected = bannerFrameOnScreen();
            QThread::msleep(20);
        }
        return !expected.isEmpty() && m_robot->waitForWindowAt(bannerTitle, expected, 20s);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(driverProgram()).isExecutable());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run this test under xvfb-run");
        QVERIFY(m_root.isValid());
        m_robot = std::make_unique<ScreenRobot>();
        QVERIFY(m_robot->isConnected());
    }

    void init() {
        static int run = 0;
        m_directory = m_root.path() + "/d" + QString::number(++run);
        m_robot->moveTo({10, 10});
    }

    void cleanup() { m_driver.reset(); }

    void idleTimeComesFromTheDisplay() {
        startDriver();
        m_robot->moveTo({20, 20});
        QVERIFY(idleSeconds() < 5.0);
        // Nobody touches the display for a second.
        QTRY_VERIFY_WITH_TIMEOUT(idleSeconds() >= 1.0, 20000);
        const QJsonObject reply = replyObject(m_driver->send("gate", {{"args", QJsonObject{{"idleSeconds", 1.0}}}}));
        QCOMPARE(reply.value("result").toObject().value("decision").toString(), "idle");
        QVERIFY(!m_robot->windowFrame(bannerTitle));
    }

    void approveOnTheBannerApproves() {
        startDriver();
        DriverClient caller(m_driver->socketPath());
        QVERIFY(caller.write(line(m_driver->request(
            "gate", {{"args", QJsonObject{{"idleSeconds", 100000}, {"autoDecision", "reject"}, {"message", "Ship it?"}}}}))));
        QVERIFY2(waitForBanner(), "no banner at the top right of the screen");

        // Approve is the right-most button of the bottom row, inside the 16 and 14 point insets.
        const QRect banner = *m_robot->windowFrame(bannerTitle);
        m_robot->click({banner.right() - 16 - 20, banner.bottom() - 14 - 14});

        const QJsonObject reply = replyObject(caller.readAll(20s));
        QCOMPARE(reply.value("ok").toBool(), true);
        QCOMPARE(reply.value("result").toObject().value("decision").toString(), "approved");
        QVERIFY(m_robot->waitForNoWindow(bannerTitle, 20s));
    }

    void bannerWithoutAnswerClosesAtTheDeadline() {
        startDriver();
        DriverClient caller(m_driver->socketPath());
        // The shortest deadline a caller can ask for: 5 seconds.
        QVERIFY(caller.write(line(m_driver->request(
            "gate", {{"args", QJsonObject{{"idleSeconds", 100000}, {"autoDecision", "reject"}, {"deadlineMs", 0}}}}))));
        QVERIFY2(waitForBanner(), "no banner at the top right of the screen");
        const QJsonObject reply = replyObject(caller.readAll(30s));
        QCOMPARE(reply.value("result").toObject().value("decision").toString(), "auto-rejected");
        QVERIFY(m_robot->waitForNoWindow(bannerTitle, 20s));
        // The driver serves on.
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
    }
};

QTEST_GUILESS_MAIN(DriverBannerTest)
#include "tst_DriverBanner.moc"
