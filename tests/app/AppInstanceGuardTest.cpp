// One running app when the private folder has been tampered with, and a launch that says when its
// link was not taken: the real app program on a desktop of its own (tests/app/with-app-desktop),
// each case in a runtime folder of its own.
#include "tests/app/AccessibleApp.h"
#include "tests/app/OfflineLaunch.h"
#include "tests/app/WalkMain.h"
#include "tests/support/PlantedFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace veltrune::test;

namespace {

// How long a launch may take to hand its link over, or to give up on a running app that does not
// answer (10 s), with room for a slow machine.
constexpr int launchEndsMs = 20000;
const QString notAnswering = QStringLiteral("Veltrune is already running but does not answer.");

// One launch of the app and everything it has written to stderr so far.
struct Launch {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString log;

    const QString& readLog() {
        log += QString::fromUtf8(process->readAllStandardError());
        return log;
    }
    bool running() const { return process->state() != QProcess::NotRunning; }
};

} // namespace

class AppInstanceGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        m_program = qEnvironmentVariable("VELTRUNE_APP");
        QVERIFY2(QFileInfo(m_program).isExecutable(), "VELTRUNE_APP does not name the app");
        QVERIFY(m_home.isValid());
        QVERIFY(AccessibleApp::initialise());
    }

    void init() {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup() {
        for (const auto& launch : m_launches) {
            if (launch->running()) {
                ::kill(pid_t(launch->process->processId()), SIGCONT);
                launch->process->kill();
                launch->process->waitForFinished(5000);
            }
        }
        m_launches.clear();
    }

    // Whatever sits under the lock's old name in the private folder, the first launch runs and
    // the second hands its link to it.
    void aPlantedLockStillGivesOneApp_data() {
        addPlantedRows();
    }
    void aPlantedLockStillGivesOneApp() {
        QFETCH(QString, planted);
        const QString lock = QDir(privateFolder()).filePath(QStringLiteral("app.lock"));
        const QString elsewhere = m_runtime->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(privateFolder()));
        QVERIFY(QFile::setPermissions(privateFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (plantingNeedsRoot(planted)) {
            QSKIP("giving a file to another user needs root");
        }
        QVERIFY(plant(planted, lock, elsewhere));
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        Launch& second = launch(QStringLiteral("veltrune://guard-second"));
        QVERIFY2(second.process->waitForFinished(launchEndsMs), qPrintable(second.readLog()));
        QCOMPARE(second.process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.process->exitCode() == 0, qPrintable(second.readLog()));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-second")));
        QVERIFY(first.running());
    }

    // The lock's old file removed under the running app: the next launch still hands over.
    void removingTheLockGivesNoSecondApp() {
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        QFile::remove(QDir(privateFolder()).filePath(QStringLiteral("app.lock")));
        Launch& second = launch(QStringLiteral("veltrune://guard-second"));
        QVERIFY2(second.process->waitForFinished(launchEndsMs), qPrintable(second.readLog()));
        QVERIFY2(second.process->exitCode() == 0, qPrintable(second.readLog()));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-second")));
        QVERIFY(first.running());
    }

    // A private folder that is not safe: two launches each tell the person why, naming the
    // folder, on stderr and in an alert, and end with status 1 once it is closed. No app runs.
    void anUnsafeFolderIsRefused_data() {
        QTest::addColumn<QString>("unsafe");
        QTest::addRow("open to others") << QStringLiteral("open to others");
        QTest::addRow("a link") << QStringLiteral("a link");
        QTest::addRow("of another user") << QStringLiteral("of another user");
    }
    void anUnsafeFolderIsRefused() {
        QFETCH(QString, unsafe);
        const QByteArray folderName = QFile::encodeName(privateFolder());
        if (unsafe == QLatin1String("open to others")) {
            QCOMPARE(::mkdir(folderName.constData(), 0700), 0);
            QCOMPARE(::chmod(folderName.constData(), 0755), 0);
        } else if (unsafe == QLatin1String("a link")) {
            const QString target = m_runtime->filePath(QStringLiteral("target"));
            QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
            QVERIFY(QFile::link(target, privateFolder()));
        } else {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            QCOMPARE(::mkdir(folderName.constData(), 0700), 0);
            QCOMPARE(::chown(folderName.constData(), 65534, 65534), 0);
        }
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        Launch& second = launch(QStringLiteral("veltrune://guard-second"));
        for (Launch* one : {&first, &second}) {
            QTRY_VERIFY2_WITH_TIMEOUT(one->readLog().contains(privateFolder()) || !one->running(), qPrintable(one->log),
                                      launchEndsMs);
            QVERIFY2(one->running(), qPrintable(one->log));
            QVERIFY2(!one->log.contains(QLatin1String("a link reached the app")), qPrintable(one->log));
            AccessibleApp accessible(one->process->processId());
            const std::optional<AccessibleElement> ok =
                accessible.find({QStringLiteral("push button")}, QStringLiteral("OK"), launchEndsMs);
            QVERIFY2(ok, qPrintable(accessible.dump()));
            QVERIFY2(accessible.findText(privateFolder(), 1000), qPrintable(accessible.visibleTexts().join(u'\n')));
            QVERIFY(ok->press());
            QVERIFY(one->process->waitForFinished(launchEndsMs));
            QCOMPARE(one->process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(one->process->exitCode(), 1);
        }
    }

    // The running app is stopped: a launch says it does not answer and ends with status 1 within
    // its time, and its link reaches the app once the app goes on.
    void aLaunchBesideAStoppedAppSaysSo() {
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        QCOMPARE(::kill(pid_t(first.process->processId()), SIGSTOP), 0);
        QElapsedTimer clock;
        clock.start();
        Launch& second = launch(QStringLiteral("veltrune://guard-stopped"));
        const bool ended = second.process->waitForFinished(launchEndsMs);
        const qint64 took = clock.elapsed();
        QCOMPARE(::kill(pid_t(first.process->processId()), SIGCONT), 0);
        QVERIFY2(ended, qPrintable(second.readLog()));
        QCOMPARE(second.process->exitCode(), 1);
        QVERIFY2(second.readLog().contains(notAnswering), qPrintable(second.log));
        QVERIFY2(took >= 9000 && took < 15000, qPrintable(QString::number(took)));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-stopped")));
        QVERIFY(first.running());
    }

private:
    QString privateFolder() const { return m_runtime->filePath(QStringLiteral("veltrune")); }

    Launch& launch(const QString& link) {
        QProcessEnvironment environment = offlineAppEnvironment(m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        auto one = std::make_unique<Launch>();
        one->process->setProcessEnvironment(environment);
        one->process->start(m_program, {link});
        m_launches.push_back(std::move(one));
        return *m_launches.back();
    }

    static bool linkArrives(Launch& app, const QString& link) {
        const QString line = QStringLiteral("a link reached the app: ") + link;
        QElapsedTimer clock;
        clock.start();
        while (!app.readLog().contains(line)) {
            if (clock.elapsed() > launchEndsMs || !app.running()) {
                qWarning("%s", qPrintable(app.log));
                return false;
            }
            QTest::qWait(50);
        }
        return true;
    }

    QString m_program;
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::vector<std::unique_ptr<Launch>> m_launches;
};

VELTRUNE_WALK_MAIN(AppInstanceGuardTest)

#include "AppInstanceGuardTest.moc"
