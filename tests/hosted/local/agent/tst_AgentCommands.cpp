/*
 * Drives ProcessAgentControl against a scripted agent front end in a fresh temporary home. The
 * tests check how it finds the front end through the install record, which arguments and input it
 * passes, and how it turns exit status and output into a LocalAgentStatus or a HostedError. They
 * also cover how a deadline stops a hung command and how two runs behave at once. Each slot gets a
 * new ScriptedAgentHome from init, so records, scripted answers and recorded calls never carry
 * over between tests. failureOf and plainStatus give every slot one way to capture an error and
 * one expected default status.
 */
#include "hosted/client/HostedError.h"
#include "hosted/json/JSONValue.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/TaskRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace veltrune;
using veltrune::test::runTask;
using veltrune::test::ScriptedAgentHome;

namespace {

// Expected message when a failing run leaves no usable text: a non-zero exit with empty or
// non-UTF-8 standard error. It is also the title of a timed-out command's copy.
const QString noResponse = QStringLiteral("The Veltrune service didn't respond.");
// Expected message whenever a zero exit's output cannot be read as a status: empty, not JSON, a
// required field missing or of the wrong type, or a log line after the status.
const QString unrecognised =
    QStringLiteral("The Veltrune service answered in a form this app doesn't recognise. Update Veltrune.");

// The status that ScriptedAgentHome::defaultStatus parses to, in field order: installed and
// loaded, not enrolled, connectivity online, no browse-all, no scopes, and no machine, owner or
// installation id.
LocalAgentStatus plainStatus() {
    return {true, true, false, QStringLiteral("online"), false, {}, std::nullopt, std::nullopt, std::nullopt};
}

// The failure of a run, or none when it succeeded.
std::optional<HostedError> failureOf(QCoro::Task<LocalAgentStatus> task) {
    // Only HostedError is caught, so any other exception still escapes and fails the calling slot.
    try {
        runTask(std::move(task), std::chrono::seconds(60));
        return std::nullopt;
    } catch (const HostedError& error) {
        return error;
    }
}

} // namespace

// The agent's front end, run for real as a scripted program in a temporary home.
class AgentCommandsTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init for every slot, so each test starts from a valid install record and an
    // untouched front end.
    std::unique_ptr<ScriptedAgentHome> m_home;

    // The repo root as raw bytes, for building install records by hand.
    QByteArray rootPath() const { return QByteArray::fromStdString(m_home->repoRoot().string()); }
    // Replaces the install record with a JSON object holding only repoRoot, so a row can put an
    // odd root into an otherwise well-formed record.
    void writeRoot(const QByteArray& root) {
        m_home->writeInstallRecord(JSONValue::object({{QStringLiteral("repoRoot"), QString::fromUtf8(root)}}).data());
    }

