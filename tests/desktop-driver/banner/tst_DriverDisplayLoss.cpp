// veltrune-desktop-driver losing its X display while a banner waits for the person: the open
// gate gets its automatic decision, and the driver ends as on a signal, its files removed
// and status 0. The test runs an X server of its own so that it can end it.
#include "../program/DriverClient.h"
#include "../program/DriverRun.h"
#include "ScreenRobot.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Path of the driver under test, taken from VELTRUNE_DESKTOP_DRIVER; initTestCase fails when it
// names no executable file.
QString driverProgram() { return qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER"); }

QJsonObject replyObject(const QByteArray& reply) { return QJsonDocument::fromJson(reply).object(); }

// One request per line: compact JSON followed by a newline, as written to the driver's socket.
QByteArray line(const QJsonObject& request) { return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n'; }

} // namespace

class DriverDisplayLossTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // The test's own Xvfb server. It is started in initTestCase and killed mid-test to take the
    // display away; cleanupTestCase kills it only if it still runs.
    QProcess m_server;
    QString m_display;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(driverProgram()).isExecutable());
        QVERIFY(m_root.isValid());
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) {
            QSKIP("Xvfb is not installed");
        }
        // A display number of its own, free of other runs.
        for (int number = 300 + ::getpid() % 500; m_display.isEmpty(); ++number) {
            // A number counts as free when neither its socket nor its lock file exists. The search
            // starts at 300 plus the pid mod 500 and steps up until one is free; for example, pid
            // 1234 starts at 534.
            if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
                !QFile::exists(QString("/tmp/.X%1-lock").arg(number))) {
                m_display = QString(":%1").arg(number);
            }
        }
        // With -nolisten tcp only the local socket is served, and its appearance below marks the
        // server as ready.
        m_server.start(xvfb, {m_display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QVERIFY(m_server.waitForStarted());
        const QString socket = "/tmp/.X11-unix/X" + m_display.mid(1);
        // Waits up to 20 s for the socket, since waitForStarted only confirms that the process
        // launched.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
    }

    void cleanupTestCase() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    void lostDisplayAnswersTheGateAndEndsCleanly() {
        const QString directory = m_root.path() + "/driver";
        // The driver is pointed at the private server, and the removed variables can no longer
        // steer it to another platform or display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("DISPLAY", m_display);
        DriverRun driver(driverProgram(), {"--dir", directory}, environment);
        QVERIFY2(driver.waitUntilServing(directory, 20s), qPrintable(driver.process().readAllStandardError()));

        DriverClient caller(driver.socketPath());
        QVERIFY(caller.write(line(driver.request(
            "gate", {{"args", QJsonObject{{"idleSeconds", 100000}, {"autoDecision", "reject"}, {"message", "Ship it?"}}}}))));
        {
            // The banner is up before the display goes.
            qputenv("DISPLAY", m_display.toUtf8());
            // ScreenRobot opens the display named by this process's DISPLAY, hence the qputenv
            // above. The robot lives only in this block, so its connection is closed before the
            // server is killed.
            ScreenRobot robot;
            QVERIFY(robot.isConnected());
            QTRY_VERIFY_WITH_TIMEOUT(robot.windowFrame("Veltrune").has_value(), 20000);
        }

        // Killing the server is the display loss under test: the pending gate must get its reject
        // auto-decision, and the driver must exit with status 0 after removing driver.json and
        // driver.sock.
        m_server.kill();
        QVERIFY(m_server.waitForFinished());

        const QJsonObject reply = replyObject(caller.readAll(20s));
        QCOMPARE(reply.value("ok").toBool(), true);
        QCOMPARE(reply.value("result").toObject().value("decision").toString(), "auto-rejected");
        QVERIFY(driver.waitForExit(20s));
        QCOMPARE(driver.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(driver.process().exitCode(), 0);
        QVERIFY(!QFile::exists(directory + "/driver.json"));
        QVERIFY(!QFile::exists(directory + "/driver.sock"));
    }
};

QTEST_GUILESS_MAIN(DriverDisplayLossTest)
#include "tst_DriverDisplayLoss.moc"
