// One running app however many launches start together: the real app program, launched eight
// times at once on a desktop of its own (tests/app/with-app-desktop), each with a link of its
// own. Exactly one keeps running and every launch's link reaches it.
#include "tests/app/OfflineLaunch.h"
#include "tests/support/TestProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int launches = 8;

QString link(int launch) {
    return QStringLiteral("veltrune://race-%1").arg(launch);
}

} // namespace

class AppInstanceRaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        m_program = qEnvironmentVariable("VELTRUNE_APP");
        QVERIFY2(QFileInfo(m_program).isExecutable(), "VELTRUNE_APP does not name the app");
        QVERIFY(m_home.isValid());
    }

    void cleanup() {
        for (const auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_processes.clear();
    }

    void eightLaunchesAtOnceLeaveOneRunningAppThatGetsEveryLink() {
        const QProcessEnvironment environment = appEnvironment();
        for (int launch = 0; launch < launches; ++launch) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setProgram(m_program);
            process->setArguments({link(launch)});
            m_processes.push_back(std::move(process));
        }
        // Started back to back, before any of them has had the time to get far.
        for (const auto& process : m_processes) {
            process->start();
        }
        for (const auto& process : m_processes) {
            QVERIFY(process->waitForStarted(10000));
        }

        // Every launch but one hands its link over and ends with status 0.
        QElapsedTimer waited;
        waited.start();
        while (running() > 1 && waited.elapsed() < 60000) {
            QTest::qWait(50);
        }
        // A second launch that would stay has had its time to show itself.
        QTest::qWait(1500);
        QCOMPARE(running(), 1);
        QProcess* holder = nullptr;
        for (const auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                holder = process.get();
                continue;
            }
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
        }

        // The one that runs has every launch's link, its own included.
        QString log;
        const auto linksSeen = [&log, holder] {
            log += QString::fromUtf8(holder->readAllStandardError());
            std::set<QString> seen;
            static const QRegularExpression line(QStringLiteral("a link reached the app: (veltrune://race-\\d+)"));
            for (auto match = line.globalMatch(log); match.hasNext();) {
                seen.insert(match.next().captured(1));
            }
            return seen;
        };
        std::set<QString> expected;
        for (int launch = 0; launch < launches; ++launch) {
            expected.insert(link(launch));
        }
        QTRY_VERIFY_WITH_TIMEOUT(linksSeen() == expected, 20000);
        QCOMPARE(holder->state(), QProcess::Running);
        holder->terminate();
        QVERIFY(holder->waitForFinished(10000));
    }

private:
    int running() const {
        int count = 0;
        for (const auto& process : m_processes) {
            count += process->state() != QProcess::NotRunning ? 1 : 0;
        }
        return count;
    }

    QProcessEnvironment appEnvironment() const {
        return veltrune::test::offlineAppEnvironment(m_home.path());
    }

    QString m_program;
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

VELTRUNE_TEST_MAIN {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("no display: run under tests/app/with-app-desktop\n", stderr);
        return 77;
    }
    QCoreApplication app(argc, argv);
    AppInstanceRaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppInstanceRaceTest.moc"
