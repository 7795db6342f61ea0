/*
 * Tests how ProcessAgentControl reads and drives the agent's user services through a scripted
 * systemctl in a temporary home. jobState takes the running state from ActiveState in systemctl
 * show output, and job combines that with whether a unit file exists. Before restarting, restart
 * checks the state, and enables, reloads and starts a unit that is not loaded. Answers are
 * scripted per subcommand and every call is recorded, so steps can compare the order of calls as
 * plain text.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/AgentJob.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/TaskRunner.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::runTask;
using veltrune::test::ScriptedAgentHome;

namespace {

// systemctl show output for a unit that is loaded and running, one loaded and stopped, and one the
// manager does not know.
const QByteArray runningUnit = "ActiveState=active\nLoadState=loaded\n";
const QByteArray stoppedUnit = "ActiveState=inactive\nLoadState=loaded\n";
const QByteArray missingUnit = "ActiveState=inactive\nLoadState=not-found\n";

// Each call without its leading "--user", as "restart com.veltrune.sentinel.service".
QStringList steps(const QList<ScriptedAgentHome::Call>& calls) {
    QStringList result;
    for (const auto& call : calls) {
        QStringList words = call.arguments;
        // Only the first word is checked, so a --user later in the call would stay in the text.
        if (words.value(0) == QLatin1String("--user")) {
            words.removeFirst();
        }
        result << words.join(QLatin1Char(' '));
    }
    return result;
}

} // namespace

// Jobs on the stand-in systemctl in a temporary home.
class AgentJobsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedAgentHome> m_home;

    // Returns the HostedError of a sentinel restart, or none when it succeeds; any other exception
    // escapes.
    std::optional<HostedError> restartFailure() {
        try {
            runTask(m_home->control()->restart(AgentJob::sentinel), std::chrono::seconds(60));
            return std::nullopt;
        } catch (const HostedError& error) {
            return error;
        }
    }

private Q_SLOTS:
    void init() {
        m_home = std::make_unique<ScriptedAgentHome>();
        QVERIFY(m_home->isValid());
    }

    void labels() {
        // The job labels; the recorded calls show each unit name as the label followed by
        // .service.
        QCOMPARE(AgentJob::agent, QStringLiteral("com.veltrune.agent"));
        QCOMPARE(AgentJob::sentinel, QStringLiteral("com.veltrune.sentinel"));
    }

    void printParsing_data() {
        QTest::addColumn<QByteArray>("print");
        QTest::addColumn<LocalJobState>("expected");
        QTest::addRow("active") << runningUnit << LocalJobState::running;
        // The line may sit anywhere in the output, with whitespace around it.
        QTest::addRow("active, indented by a tab") << QByteArray("LoadState=loaded\n\tActiveState=active\n") << LocalJobState::running;
        QTest::addRow("active, spaces around the line") << QByteArray("  ActiveState=active  \n") << LocalJobState::running;
        QTest::addRow("inactive") << stoppedUnit << LocalJobState::stopped;
        // Only the exact value active counts as running; every other state, including the ones in
        // transition, counts as stopped.
        QTest::addRow("activating") << QByteArray("ActiveState=activating\n") << LocalJobState::stopped;
        QTest::addRow("failed") << QByteArray("ActiveState=failed\n") << LocalJobState::stopped;
        QTest::addRow("reloading") << QByteArray("ActiveState=reloading\n") << LocalJobState::stopped;
        // Only the first ActiveState line is read.
        QTest::addRow("the first ActiveState decides")
            << QByteArray("ActiveState=inactive\nActiveState=active\n") << LocalJobState::stopped;
        QTest::addRow("no ActiveState line") << QByteArray("LoadState=loaded\n") << LocalJobState::stopped;
        QTest::addRow("a longer value") << QByteArray("ActiveState=active-ish\n") << LocalJobState::stopped;
        // The key must be the whole name before the equals sign, not just its end.
        QTest::addRow("a longer name") << QByteArray("SubActiveState=active\n") << LocalJobState::stopped;
        QTest::addRow("empty") << QByteArray() << LocalJobState::stopped;
        // Output that is not valid UTF-8 counts as stopped, even with an active line in it.
        QTest::addRow("not UTF-8") << QByteArray("ActiveState=active\n\xff\n") << LocalJobState::stopped;
    }
    void printParsing() {
        QFETCH(QByteArray, print);
        QFETCH(LocalJobState, expected);
        QCOMPARE(ProcessAgentControl::jobState(print), expected);
    }

    void jobState_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("print");
        QTest::addColumn<bool>("unitFile");
        QTest::addColumn<LocalJobState>("expected");
        // A not-found LoadState or a failed show means stopped when the unit file exists, and not
        // installed when it does not.
        QTest::addRow("loaded and active") << 0 << runningUnit << true << LocalJobState::running;
        QTest::addRow("loaded and inactive") << 0 << stoppedUnit << true << LocalJobState::stopped;
        QTest::addRow("not loaded, unit file present") << 0 << missingUnit << true << LocalJobState::stopped;
        QTest::addRow("not loaded, no unit file") << 0 << missingUnit << false << LocalJobState::notInstalled;
        QTest::addRow("systemctl fails, unit file present") << 1 << QByteArray() << true << LocalJobState::stopped;
        QTest::addRow("systemctl fails, no unit file") << 1 << QByteArray() << false << LocalJobState::notInstalled;
    }
    void jobState() {
        QFETCH(int, status);
        QFETCH(QByteArray, print);
        QFETCH(bool, unitFile);
        QFETCH(LocalJobState, expected);
        // Scripts show with the row's exit status and output and no standard error.
        m_home->answerSystemctl(QStringLiteral("show"), {status, print, {}});
        if (unitFile) {
            m_home->writeUnitFile(AgentJob::sentinel);
        }
        QCOMPARE(runTask(m_home->control()->job(AgentJob::sentinel)), expected);
        const auto calls = m_home->systemctlCalls();
        QCOMPARE(calls.size(), 1);
        // A query makes exactly one call: show on the user manager for the two properties of the
        // unit.
        QCOMPARE(calls[0].arguments, QStringList({QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("-p"),
                                                  QStringLiteral("ActiveState,LoadState"),
                                                  QStringLiteral("com.veltrune.sentinel.service")}));
    }

    void anUnstartableManagerIsUnknown() {
        // A systemctl that cannot be started gives an unknown state, unlike a failed show, and a
        // restart then fails as if the agent were missing.
        ProcessAgentControl agent(m_home->agentHome(), 4793, QStringLiteral("/nonexistent/systemctl"));
        m_home->writeUnitFile(AgentJob::sentinel);
        QCOMPARE(runTask(agent.job(AgentJob::sentinel)), LocalJobState::unknown);
        try {
            runTask(agent.restart(AgentJob::sentinel));
            QFAIL("the restart succeeded");
        } catch (const HostedError& error) {
            QCOMPARE(error, HostedError::agentMissing());
        }
    }

    void jobsWorkWithoutAnInstallRecord() {
        // Unlike commands, jobs do not need the install record.
        m_home->removeInstallRecord();
        m_home->answerSystemctl(QStringLiteral("show"), {0, runningUnit, {}});
        QCOMPARE(runTask(m_home->control()->job(AgentJob::agent)), LocalJobState::running);
    }

    void restart_data() {
        QTest::addColumn<QByteArray>("print");
        QTest::addColumn<bool>("unitFile");
        QTest::addColumn<QString>("failingStep");
        QTest::addColumn<QStringList>("expectedSteps");
        QTest::addColumn<std::optional<HostedError>>("expectedFailure");
        // Each step as steps() prints it, without --user.
        const QString show = QStringLiteral("show -p ActiveState,LoadState com.veltrune.sentinel.service");
        const QString enable = QStringLiteral("enable com.veltrune.sentinel.service");
        const QString reload = QStringLiteral("daemon-reload");
        const QString start = QStringLiteral("start com.veltrune.sentinel.service");
        const QString kick = QStringLiteral("restart com.veltrune.sentinel.service");
        const std::optional<HostedError> ok;
        // Expected when the reload or the start fails; a failed restart gives its own message.
        const std::optional<HostedError> notLoaded = HostedError::agent(QStringLiteral("macOS didn't load com.veltrune.sentinel."));
        const std::optional<HostedError> notRestarted =
            HostedError::agent(QStringLiteral("macOS didn't restart com.veltrune.sentinel."));

        QTest::addRow("loaded and running: restart only") << runningUnit << true << QString() << QStringList{show, kick} << ok;
        QTest::addRow("loaded and stopped: restart only") << stoppedUnit << true << QString() << QStringList{show, kick} << ok;
        QTest::addRow("not loaded: enable, load, start, restart")
            << missingUnit << true << QString() << QStringList{show, enable, reload, start, kick} << ok;
        // A failed enable does not stop the sequence: reload, start and restart still run, and the
        // restart succeeds.
        QTest::addRow("a failed enable is ignored")
            << missingUnit << true << QStringLiteral("enable") << QStringList{show, enable, reload, start, kick} << ok;
        // With no loaded unit and no unit file, restart stops after show and reports the agent as
        // missing.
        QTest::addRow("not loaded and no unit file")
            << missingUnit << false << QString() << QStringList{show}
            << std::optional<HostedError>(HostedError::agentMissing());
        // A failed step ends the sequence at once, so the steps after it are never called.
        QTest::addRow("reload refused") << missingUnit << true << QStringLiteral("daemon-reload")
                                        << QStringList{show, enable, reload} << notLoaded;
        QTest::addRow("start refused") << missingUnit << true << QStringLiteral("start")
                                       << QStringList{show, enable, reload, start} << notLoaded;
        QTest::addRow("restart refused") << runningUnit << true << QStringLiteral("restart") << QStringList{show, kick}
                                         << notRestarted;
    }
    void restart() {
        QFETCH(QByteArray, print);
        QFETCH(bool, unitFile);
        QFETCH(QString, failingStep);
        QFETCH(QStringList, expectedSteps);
        QFETCH(std::optional<HostedError>, expectedFailure);
        // show always succeeds with the row's output; the one failing step, if any, exits with
        // status 5 and a short message.
        m_home->answerSystemctl(QStringLiteral("show"), {0, print, {}});
        if (!failingStep.isEmpty()) {
            m_home->answerSystemctl(failingStep, {5, {}, "Failed.\n"});
        }
        if (unitFile) {
            m_home->writeUnitFile(AgentJob::sentinel);
        }
        QCOMPARE(restartFailure(), expectedFailure);
        // The call sequence is compared in full, so an extra, missing or reordered call fails the
        // row.
        QCOMPARE(steps(m_home->systemctlCalls()), expectedSteps);
    }
};

QTEST_GUILESS_MAIN(AgentJobsTest)
#include "tst_AgentJobs.moc"
