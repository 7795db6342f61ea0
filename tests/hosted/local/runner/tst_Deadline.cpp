/*
 * Runs real /bin/sh scripts through ProcessRunner::start with a deadline to check how runs are
 * stopped. run() turns the returned future into a task and drives it to an Outcome, under a
 * 60-second limit of its own. The tests check a child that ignores SIGTERM, a background
 * grandchild that must also die, and a child that finishes in time. Every script is written into
 * one temporary folder that lives for the whole test case.
 */
#include "hosted/local/ProcessRunner.h"
#include "tests/support/TaskRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroFuture>

#include <csignal>
#include <sys/types.h>

using namespace veltrune;
using veltrune::test::runTask;
using namespace std::chrono_literals;

namespace {

// Adapts the QFuture to a QCoro task so runTask can drive it.
QCoro::Task<ProcessRunner::Outcome> outcomeOf(QFuture<ProcessRunner::Outcome> run) { co_return co_await run; }

ProcessRunner::Outcome run(const QString& executable, std::chrono::milliseconds deadline) {
    // The 60-second limit on runTask sits far above every deadline used here, so the runner's own
    // deadline ends the run first.
    return runTask(outcomeOf(ProcessRunner::start(executable, {}, std::nullopt, deadline)), 60s);
}

// Signal 0 sends nothing; kill only reports whether the process can still be signalled.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Time enough for a child script to run its first lines on a busy machine before its deadline.
constexpr std::chrono::milliseconds shortDeadline = 2000ms;

} // namespace

// A run with a deadline stops its child, and what the child started, once the deadline passes.
class DeadlineTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString script(const QString& name, const QByteArray& body) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // A script that cannot be written leaves nothing to test, so the run stops with qFatal.
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0) {
            qFatal("cannot write %s", qPrintable(path));
        }
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void aChildPastItsDeadlineIsStopped_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("waiting") << QByteArray("echo started\nsleep 30");
        // SIGTERM is ignored: SIGKILL follows after the grace period.
        QTest::addRow("ignoring SIGTERM") << QByteArray("trap '' TERM\necho started\nwhile :; do sleep 0.05; done");
    }

    void aChildPastItsDeadlineIsStopped() {
        QFETCH(QByteArray, body);
        QElapsedTimer timer;
        timer.start();
        const ProcessRunner::Outcome outcome = run(script(QStringLiteral("slow"), body), shortDeadline);
        QVERIFY(outcome.launched);
        QVERIFY(outcome.timedOut);
        // A child stopped by a signal never exits normally, so its status is non-zero.
        QVERIFY(outcome.output.status != 0);
        // The "started" line proves the script ran before it was stopped, and its output up to
        // that point is kept.
        QCOMPARE(outcome.output.stdout, QByteArray("started\n"));
        // The bound is the deadline plus the grace period, plus 5000 ms of slack for a slow
        // machine.
        QVERIFY2(timer.elapsed() < shortDeadline.count() + ProcessRunner::stopGrace.count() + 5000,
                 "the child was not stopped");
        // A count of zero shows that the stopped run was also collected.
        QCOMPARE(ProcessRunner::running(), 0);
    }

    void whatTheChildStartedIsStoppedToo() {
        const QString pidFile = m_folder.filePath(QStringLiteral("grandchild"));
        const ProcessRunner::Outcome outcome =
            run(script(QStringLiteral("parent"), "sleep 30 &\necho $! > '" + pidFile.toUtf8() + "'\nwait"), shortDeadline);
        QVERIFY(outcome.timedOut);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t grandchild = file.readAll().trimmed().toInt();
        QVERIFY(grandchild > 0);
        // Polls for up to 5 seconds, since the grandchild may be stopped a little after the run
        // itself ends.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(grandchild), 5000);
    }

    void aChildWithinItsDeadlineRunsToItsEnd() {
        // The 10-second deadline is far above the 0.2 s the script needs, so exit status 3 must
        // come back untouched.
        const ProcessRunner::Outcome outcome = run(script(QStringLiteral("quick"), "sleep 0.2\necho done\nexit 3"), 10s);
        QVERIFY(outcome.launched);
        QVERIFY(!outcome.timedOut);
        QCOMPARE(outcome.output.status, 3);
        QCOMPARE(outcome.output.stdout, QByteArray("done\n"));
    }
};

QTEST_GUILESS_MAIN(DeadlineTest)
#include "tst_Deadline.moc"
