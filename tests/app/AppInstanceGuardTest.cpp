// One running app when the private folder has been tampered with, is missing or goes, around a
// quit and without a display, and a launch that says when its link was not taken: the real app
// program on a desktop of its own (tests/app/with-app-desktop), each case in a runtime folder and
// a temporary folder of its own.
#include "tests/app/AccessibleApp.h"
#include "tests/app/AppWindowCloser.h"
#include "tests/app/OfflineLaunch.h"
#include "tests/app/SimProcess.h"
#include "tests/app/WalkMain.h"
#include "tests/support/PlantedFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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
        m_temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid() && m_temporary->isValid());
        QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_environment = {};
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
        if (m_runtime) {
            ::chown(QFile::encodeName(m_runtime->path()).constData(), ::geteuid(), ::getegid());
        }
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
    // The alert and stderr name the real path and fault and what fixes it.
    void anUnsafeFolderIsRefused_data() {
        QTest::addColumn<QString>("unsafe");
        QTest::addColumn<QString>("fact");
        QTest::addColumn<QString>("advice");
        QTest::addRow("a link") << QStringLiteral("a link") << QStringLiteral("is a symbolic link, not a folder.")
                                << QStringLiteral("Remove the link (rm ");
        QTest::addRow("of another user") << QStringLiteral("of another user")
                                         << QStringLiteral("belongs to another user (nobody).")
                                         << QStringLiteral("Only that user or an administrator can remove it.");
        QTest::addRow("the temporary one of another user")
            << QStringLiteral("fallback of another user")
            << QStringLiteral("belongs to another user (nobody). Veltrune keeps its folder there because "
                              "XDG_RUNTIME_DIR is not set.")
            << QStringLiteral("Only that user or an administrator can remove it.");
    }
    void anUnsafeFolderIsRefused() {
        QFETCH(QString, unsafe);
        QFETCH(QString, fact);
        QFETCH(QString, advice);
        QString named = privateFolder();
        const QByteArray folderName = QFile::encodeName(privateFolder());
        if (unsafe == QLatin1String("a link")) {
            const QString target = m_runtime->filePath(QStringLiteral("target"));
            QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
            QVERIFY(QFile::link(target, privateFolder()));
        } else {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            if (unsafe == QLatin1String("fallback of another user")) {
                named = fallbackFolder();
                m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
            }
            const QByteArray name = QFile::encodeName(named);
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        }
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        Launch& second = launch(QStringLiteral("veltrune://guard-second"));
        for (Launch* one : {&first, &second}) {
            QTRY_VERIFY2_WITH_TIMEOUT(one->readLog().contains(advice) || !one->running(), qPrintable(one->log),
                                      launchEndsMs);
            QVERIFY2(one->log.contains(named + QLatin1Char(' ') + fact), qPrintable(one->log));
            QVERIFY2(one->log.contains(advice), qPrintable(one->log));
            QVERIFY2(one->running(), qPrintable(one->log));
            QVERIFY2(!one->log.contains(QLatin1String("a link reached the app")), qPrintable(one->log));
            AccessibleApp accessible(one->process->processId());
            const std::optional<AccessibleElement> ok =
                accessible.find({QStringLiteral("push button")}, QStringLiteral("OK"), launchEndsMs);
            QVERIFY2(ok, qPrintable(accessible.dump()));
            QVERIFY2(accessible.findText(named, 1000), qPrintable(accessible.visibleTexts().join(u'\n')));
            QVERIFY(ok->press());
            QVERIFY(one->process->waitForFinished(launchEndsMs));
            QCOMPARE(one->process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(one->process->exitCode(), 1);
        }
    }

    // Where the app started before it had a private folder of its own, it starts, shows its
    // window and runs once: a second launch hands its link over.
    void theAppRunsOnceWithoutAPrivateRuntimeFolder_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addRow("XDG_RUNTIME_DIR unset") << QStringLiteral("unset");
        QTest::addRow("XDG_RUNTIME_DIR another user's") << QStringLiteral("another user's");
        QTest::addRow("XDG_RUNTIME_DIR at mode 0755") << QStringLiteral("0755");
        QTest::addRow("the private folder at mode 0755") << QStringLiteral("folder 0755");
        // Made by the first launch, as the app's start-up would make it: both launches use it.
        QTest::addRow("XDG_RUNTIME_DIR missing") << QStringLiteral("missing");
    }
    void theAppRunsOnceWithoutAPrivateRuntimeFolder() {
        QFETCH(QString, runtime);
        const QByteArray runtimeName = QFile::encodeName(m_runtime->path());
        if (runtime == QLatin1String("unset")) {
            m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        } else if (runtime == QLatin1String("another user's")) {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            QCOMPARE(::chown(runtimeName.constData(), 65534, 65534), 0);
        } else if (runtime == QLatin1String("0755")) {
            QCOMPARE(::chmod(runtimeName.constData(), 0755), 0);
        } else if (runtime == QLatin1String("missing")) {
            m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), missingRuntime());
        } else {
            const QByteArray folderName = QFile::encodeName(privateFolder());
            QCOMPARE(::mkdir(folderName.constData(), 0700), 0);
            QCOMPARE(::chmod(folderName.constData(), 0755), 0);
        }
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        AccessibleApp accessible(first.process->processId());
        QTRY_COMPARE_WITH_TIMEOUT(accessible.windowTitle(), QStringLiteral("Veltrune"), launchEndsMs);
        Launch& second = launch(QStringLiteral("veltrune://guard-second"));
        QVERIFY2(second.process->waitForFinished(launchEndsMs), qPrintable(second.readLog()));
        QVERIFY2(second.process->exitCode() == 0, qPrintable(second.readLog()));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-second")));
        QVERIFY(first.running());
        QString expected = fallbackFolder() + QStringLiteral("/veltrune");
        if (runtime == QLatin1String("folder 0755")) {
            expected = privateFolder();
        } else if (runtime == QLatin1String("missing")) {
            expected = missingRuntime() + QStringLiteral("/veltrune");
        }
        QVERIFY(QFileInfo::exists(expected + QStringLiteral("/app.sock")));
    }

    // A launch with a confirmation link while the app quits: whichever app took the link acts
    // on it, which the scripted service sees; once the app has quit, the launch runs the app
    // itself rather than wait and give up ("does not answer"). Either the launch starts a little
    // before the window is closed; or it connects while the app is stopped, with the close
    // queued before or after it, so that the app goes on into its quit with the launch's message
    // waiting; or the window is closed the moment the app has answered the launch.
    void aLaunchWhileTheAppQuitsNeverLosesItsLink_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("beforeCloseMs");
        QTest::addRow("while the app is stopped, the close queued") << QStringLiteral("stopped, close first") << 0;
        QTest::addRow("while the app is stopped, the close queued after") << QStringLiteral("stopped, close after")
                                                                          << 0;
        QTest::addRow("closed as the app answers") << QStringLiteral("answered") << 0;
        QTest::addRow("launched 60 ms before the close") << QStringLiteral("before") << 60;
        QTest::addRow("launched 30 ms before the close") << QStringLiteral("before") << 30;
        QTest::addRow("launched with the close") << QStringLiteral("before") << 0;
    }
    void aLaunchWhileTheAppQuitsNeverLosesItsLink() {
        QFETCH(QString, when);
        QFETCH(int, beforeCloseMs);
        QVERIFY(startService());
        const int confirmationsBefore = confirmationsAtTheService();
        Launch& first = launch(QStringLiteral("veltrune://quit-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://quit-first")));
        const QString link = QStringLiteral("veltrune://verify-email?token=quitlater0123456789abcdefghijklmnop");
        const pid_t app = pid_t(first.process->processId());
        Launch* later = nullptr;
        if (when.startsWith(QLatin1String("stopped"))) {
            QCOMPARE(::kill(app, SIGSTOP), 0);
            if (when.endsWith(QLatin1String("close first"))) {
                QVERIFY(closeWindowsOf(app));
            }
            later = &launch(link);
            // Connected, sent, and waiting for the stopped app.
            QTest::qWait(1500);
            QVERIFY(later->running());
            if (when.endsWith(QLatin1String("close after"))) {
                QVERIFY(closeWindowsOf(app));
            }
            QCOMPARE(::kill(app, SIGCONT), 0);
        } else if (when == QLatin1String("answered")) {
            later = &launch(link);
            QVERIFY2(later->process->waitForFinished(launchEndsMs), qPrintable(later->readLog()));
            QVERIFY(closeWindowsOf(app));
        } else {
            later = &launch(link);
            QTest::qWait(beforeCloseMs);
            QVERIFY(closeWindowsOf(app));
        }
        QVERIFY2(first.process->waitForFinished(launchEndsMs), qPrintable(first.readLog()));
        // Whichever app has it, the service is asked to confirm, once.
        QTRY_COMPARE_WITH_TIMEOUT(confirmationsAtTheService(), confirmationsBefore + 1, launchEndsMs);
        const QString line = QStringLiteral("a link reached the app: veltrune://verify-email");
        if (later->running()) {
            // It runs the app itself, with its own link.
            QVERIFY2(later->readLog().contains(line), qPrintable(later->log));
            return;
        }
        QVERIFY2(later->process->exitCode() == 0, qPrintable(later->readLog()));
        QVERIFY2(first.readLog().contains(line), qPrintable(first.log + later->readLog()));
    }

    // The private folder removed under the running app: later launches still reach it.
    void theFolderRemovedUnderTheAppStillGivesOneApp() {
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        QVERIFY(QDir(privateFolder()).removeRecursively());
        // The app may be busy starting up when its folder goes; a launch that comes before it has
        // listened again finds no folder at all and rightly runs the app. Once it listens again,
        // every launch reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(privateFolder()).filePath(QStringLiteral("app.sock"))),
                                 launchEndsMs);
        for (const QString& link : {QStringLiteral("veltrune://after-1"), QStringLiteral("veltrune://after-2")}) {
            Launch& later = launch(link);
            QVERIFY2(later.process->waitForFinished(launchEndsMs), qPrintable(later.readLog()));
            QVERIFY2(later.process->exitCode() == 0, qPrintable(later.readLog()));
            QVERIFY(linkArrives(first, link));
        }
        QVERIFY(first.running());
    }

    // Two apps after all (the first was stopped while its folder went and another took its
    // place): the first one's quit leaves the other's socket alone, and launches reach it.
    void aQuitLeavesAnotherAppsSocketAlone() {
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        QCOMPARE(::kill(pid_t(first.process->processId()), SIGSTOP), 0);
        QVERIFY(QDir(privateFolder()).removeRecursively());
        Launch& second = launch(QStringLiteral("veltrune://guard-second"));
        QVERIFY(linkArrives(second, QStringLiteral("veltrune://guard-second")));
        QCOMPARE(::kill(pid_t(first.process->processId()), SIGCONT), 0);
        QTest::qWait(500);
        QVERIFY(closeWindowsOf(first.process->processId()));
        QVERIFY2(first.process->waitForFinished(launchEndsMs), qPrintable(first.readLog()));
        Launch& third = launch(QStringLiteral("veltrune://guard-third"));
        QVERIFY2(third.process->waitForFinished(launchEndsMs), qPrintable(third.readLog()));
        QVERIFY2(third.process->exitCode() == 0, qPrintable(third.readLog()));
        QVERIFY(linkArrives(second, QStringLiteral("veltrune://guard-third")));
    }

    // A launch from a shell without a display hands its link over; without a running app it
    // says in one line that it has no display, and ends with status 1.
    void aLaunchWithoutADisplay() {
        m_environment.insert(QStringLiteral("DISPLAY"), QString());
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
        Launch& alone = launch(QStringLiteral("veltrune://nowhere"));
        QVERIFY(alone.process->waitForFinished(launchEndsMs));
        QCOMPARE(alone.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(alone.process->exitCode(), 1);
        QCOMPARE(alone.readLog().trimmed(),
                 QStringLiteral("Veltrune can't open its window: there is no display (DISPLAY is not set)."));
        m_environment = {};
        Launch& first = launch(QStringLiteral("veltrune://guard-first"));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://guard-first")));
        m_environment.insert(QStringLiteral("DISPLAY"), QString());
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
        Launch& later = launch(QStringLiteral("veltrune://from-a-shell"));
        QVERIFY2(later.process->waitForFinished(launchEndsMs), qPrintable(later.readLog()));
        QCOMPARE(later.process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(later.process->exitCode() == 0, qPrintable(later.readLog()));
        QVERIFY(linkArrives(first, QStringLiteral("veltrune://from-a-shell")));
    }

    // A launch whose window system fails with a display named says what Qt said, its fatal
    // message too, along with the one line, and ends with status 1.
    void aLaunchWhoseWindowSystemFailsSaysWhy_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("said");
        QTest::addRow("a display that can't be reached")
            << QStringLiteral(":987") << QString()
            << QStringLiteral("Veltrune can't open its window: the display :987 can't be reached.")
            << QStringLiteral("no Qt platform plugin could be initialized");
        QTest::addRow("a platform that is not there")
            << qEnvironmentVariable("DISPLAY", QStringLiteral(":0")) << QStringLiteral("nowhere-platform")
            << QStringLiteral("Veltrune can't open its window: the display %1 can't be reached.")
                   .arg(qEnvironmentVariable("DISPLAY", QStringLiteral(":0")))
            << QStringLiteral("nowhere-platform");
    }
    void aLaunchWhoseWindowSystemFailsSaysWhy() {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, line);
        QFETCH(QString, said);
        m_environment.insert(QStringLiteral("DISPLAY"), display);
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        Launch& alone = launch(QStringLiteral("veltrune://nowhere"));
        QVERIFY(alone.process->waitForFinished(launchEndsMs));
        QCOMPARE(alone.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(alone.process->exitCode(), 1);
        const QStringList lines = alone.readLog().trimmed().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() > 1, qPrintable(alone.log));
        QCOMPARE(lines.last(), line);
        QVERIFY2(alone.log.contains(said), qPrintable(alone.log));
    }

    // An app from before the "busy" answer takes a launch's message and closes without "ok":
    // the launch counts its link as taken at once.
    void aPeerThatClosesWithoutOkHasTakenTheLink() {
        const QByteArray folderName = QFile::encodeName(privateFolder());
        QCOMPARE(::mkdir(folderName.constData(), 0700), 0);
        const int lock = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(lock >= 0);
        const auto unlock = qScopeGuard([lock] { ::close(lock); });
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        QLocalServer older;
        QVERIFY(older.listen(QDir(privateFolder()).filePath(QStringLiteral("app.sock"))));
        QByteArray got;
        connect(&older, &QLocalServer::newConnection, this, [&older, &got] {
            QLocalSocket* socket = older.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, &got] {
                got += socket->readAll();
                if (got.contains('\xff')) {
                    socket->disconnectFromServer();
                }
            });
        });
        QElapsedTimer clock;
        clock.start();
        Launch& later = launch(QStringLiteral("veltrune://to-an-older-app"));
        QTRY_VERIFY_WITH_TIMEOUT(!later.running(), launchEndsMs);
        QVERIFY2(later.process->exitCode() == 0, qPrintable(later.readLog()));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(got.startsWith("veltrune://to-an-older-app"));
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
    // A runtime folder not made yet.
    QString missingRuntime() const { return m_runtime->filePath(QStringLiteral("session")); }
    // "runtime-<user>" in this case's temporary folder.
    QString fallbackFolder() const {
        const passwd* entry = ::getpwuid(::geteuid());
        return m_temporary->filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(entry->pw_name));
    }

    // A launch in this case's runtime and temporary folders; `m_environment` comes on top (an
    // empty value unsets the variable).
    Launch& launch(const QString& link) {
        QProcessEnvironment environment = offlineAppEnvironment(m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        environment.insert(QStringLiteral("TMPDIR"), m_temporary->path());
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        for (const QString& name : m_environment.keys()) {
            if (m_environment.value(name).isEmpty()) {
                environment.remove(name);
            } else {
                environment.insert(name, m_environment.value(name));
            }
        }
        auto one = std::make_unique<Launch>();
        one->process->setProcessEnvironment(environment);
        one->process->start(m_program, {link});
        m_launches.push_back(std::move(one));
        return *m_launches.back();
    }

    // The scripted service, for the cases that need one: launches from now on use it.
    bool startService() {
        if (!m_service) {
            m_service = std::make_unique<SimProcess>();
            QString failure;
            if (!m_service->start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"), QString(), &failure)) {
                qWarning("%s", qPrintable(failure));
                m_service.reset();
                return false;
            }
        }
        m_environment.insert(QStringLiteral("VELTRUNE_TEST_API_ORIGIN"), m_service->origin().toString());
        return true;
    }
    // How many confirmation requests the service has had.
    int confirmationsAtTheService() const {
        const SimProcess::Reply reply = m_service->call("GET", QStringLiteral("/_sim/requests"));
        int count = 0;
        for (const auto& request : reply.body) {
            count += request.value("path", std::string()) == "/v1/account/verify-email" ? 1 : 0;
        }
        return count;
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
    std::unique_ptr<QTemporaryDir> m_temporary;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<Launch>> m_launches;
    std::unique_ptr<SimProcess> m_service;
};

VELTRUNE_WALK_MAIN(AppInstanceGuardTest)

#include "AppInstanceGuardTest.moc"
