// The test build of the driver typing into a small X client of the test's, on a display of the
// test's own, and ended while it types: on SIGTERM or SIGINT it gives the spare keycodes back
// and locks Caps Lock and the layout group again; killed, it leaves a record from which the
// next driver gives the keycodes back, but never one that holds something else by then.
#include "DriverClient.h"
#include "DriverRun.h"
#include "tests/support/keyboard/XFakeApp.h"
#include "tests/support/keyboard/XKeyboardProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString driverProgram() { return qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER_TESTABLE"); }

QStringList linesOf(const std::optional<std::string>& keymap) {
    return QString::fromStdString(keymap.value_or(std::string())).split('\n');
}

// The keycodes whose lines differ between two keymaps.
QList<int> changedKeycodes(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    const QStringList old = linesOf(before);
    const QStringList now = linesOf(after);
    QList<int> keycodes;
    for (qsizetype index = 0; index < std::min(old.size(), now.size()); ++index) {
        if (old[index] != now[index]) {
            keycodes.append(old[index].section(':', 0, 0).toInt());
        }
    }
    return keycodes;
}

QString cjk(int count) {
    QString text;
    for (int index = 0; index < count; ++index) {
        text += QChar(char16_t(0x4E00 + (index * 37) % 2000));
    }
    return text;
}

} // namespace

class DriverTypingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_directory;

    QString recordOf(qint64 pid) const { return m_directory + "/bound-keys-" + QString::number(pid) + ".json"; }

    // A driver that types for this process; its "submit" goes out on a thread of its own.
    std::unique_ptr<DriverRun> typingDriver() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELTRUNE_DRIVER_TEST_TYPE_FOR_PID", QString::number(::getpid()));
        auto driver = std::make_unique<DriverRun>(driverProgram(), QStringList{"--dir", m_directory}, environment);
        if (!driver->waitUntilServing(m_directory)) {
            return nullptr;
        }
        return driver;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_directory = m_root.path() + "/driver";
        QVERIFY(xKeyboardProbe::keymap());
    }

    void cleanup() {
        QVERIFY(xKeyboardProbe::setLayout({"-layout", "us", "-option", ""}));
        QVERIFY(xKeyboardProbe::setCapsLock(false));
        QVERIFY(xKeyboardProbe::lockGroup(0));
    }

    void theKeyboardIsGivenBackHoweverTheDriverEnds_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::addRow("SIGTERM") << SIGTERM << false;
        QTest::addRow("SIGINT") << SIGINT << false;
        QTest::addRow("killed: the next driver gives the keycodes back") << SIGKILL << false;
        QTest::addRow("killed: a keycode changed since keeps its change") << SIGKILL << true;
    }
    void theKeyboardIsGivenBackHoweverTheDriverEnds() {
        QFETCH(int, signal);
        QFETCH(bool, changedMeanwhile);
        QVERIFY(xKeyboardProbe::setLayout({"-layout", "us,ru", "-option", ""}));
        QVERIFY(xKeyboardProbe::setCapsLock(true));
        QVERIFY(xKeyboardProbe::lockGroup(1));
        const auto mapBefore = xKeyboardProbe::keymap();
        const auto app = XFakeApp::open();
        QVERIFY(app);
        const auto driver = typingDriver();
        QVERIFY(driver);
        std::atomic<bool> answered{false};
        QByteArray reply;
        std::thread submit([&, request = driver->request("submit", {{"args", QJsonObject{{"text", cjk(300)}}}}), path = driver->socketPath()] {
            reply = DriverClient::request(path, request);
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(app->length() > 0 || answered, 20000);
        QVERIFY2(!answered, reply.constData());
        // Typing is under way: keycodes bound and noted, the locks let go of.
        QVERIFY(xKeyboardProbe::keymap() != mapBefore);
        QCOMPARE(xKeyboardProbe::capsLock(), std::optional<bool>(false));
        QCOMPARE(xKeyboardProbe::lockedGroup(), std::optional<int>(0));
        struct stat status {};
        QVERIFY2(QFile::exists(recordOf(driver->pid())), qPrintable(QDir(m_directory).entryList(QDir::Files).join(' ')));
        QCOMPARE(::lstat(QFile::encodeName(recordOf(driver->pid())).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);

        driver->signal(signal);
        QVERIFY(driver->waitForExit());
        submit.join();
        if (signal != SIGKILL) {
            QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
            QCOMPARE(xKeyboardProbe::capsLock(), std::optional<bool>(true));
            QCOMPARE(xKeyboardProbe::lockedGroup(), std::optional<int>(1));
            QVERIFY(!QFile::exists(recordOf(driver->pid())));
            return;
        }

        const QList<int> bound = changedKeycodes(mapBefore, xKeyboardProbe::keymap());
        QVERIFY(!bound.isEmpty());
        if (changedMeanwhile) {
            QVERIFY(xKeyboardProbe::setKeysym(bound.front(), 0x1002603));  // the person's own change
        }
        const auto mapLeft = xKeyboardProbe::keymap();
        const auto next = typingDriver();
        QVERIFY(next);
        const auto mapAfter = xKeyboardProbe::keymap();
        QCOMPARE(changedKeycodes(mapBefore, mapAfter), changedMeanwhile ? QList<int>{bound.front()} : QList<int>{});
        if (changedMeanwhile) {
            QCOMPARE(linesOf(mapAfter).at(bound.front() - 8), linesOf(mapLeft).at(bound.front() - 8));
        }
        QVERIFY(!QFile::exists(recordOf(driver->pid())));
        next->signal(SIGTERM);
        QVERIFY(next->waitForExit());
    }
};

QTEST_GUILESS_MAIN(DriverTypingTest)
#include "tst_DriverTyping.moc"
