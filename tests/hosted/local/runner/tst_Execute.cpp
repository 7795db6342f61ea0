/*
 * Checks ProcessAgentControl::execute by running real /bin/sh scripts written into a temporary
 * folder. The tests cover programs that cannot start (reported as agentMissing), exit status with
 * both outputs, input fed in full and then closed, and exact argument passing. They also cover a
 * caller that drops its task mid-run and two runs in flight at once. cleanup() requires
 * ProcessRunner::running() to return to zero after each test, so every run must be collected.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/ProcessAgentControl.h"
#include "hosted/local/ProcessRunner.h"
#include "tests/support/TaskRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltrune;
using veltrune::test::runTask;

namespace {

// The output goes into a shared object, so a result delivered after the caller's task is destroyed
// can still be checked.
QCoro::Task<void> awaitAndMark(QString executable, std::shared_ptr<ProcessAgentControl::Output> seen) {
    *seen = co_await ProcessAgentControl::execute(executable, {});
}

} // namespace

// Runs real programs: small /bin/sh scripts written into a temporary folder.
class ExecuteTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // The permissions argument lets a test write a file without the run bit.
    QString script(const QString& name, const QByteArray& body, QFile::Permissions permissions = executable()) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0) {
            qFatal("cannot write %s", qPrintable(path));
        }
        file.close();
        file.setPermissions(permissions);
        return path;
    }

    static QFile::Permissions executable() {
        return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    }

    static ProcessAgentControl::Output run(const QString& executable, const QStringList& arguments = {},
                                           std::optional<QByteArray> input = std::nullopt) {
        return runTask(ProcessAgentControl::execute(executable, arguments, std::move(input)), std::chrono::seconds(60));
    }

    // Any HostedError must equal agentMissing. Reaching QFAIL means the program started.
    static void verifyAgentMissing(const QString& executable) {
        try {
            run(executable);
            QFAIL("the program ran");
        } catch (const HostedError& error) {
            QCOMPARE(error, HostedError::agentMissing());
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void cleanup() {
        // Every run has been collected and its runner is gone.
        QTRY_COMPARE(ProcessRunner::running(), 0);
    }

    void programsThatCannotStartAreMissing_data() {
        QTest::addColumn<QString>("executable");
        QTest::addRow("no such file") << m_folder.filePath("absent");
        QTest::addRow("no run bit") << script("plain", "exit 0", QFile::ReadOwner | QFile::WriteOwner);
        QTest::addRow("a folder") << m_folder.path();
        // A bare name is not looked up in PATH, and a relative path is refused too; only an
        // absolute path to an executable file runs.
        QTest::addRow("bare name, never searched") << QStringLiteral("sh");
        QTest::addRow("relative path") << QStringLiteral("./sh");
        QTest::addRow("empty") << QString();
    }
    void programsThatCannotStartAreMissing() {
        QFETCH(QString, executable);
        verifyAgentMissing(executable);
    }

    void statusAndBothOutputsAreReported() {
        const auto output = run(script("three", "echo partial\necho 'went wrong' >&2\nexit 3"));
        QCOMPARE(output.status, 3);
        QCOMPARE(output.stdout, QByteArray("partial\n"));
        QCOMPARE(output.stderr, QByteArray("went wrong\n"));
    }

    void successWithNoOutput() {
        const auto output = run(script("quiet", "exit 0"));
        // A silent script that exits 0 must equal a default Output.
        QCOMPARE(output, ProcessAgentControl::Output{});
    }

    void inputArrivesWholeAndThenEndOfFile_data() {
        QTest::addColumn<std::optional<QByteArray>>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("absent") << std::optional<QByteArray>() << QByteArray();
        QTest::addRow("empty") << std::optional<QByteArray>(QByteArray()) << QByteArray();
        const QByteArray json = R"({"accessToken":"abc"})";
        QTest::addRow("small JSON") << std::optional<QByteArray>(json) << json;
        // The pattern index * 7 % 251 includes zero bytes and does not repeat at a power-of-two
        // period: index 37 gives 259 % 251 = 8. A lost, cut or reordered block therefore shows up
        // in the comparison.
        QByteArray large(3 * 1024 * 1024, '\0');
        for (qsizetype index = 0; index < large.size(); ++index) {
            large[index] = static_cast<char>(index * 7 % 251);
        }
        QTest::addRow("3 MB, more than a pipe holds") << std::optional<QByteArray>(large) << large;
    }
    void inputArrivesWholeAndThenEndOfFile() {
        QFETCH(std::optional<QByteArray>, input);
        QFETCH(QByteArray, expected);
        // cat ends only at end of file, so its exit shows that the input was closed.
        const auto output = run(script("echoInput", "exec cat"), {}, input);
        QCOMPARE(output.status, 0);
        // Sizes are compared first so that a failure reports two lengths rather than printing
        // megabytes of data.
        QCOMPARE(output.stdout.size(), expected.size());
        QVERIFY(output.stdout == expected);
    }

    void inputTheChildNeverReadsIsHarmless() {
        // The script never reads its 4 MB of input, yet the run must still finish with status 0
        // and its output.
        const auto output = run(script("ignoresInput", "echo done"), {}, QByteArray(4 * 1024 * 1024, 'x'));
        QCOMPARE(output.status, 0);
        QCOMPARE(output.stdout, QByteArray("done\n"));
    }

    void aFullStandardErrorBeforeAnyOutputDoesNotStall() {
        // A full megabyte goes to stderr before any stdout. If stderr were not drained while the
        // child runs, the child would block writing it.
        const auto output = run(script("noisy", "head -c 1048576 /dev/zero | tr '\\000' e >&2\n"
                                                "head -c 1048576 /dev/zero | tr '\\000' o\nexit 0"));
        QCOMPARE(output.status, 0);
        QCOMPARE(output.stderr, QByteArray(1048576, 'e'));
        QCOMPARE(output.stdout, QByteArray(1048576, 'o'));
    }

    void argumentsArriveOneEach() {
        const QStringList arguments{QStringLiteral("two words"),
                                    QStringLiteral("\"double\""),
                                    QStringLiteral("'single'"),
                                    QString(),
                                    QStringLiteral("$HOME `id` $(id) *"),
                                    QStringLiteral("back\\slash; echo injected"),
                                    QStringLiteral("line\nbreak"),
                                    QStringLiteral("--option"),
                                    QStringLiteral("Grüße ✓")};
        // Each argument is printed with a trailing NUL, so argument boundaries, the empty string
        // and the line break all show. The expected output proves that no quoting, expansion or
        // injection happened.
        const auto output = run(script("arguments", "for a in \"$@\"; do printf '%s\\000' \"$a\"; done"), arguments);
        QCOMPARE(output.status, 0);
        QByteArray expected;
        for (const QString& argument : arguments) {
            expected += argument.toUtf8() + '\0';
        }
        QCOMPARE(output.stdout, expected);
    }

    void aChildKilledByASignalHasANonZeroStatus_data() {
        QTest::addColumn<QByteArray>("signal");
        QTest::addRow("KILL") << QByteArray("KILL");
        QTest::addRow("TERM") << QByteArray("TERM");
        QTest::addRow("SEGV") << QByteArray("SEGV");
    }
    void aChildKilledByASignalHasANonZeroStatus() {
        QFETCH(QByteArray, signal);
        // $$ is the script's own pid, so the shell signals itself and never reaches "after".
        const auto output = run(script("killed", "echo before\nkill -" + signal + " $$\necho after"));
        QVERIFY(output.status != 0);
        QCOMPARE(output.stdout, QByteArray("before\n"));
    }

    void theChildRunsOnWhenTheCallerGoesAway() {
        const QString go = m_folder.filePath("go");
        const QString marker = m_folder.filePath("marker");
        const QString waiting = script("waits", "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.01; done\n"
                                                "echo finished > '" + marker.toUtf8() + "'\necho out");
        auto seen = std::make_shared<ProcessAgentControl::Output>();
        {
            // The caller drops its task while the child is still waiting.
            auto caller = awaitAndMark(waiting, seen);
            QCOMPARE(ProcessRunner::running(), 1);
        }
        QVERIFY(!QFile::exists(marker));
        // Creating the go file lets the waiting script finish. The run is then polled for up to 30
        // seconds.
        QFile(go).open(QIODevice::WriteOnly);
        QTRY_COMPARE_WITH_TIMEOUT(ProcessRunner::running(), 0, 30000);
        QVERIFY(QFile::exists(marker));
        // The run was still collected and delivered.
        QCOMPARE(seen->stdout, QByteArray("out\n"));
    }

    void runsProceedSideBySide() {
        const QString path = script("echoArgument", "printf '%s' \"$1\"");
        // Both runs start before either is awaited, and the second is collected first; each must
        // still get its own output.
        auto first = ProcessAgentControl::execute(path, {QStringLiteral("one")});
        auto second = ProcessAgentControl::execute(path, {QStringLiteral("two")});
        QCOMPARE(runTask(std::move(second)).stdout, QByteArray("two"));
        QCOMPARE(runTask(std::move(first)).stdout, QByteArray("one"));
    }
};

QTEST_GUILESS_MAIN(ExecuteTest)
#include "tst_Execute.moc"