private Q_SLOTS:
    void init() {
        m_home = std::make_unique<ScriptedAgentHome>();
        QVERIFY(m_home->isValid());
    }

    // One row moves the working directory into the home; moving back keeps later slots from
    // resolving relative paths against it.
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    void fieldsFollowTheHome() {
        // The port is only passed through; the health URL must carry it on the loopback address.
        const auto agent = m_home->control(4793);
        QCOMPARE(agent->installRecord(), m_home->home() / ".local/share/veltrune/install.json");
        QCOMPARE(agent->launchAgents(), m_home->home() / ".config/systemd/user");
        QCOMPARE(agent->healthURL(), QUrl(QStringLiteral("http://127.0.0.1:4793/api/health/")));
    }

    void locatesTheFrontEnd() {
        // commandLine only builds the invocation: the front end inside the recorded root, then the
        // command followed by its arguments in order.
        const auto line = m_home->control()->commandLine(QStringLiteral("approve"), {QStringLiteral("/a"), QStringLiteral("/b")});
        QCOMPARE(line.executable, m_home->frontEnd());
        QCOMPARE(line.arguments, QStringList({QStringLiteral("approve"), QStringLiteral("/a"), QStringLiteral("/b")}));
        // A root written with a trailing slash names the same folder.
        writeRoot(rootPath() + "/");
        // Succeeds only if this run reads the record again and accepts the root ending in a slash.
        QCOMPARE(runTask(m_home->control()->run(QStringLiteral("status"))), plainStatus());
    }

    // Each row names one way to break a home that is otherwise valid; every row must end with the
    // same error and no launch.
    void noUsableFrontEndIsMissing_data() {
        QTest::addColumn<QString>("breakage");
        QTest::addRow("no install record") << "no record";
        QTest::addRow("record not JSON") << "not json";
        QTest::addRow("record an array") << "array";
        QTest::addRow("no repoRoot") << "no root";
        QTest::addRow("repoRoot not a text") << "number";
        QTest::addRow("repoRoot null") << "null";
        QTest::addRow("empty repoRoot") << "empty";
        QTest::addRow("relative repoRoot") << "relative";
        QTest::addRow("repoRoot a link to the real folder") << "link";
        QTest::addRow("repoRoot a file") << "file";
        QTest::addRow("repoRoot writable by the group") << "group";
        QTest::addRow("repoRoot writable by others") << "others";
        QTest::addRow("repoRoot owned by another user") << "owner";
        QTest::addRow("front end missing") << "missing";
        QTest::addRow("front end without run bit") << "no run bit";
        QTest::addRow("front end a folder") << "folder";
    }
    void noUsableFrontEndIsMissing() {
        QFETCH(QString, breakage);
        const std::filesystem::path root = m_home->repoRoot();
        const QByteArray front = m_home->frontEnd().toUtf8();
        // Each branch damages the valid home in exactly one way; the checks after the chain are
        // shared by all rows.
        if (breakage == "no record") {
            m_home->removeInstallRecord();
        } else if (breakage == "not json") {
            // Key=value text, which is not JSON at all.
            m_home->writeInstallRecord("repoRoot=/opt/agent");
        } else if (breakage == "array") {
            m_home->writeInstallRecord("[\"" + rootPath() + "\"]");
        } else if (breakage == "no root") {
            m_home->writeInstallRecord("{\"root\":\"" + rootPath() + "\"}");
        } else if (breakage == "number") {
            m_home->writeInstallRecord("{\"repoRoot\":5}");
        } else if (breakage == "null") {
            m_home->writeInstallRecord("{\"repoRoot\":null}");
        } else if (breakage == "empty") {
            writeRoot("");
        } else if (breakage == "relative") {
            // Moving into the home gives the relative root a definite base; cleanup moves back
            // afterwards.
            QVERIFY(QDir::setCurrent(QString::fromStdString(m_home->home().string())));
            writeRoot("agent");
        } else if (breakage == "link") {
            // The link points at the real, valid root, so only the fact that it is a link can make
            // the row fail.
            std::filesystem::create_directory_symlink(root, m_home->home() / "linked");
            writeRoot(QByteArray::fromStdString((m_home->home() / "linked").string()));
        } else if (breakage == "file") {
            // Names the front end's own path as the root, which is a file, not a folder.
            writeRoot(front);
        } else if (breakage == "group") {
            // 0775 adds write for the group and 0757 below adds write for others; either must be
            // refused although the folder is otherwise intact.
            QCOMPARE(::chmod(root.c_str(), 0775), 0);
        } else if (breakage == "others") {
            QCOMPARE(::chmod(root.c_str(), 0757), 0);
        } else if (breakage == "owner") {
            // Handing a folder to another user needs root, so ordinary runs skip this row.
            if (::geteuid() != 0) {
                QSKIP("only root can hand a folder to another user");
            }
            QCOMPARE(::chown(root.c_str(), 65534, 65534), 0);
        } else if (breakage == "missing") {
            QVERIFY(QFile::remove(QString::fromUtf8(front)));
        } else if (breakage == "no run bit") {
            // Owner read and write only: the file is present but cannot be executed.
            QVERIFY(QFile::setPermissions(QString::fromUtf8(front), QFile::ReadOwner | QFile::WriteOwner));
        } else if (breakage == "folder") {
            // A folder takes the front end's path, so the name is there but no program is.
            QVERIFY(QFile::remove(QString::fromUtf8(front)));
            std::filesystem::create_directory(front.constData());
        }
        // Every breakage must give agentMissing, and the empty call log shows that the front end
        // was never launched.
        QCOMPARE(failureOf(m_home->control()->run(QStringLiteral("status"))), HostedError::agentMissing());
        QVERIFY(m_home->agentCalls().isEmpty());
    }

    void theRecordIsReadForEveryCommand() {
        const auto agent = m_home->control();
        // The same control object is used twice: the second run fails after the record is removed,
        // which shows the record is not cached from the first run.
        QCOMPARE(runTask(agent->run(QStringLiteral("status"))), plainStatus());
        m_home->removeInstallRecord();
        QCOMPARE(failureOf(agent->run(QStringLiteral("status"))), HostedError::agentMissing());
    }

    void output_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("stdout");
        QTest::addColumn<QByteArray>("stderr");
        QTest::addColumn<std::optional<LocalAgentStatus>>("expected");
        QTest::addColumn<QString>("failure");
        // The default status as one JSON line; it parses to plainStatus.
        const QByteArray line = ScriptedAgentHome::defaultStatus();
        const std::optional<LocalAgentStatus> plain = plainStatus();

        // Log lines before the status and blank lines after it are accepted; the status has to be
        // the last non-empty line.
        QTest::addRow("logs, status, empty line")
            << 0 << "starting\nconnected\n" + line + "\n\n" << QByteArray() << plain << QString();
        QTest::addRow("no line feed at the end") << 0 << line << QByteArray() << plain << QString();
        QTest::addRow("carriage returns") << 0 << "log\r\n" + line + "\r\n" << QByteArray() << plain << QString();
        QTest::addRow("standard error is not looked at")
            << 0 << line << QByteArray("warning: slow disk\n") << plain << QString();
        // Every field is moved away from its default value.
        LocalAgentStatus full = plainStatus();
        full.enrolled = true;
        full.browseAll = true;
        full.connectivity = QStringLiteral("credential_rejected");
        full.scopes = {{QStringLiteral("s1"), QStringLiteral("Projects")}, {QStringLiteral("s2"), QStringLiteral("Notes")}};
        full.machineId = QStringLiteral("m-1");
        full.ownerId = QStringLiteral("u-1");
        full.installationId = QStringLiteral("i-1");
        // A scope carrying an extra path and an unknown top-level key are both ignored.
        QTest::addRow("every field, unknown keys ignored")
            << 0
            << QByteArray(R"({"installed":true,"loaded":true,"enrolled":true,"connectivity":"credential_rejected",)"
                          R"("browseAll":true,"scopes":[{"id":"s1","label":"Projects","path":"/p"},{"id":"s2","label":"Notes"}],)"
                          R"("machineId":"m-1","ownerId":"u-1","installationId":"i-1","extra":{"a":1}})")
            << QByteArray() << std::optional<LocalAgentStatus>(full) << QString();
        QTest::addRow("optional ids null")
            << 0
            << QByteArray(R"({"installed":true,"loaded":true,"enrolled":false,"connectivity":"online",)"
                          R"("browseAll":false,"scopes":[],"machineId":null,"ownerId":null,"installationId":null})")
            << QByteArray() << plain << QString();

        // From here on, rows expect no status and give the message the failure must carry.
        const std::optional<LocalAgentStatus> none;
        QTest::addRow("empty output") << 0 << QByteArray() << QByteArray() << none << unrecognised;
        QTest::addRow("only line feeds") << 0 << QByteArray("\n\n") << QByteArray() << none << unrecognised;
        // A log line after the status makes the output unrecognised even though the status line
        // itself is valid.
        QTest::addRow("a log line after the status")
            << 0 << line + "\ndone\n" << QByteArray() << none << unrecognised;
        // browseAll and scopes are required, unlike the three ids, which may be absent or null.
        QTest::addRow("no browseAll")
            << 0
            << QByteArray(R"({"installed":true,"loaded":true,"enrolled":false,"connectivity":"online","scopes":[]})")
            << QByteArray() << none << unrecognised;
        QTest::addRow("no scopes")
            << 0
            << QByteArray(R"({"installed":true,"loaded":true,"enrolled":false,"connectivity":"online","browseAll":false})")
            << QByteArray() << none << unrecognised;
        QTest::addRow("a scope without label")
            << 0
            << QByteArray(R"({"installed":true,"loaded":true,"enrolled":false,"connectivity":"online",)"
                          R"("browseAll":false,"scopes":[{"id":"s1"}]})")
            << QByteArray() << none << unrecognised;
        QTest::addRow("a flag as text")
            << 0
            << QByteArray(R"({"installed":"yes","loaded":true,"enrolled":false,"connectivity":"online",)"
                          R"("browseAll":false,"scopes":[]})")
            << QByteArray() << none << unrecognised;
        QTest::addRow("an array") << 0 << QByteArray("[]") << QByteArray() << none << unrecognised;

        // A non-zero exit ignores standard output and reports standard error as the message, or
        // the no-response text when standard error is empty.
        QTest::addRow("exit 1, nothing on standard error")
            << 1 << QByteArray() << QByteArray() << none << noResponse;
        // The message is passed on exactly as written, with its spaces and line feed kept.
        QTest::addRow("exit 1, a message, untrimmed")
            << 1 << QByteArray() << QByteArray("  Not enrolled.\n") << none << QStringLiteral("  Not enrolled.\n");
        QTest::addRow("exit 2, standard output is not looked at")
            << 2 << line + "\n" << QByteArray("failed\n") << none << QStringLiteral("failed\n");
        // Long error text keeps only its last 2000 bytes: from 3000 x followed by 2000 y, only the
        // y remain.
        QTest::addRow("exit 1, 5000 bytes: the last 2000")
            << 1 << QByteArray() << QByteArray(3000, 'x') + QByteArray(2000, 'y') << none
            << QString(2000, QLatin1Char('y'));
        // A two-byte character plus 1999 y makes 2001 bytes, so keeping the last 2000 splits the
        // character. Its orphan byte is dropped, which leaves 1999 y.
        QTest::addRow("exit 1, cut inside a character")
            << 1 << QByteArray() << QByteArray("\xc3\xa9") + QByteArray(1999, 'y') << none
            << QString(1999, QLatin1Char('y'));
        // Standard error that is not UTF-8 counts as no message.
        QTest::addRow("exit 1, not UTF-8") << 1 << QByteArray() << QByteArray("\xff\xfe") << none << noResponse;
    }
    void output() {
        QFETCH(int, status);
        QFETCH(QByteArray, stdout);
        QFETCH(QByteArray, stderr);
        QFETCH(std::optional<LocalAgentStatus>, expected);
        QFETCH(QString, failure);
        // Scripts the front end's answer to status as exit code, standard output and standard
        // error.
        m_home->answer(QStringLiteral("status"), {status, stdout, stderr});
        try {
            const LocalAgentStatus result = runTask(m_home->control()->run(QStringLiteral("status")));
            // Reached only when the run succeeds, so a row that expects a failure fails here.
            QVERIFY2(failure.isEmpty(), "the command succeeded");
            QVERIFY(expected.has_value());
            QVERIFY(result == *expected);
        } catch (const HostedError& error) {
            // Every failure in this table is an agent error carrying the expected text.
            QCOMPARE(error, HostedError::agent(failure));
        }
    }

    void argumentsAndInputReachTheFrontEnd() {
        const auto agent = m_home->control();
        // The input is JSON written to the front end's standard input, not passed as an argument.
        const QByteArray input = JSONValue::object({{QStringLiteral("accessToken"), QStringLiteral("secret-token")}}).data();
        // An argument with quotes, an apostrophe and spaces must arrive as one word, unchanged.
        runTask(agent->run(QStringLiteral("enroll"), {QStringLiteral("Ada's \"Studio\" Mac")}, input));
        runTask(agent->run(QStringLiteral("status")));
        // A path with a space, and one whose last part begins with a dash, must each pass through
        // as a single argument.
        runTask(agent->run(QStringLiteral("approve"), {QStringLiteral("/home/ada/My Projects"), QStringLiteral("/srv/-x")}));
        runTask(agent->run(QStringLiteral("revoke"), {QStringLiteral("scope-1")}));
        // An empty input is recorded the same as no input at all.
        runTask(agent->run(QStringLiteral("allow-all"), {}, QByteArray()));

        const auto calls = m_home->agentCalls();
        // One recorded call per run, in the order the runs were made.
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls[0].arguments, QStringList({QStringLiteral("enroll"), QStringLiteral("Ada's \"Studio\" Mac")}));
        QCOMPARE(calls[0].input, QByteArray(R"({"accessToken":"secret-token"})"));
        QCOMPARE(calls[1].arguments, QStringList({QStringLiteral("status")}));
        QCOMPARE(calls[1].input, QByteArray());
        QCOMPARE(calls[2].arguments,
                 QStringList({QStringLiteral("approve"), QStringLiteral("/home/ada/My Projects"), QStringLiteral("/srv/-x")}));
        QCOMPARE(calls[3].arguments, QStringList({QStringLiteral("revoke"), QStringLiteral("scope-1")}));
        QCOMPARE(calls[4].arguments, QStringList({QStringLiteral("allow-all")}));
        QCOMPARE(calls[4].input, QByteArray());
    }

    // Each row holds at least one folder that is not an absolute path. The last row shows that
    // every folder is checked, not just the first.
    void approveTakesFullPathsOnly_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addRow("relative") << QStringList{QStringLiteral("Projects")};
        QTest::addRow("an option") << QStringList{QStringLiteral("--all")};
        QTest::addRow("empty") << QStringList{QString()};
        QTest::addRow("one bad among good") << QStringList{QStringLiteral("/a"), QStringLiteral("-b")};
    }
    void approveTakesFullPathsOnly() {
        QFETCH(QStringList, folders);
        const auto failure = failureOf(m_home->control()->run(QStringLiteral("approve"), folders));
        QCOMPARE(failure, HostedError::agent(QStringLiteral("Veltrune can share a folder only by its full path.")));
        // The refusal comes before any process is started.
        QVERIFY(m_home->agentCalls().isEmpty());
    }

    // A command that hangs is stopped at its deadline and fails: a sign-out waiting for it, or
    // the next command, is not held up for ever.
    void aCommandPastItsDeadlineFails() {
        // Pins the default deadline at two minutes.
        QCOMPARE(ProcessAgentControl::defaultCommandDeadline, std::chrono::milliseconds(120000));
        // The scripted front end blocks on enroll and never answers by itself.
        m_home->hold(QStringLiteral("enroll"));
        const auto agent = m_home->control();
        QCOMPARE(agent->commandDeadline(), ProcessAgentControl::defaultCommandDeadline);
        // Time enough for the stand-in to start and record the call on a busy machine.
        agent->setCommandDeadline(std::chrono::milliseconds(2000));
        QElapsedTimer timer;
        timer.start();
        const auto failure = failureOf(agent->run(QStringLiteral("enroll"), {QStringLiteral("Studio")}, QByteArray("{}")));
        QCOMPARE(failure,
                 HostedError::agent(QStringLiteral("The Veltrune service took too long to answer and was stopped.")));
        // Far below the default deadline, so the run was cut off at the shortened deadline and was
        // not left to run its course.
        QVERIFY(timer.elapsed() < 30000);
        // The error's user-facing copy shows the no-response title.
        QCOMPARE(failure->copy(QStringLiteral("this Mac")).title, noResponse);
        // The front end was started once before it was stopped.
        QCOMPARE(m_home->agentCalls().size(), 1);
    }

    void twoCommandsRunSideBySide() {
        const auto agent = m_home->control();
        // Both tasks exist before either is awaited, and the later one is awaited first; each
        // still gets its own answer and its own process.
        auto first = agent->run(QStringLiteral("status"));
        auto second = agent->run(QStringLiteral("start"));
        QCOMPARE(runTask(std::move(second)), plainStatus());
        QCOMPARE(runTask(std::move(first)), plainStatus());
        QCOMPARE(m_home->agentCalls().size(), 2);
    }
};

QTEST_GUILESS_MAIN(AgentCommandsTest)
#include "tst_AgentCommands.moc"
