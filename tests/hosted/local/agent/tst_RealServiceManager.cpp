/*
 * Runs `ProcessAgentControl` against the real `systemctl --user` on this machine. `initTestCase`
 * skips every test when systemctl is absent or no user manager answers a simple query. The one
 * test uses a random unit label that no installed unit will match, so the job reports as not
 * installed and a restart throws `agentMissing`.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/TaskRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace veltrune;
using veltrune::test::runTask;

// The real `systemctl --user`, when this machine has a user manager that answers.
class RealServiceManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString systemctl = ServiceManager::defaultProgram();
        if (!QFile::exists(systemctl)) {
            QSKIP("systemctl is not installed here");
        }
        // `show -p Version` is a read-only query; a non-zero exit status in `output.status` means
        // the user manager cannot be reached, so the tests are skipped rather than failed.
        const auto output = runTask(ProcessAgentControl::execute(
            systemctl, {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("Version")}));
        if (output.status != 0) {
            QSKIP("no systemd user manager answers in this session (systemctl --user fails)");
        }
    }

    void aUnitThatDoesNotExistIsNotInstalled() {
        // The agent home lives in a temporary directory, so the control object never reads or
        // writes the real home.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        ProcessAgentControl agent(AgentHome::under(home.path().toStdString()), 4793);
        // A fresh UUID in the label keeps it from naming any real unit on the machine.
        const QString label = QStringLiteral("com.veltrune.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(runTask(agent.job(label)), LocalJobState::notInstalled);
        try {
            runTask(agent.restart(label));
            QFAIL("the restart succeeded");
        } catch (const HostedError& error) {
            // The restart failure must be the specific `agentMissing` error, not just any
            // `HostedError`.
            QCOMPARE(error, HostedError::agentMissing());
        }
    }
};

QTEST_GUILESS_MAIN(RealServiceManagerTest)
#include "tst_RealServiceManager.moc"
