// veltrune-desktop-driver as its callers see it: the files it publishes, the replies on its
// socket, the connections it closes without a word, its start failures and its end.
#include "DriverClient.h"
#include "DriverRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString driverProgram() { return qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER"); }

mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return 0;
    }
    return status.st_mode;
}

// The reply as one JSON object; fails the test unless it is exactly one line.
QJsonObject replyObject(const QByteArray& reply) {
    if (!reply.endsWith('\n') || reply.count('\n') != 1) {
        qWarning() << "not one reply line:" << reply.left(200);
        return {};
    }
    return QJsonDocument::fromJson(reply).object();
}

QJsonObject failure(const QString& id, const QString& code, const QString& message) {
    return {{"id", id}, {"ok", false}, {"error", QJsonObject{{"code", code}, {"message", message}, {"sent", false}}}};
}

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

class DriverProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_directory;
    std::unique_ptr<DriverRun> m_driver;

    void startDriver() {
        m_driver = std::make_unique<DriverRun>(driverProgram(), QStringList{"--dir", m_directory});
        QVERIFY2(m_driver->waitUntilServing(m_directory), qPrintable(m_driver->process().readAllStandardError()));
    }

    // A start that must fail: its one standard-error line and status 1.
    static void expectStartFailure(const QStringList& arguments, const QByteArray& message) {
        DriverRun driver(driverProgram(), arguments);
        QVERIFY(driver.waitForExit());
        QCOMPARE(driver.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(driver.process().exitCode(), 1);
        QCOMPARE(driver.process().readAllStandardError(),
                 "veltrune-desktop-driver: DriverError(code: \"startup\", message: \"" + message + "\", sent: false)\n");
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(driverProgram()).isExecutable());
        QVERIFY(m_root.isValid());
    }

    void init() {
        static int run = 0;
        m_directory = m_root.path() + "/d" + QString::number(++run) + "/driver";
    }

    void cleanup() { m_driver.reset(); }

    void publishesDescriptorSocketAndMarkerForTheUserAlone() {
        startDriver();
        const QString descriptorPath = m_directory + "/driver.json";
        const QString socketPath = m_directory + "/driver.sock";

        QFile file(descriptorPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QByteArray escapedSocket = socketPath.toUtf8();
        escapedSocket.replace("/", "\\/");
        const QRegularExpression form(
            "^\\{\"driverVersion\":\"1\\.0\\.0\",\"pid\":" + QString::number(m_driver->pid()) +
            ",\"protocolVersion\":1,\"socketPath\":\"" + QRegularExpression::escape(QString::fromUtf8(escapedSocket)) +
            "\",\"token\":\"[0-9a-f]{64}\"\\}$");
        QVERIFY2(form.match(QString::fromUtf8(raw)).hasMatch(), raw.constData());

        QCOMPARE(modeOf(m_directory) & 07777, mode_t(0700));
        QVERIFY(S_ISDIR(modeOf(m_directory)));
        QCOMPARE(modeOf(descriptorPath) & 07777, mode_t(0600));
        QVERIFY(S_ISSOCK(modeOf(socketPath)));
        QCOMPARE(modeOf(socketPath) & 07777, mode_t(0600));
        // The marker is written just after the descriptor is published.
        const QString marker = m_directory + "/accessibility-prompted";
        QTRY_VERIFY(QFileInfo::exists(marker));
        QVERIFY(S_ISREG(modeOf(marker)));
        QCOMPARE(modeOf(marker) & 07777, mode_t(0600));
        QCOMPARE(QFileInfo(marker).size(), 0);
        QCOMPARE(QDir(m_directory).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 3);
    }

    void eachStartMakesANewToken() {
        startDriver();
        const QString first = m_driver->token();
        m_driver.reset();
        startDriver();
        QVERIFY(m_driver->token() != first);
    }

    void pingAnswersWithVersionsTrustAndIdleTime() {
        startDriver();
        const QJsonObject reply = replyObject(m_driver->send("ping"));
        QCOMPARE(reply.value("id").toString(), "r1");
        QCOMPARE(reply.value("ok").toBool(), true);
        const QJsonObject result = reply.value("result").toObject();
        QCOMPARE(result.keys(), (QStringList{"driverVersion", "idleSeconds", "protocolVersion", "trusted"}));
        QCOMPARE(result.value("protocolVersion"), QJsonValue(1));
        QCOMPARE(result.value("driverVersion"), QJsonValue("1.0.0"));
        QCOMPARE(result.value("trusted"), QJsonValue(false));
        QVERIFY(result.value("idleSeconds").isDouble());
        QCOMPARE(m_driver->process().readAllStandardError(), QByteArray());
    }

    void replyWritesSlashesEscaped() {
        startDriver();
        const QByteArray reply = m_driver->send("ping", {{"id", "a/b"}});
        QVERIFY2(reply.startsWith("{\"id\":\"a\\/b\","), reply.constData());
    }

    void unauthorizedRequestsGetOneReply_data() {
        QTest::addColumn<QJsonObject>("members");
        QTest::addRow("version 2") << QJsonObject{{"v", 2}};
        QTest::addRow("version as text") << QJsonObject{{"v", "1"}};
        QTest::addRow("version true") << QJsonObject{{"v", true}};
        QTest::addRow("version 1.5") << QJsonObject{{"v", 1.5}};
        QTest::addRow("wrong token") << QJsonObject{{"token", QString(64, 'a')}};
        QTest::addRow("token as number") << QJsonObject{{"token", 7}};
    }
    void unauthorizedRequestsGetOneReply() {
        QFETCH(QJsonObject, members);
        startDriver();
        QJsonObject request = m_driver->request("ping", {{"id", "x1"}});
        for (auto it = members.begin(); it != members.end(); ++it) {
            request.insert(it.key(), it.value());
        }
        QCOMPARE(replyObject(DriverClient::request(m_driver->socketPath(), request)),
                 failure("x1", "unauthorized", "Unauthorized"));
    }

    void missingOrShortCredentialsAreUnauthorized_data() {
        QTest::addColumn<QString>("change");
        QTest::addRow("no version") << "dropVersion";
        QTest::addRow("no token") << "dropToken";
        QTest::addRow("shorter token") << "shortToken";
        QTest::addRow("longer token") << "longToken";
    }
    void missingOrShortCredentialsAreUnauthorized() {
        QFETCH(QString, change);
        startDriver();
        QJsonObject request = m_driver->request("ping");
        if (change == "dropVersion") {
            request.remove("v");
        } else if (change == "dropToken") {
            request.remove("token");
        } else if (change == "shortToken") {
            request.insert("token", m_driver->token().left(63));
        } else {
            request.insert("token", m_driver->token() + "0");
        }
        QCOMPARE(replyObject(DriverClient::request(m_driver->socketPath(), request)),
                 failure("r1", "unauthorized", "Unauthorized"));
    }

    void requestSplitAcrossWritesIsReadWhole() {
        startDriver();
        const QByteArray line = compact(m_driver->request("ping"));
        DriverClient client(m_driver->socketPath());
        QVERIFY(client.write(line.left(5)));
        QThread::msleep(50);
        QVERIFY(client.write(line.mid(5, 30)));
        QThread::msleep(50);
        // A second request after the line feed is ignored: one reply only.
        QVERIFY(client.write(line.mid(35) + "\n" + line + "\n"));
        const QJsonObject reply = replyObject(client.readAll());
        QCOMPARE(reply.value("ok").toBool(), true);
    }

    void refusedInputClosesWithoutReply_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("not JSON") << QByteArray("hello\n");
        QTest::addRow("empty line") << QByteArray("\n");
        QTest::addRow("array") << QByteArray("[1,2]\n");
        QTest::addRow("string") << QByteArray("\"ping\"\n");
        QTest::addRow("number") << QByteArray("1\n");
        QTest::addRow("truncated object") << QByteArray("{\"op\":\"ping\"\n}\n");
        QTest::addRow("invalid UTF-8") << QByteArray("{\"id\":\"\xff\"}\n");
        QTest::addRow("end of stream before the line feed") << QByteArray("{\"op\":\"ping\"}");
        QTest::addRow("zero byte before junk") << QByteArray("{\"op\":\"ping\"}\0 not json {{{\n", 28);
    }
    void refusedInputClosesWithoutReply() {
        QFETCH(QByteArray, bytes);
        startDriver();
        DriverClient client(m_driver->socketPath());
        QVERIFY(client.write(bytes));
        client.finishWriting();
        QVERIFY(client.closedWithoutReply());
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
    }

    void requestOfExactlyTheLimitIsServed() {
        startDriver();
        const QByteArray head = compact(m_driver->request("ping", {{"id", "big"}})).chopped(1) + ",\"pad\":\"";
        const QByteArray tail = "\"}";
        const qsizetype padding = 4194303 - head.size() - tail.size();
        const QByteArray line = head + QByteArray(padding, 'x') + tail;
        QCOMPARE(line.size(), 4194303);
        const QJsonObject reply = replyObject(DriverClient::exchange(m_driver->socketPath(), line + "\n"));
        QCOMPARE(reply.value("id").toString(), "big");
        QCOMPARE(reply.value("ok").toBool(), true);
    }

    void requestPastTheLimitIsDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        // 4194304 bytes and the line feed: one byte too many.
        QTest::addRow("line one byte too long") << QByteArray("{\"pad\":\"") + QByteArray(4194304 - 10, 'x') + "\"}\n";
        QTest::addRow("no line feed") << QByteArray(5 * 1024 * 1024, ' ');
    }
    void requestPastTheLimitIsDropped() {
        QFETCH(QByteArray, bytes);
        startDriver();
        DriverClient client(m_driver->socketPath());
        client.write(bytes);  // the driver may close before everything is written
        QVERIFY(client.closedWithoutReply());
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
    }

    void deeplyNestedInputIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray deep = QByteArray(1000000, '[') + QByteArray(1000000, ']');
        QTest::addRow("array") << QByteArray(2000000, '[') + QByteArray(2000000, ']') + "\n";
        QTest::addRow("ignored member") << "{\"id\":\"deep\",\"a\":" + deep + "}\n";
        QTest::addRow("version") << "{\"id\":\"deep\",\"v\":" + deep + "}\n";
        QTest::addRow("one level too deep") << "{\"id\":\"deep\",\"a\":" + QByteArray(512, '[') + QByteArray(512, ']') + "}\n";
    }
    void deeplyNestedInputIsRefused() {
        QFETCH(QByteArray, bytes);
        startDriver();
        DriverClient client(m_driver->socketPath());
        QVERIFY(client.write(bytes));
        QVERIFY(client.closedWithoutReply());
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
    }

    void argumentsNestedToTheLimitAreServed() {
        startDriver();
        // The request and "args" are two levels, the arrays of "deep" the other 510.
        QJsonArray nested;
        for (int level = 1; level < 510; ++level) {
            QJsonArray outer;
            outer.append(nested);
            nested = outer;
        }
        const QJsonObject reply = replyObject(m_driver->send("gate", {{"args", QJsonObject{{"deep", nested}}}}));
        QCOMPARE(reply.value("result").toObject().value("decision").toString(), "auto-approved");
    }

    void unknownOperations_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::addRow("capitalised name") << QJsonObject{{"op", "PING"}};
        QTest::addRow("empty name") << QJsonObject{{"op", ""}};
        QTest::addRow("name not text") << QJsonObject{{"op", 3}};
        QTest::addRow("other name") << QJsonObject{{"op", "launch"}};
    }
    void unknownOperations() {
        QFETCH(QJsonObject, request);
        startDriver();
        QCOMPARE(replyObject(m_driver->send(request.value("op").toString(), request)),
                 failure("r1", "bad-request", "Unknown operation"));
    }

    void requestWithoutOperationIsUnknown() {
        startDriver();
        QJsonObject request = m_driver->request("x");
        request.remove("op");
        QCOMPARE(replyObject(DriverClient::request(m_driver->socketPath(), request)),
                 failure("r1", "bad-request", "Unknown operation"));
    }

    void readInteractionNeedsATitleBeforeAnythingElse_data() {
        QTest::addColumn<QJsonValue>("args");
        QTest::addRow("no args") << QJsonValue();
        QTest::addRow("no title") << QJsonValue(QJsonObject{{"project", "p"}});
        QTest::addRow("empty title") << QJsonValue(QJsonObject{{"title", ""}});
        QTest::addRow("args not an object") << QJsonValue(QJsonArray{"title"});
    }
    void readInteractionNeedsATitleBeforeAnythingElse() {
        QFETCH(QJsonValue, args);
        startDriver();
        QJsonObject members;
        if (!args.isUndefined() && !args.isNull()) {
            members.insert("args", args);
        }
        QCOMPARE(replyObject(m_driver->send("readInteraction", members)),
                 failure("r1", "bad-request", "Missing title"));
    }

    void desktopOperationsReportNoAccessibility_data() {
        QTest::addColumn<QString>("op");
        for (const char* op : {"statuses", "sessions", "readInteraction", "submit", "stop", "answer", "rename",
                               "archive"}) {
            QTest::addRow("%s", op) << QString(op);
        }
    }
    void desktopOperationsReportNoAccessibility() {
        QFETCH(QString, op);
        startDriver();
        const QJsonObject args{{"title", "T"}, {"newTitle", "U"}, {"text", "hi"}, {"target", QJsonObject{{"session", "T"}}}};
        QCOMPARE(replyObject(m_driver->send(op, {{"args", args}})),
                 failure("r1", "not-trusted",
                         "Allow Veltrune Desktop Driver in System Settings > Privacy & Security > Accessibility"));
    }

    // Without an accessibility backend the app is neither found nor trusted; state still answers.
    void stateReportsWhatThisMachineOffers() {
        startDriver();
        QCOMPARE(replyObject(m_driver->send("state")),
                 (QJsonObject{{"id", "r1"},
                              {"ok", true},
                              {"result", QJsonObject{{"installed", false},
                                                     {"running", false},
                                                     {"trusted", false},
                                                     {"verifiedVersion", false}}}}));
    }

    void gateAnswersWithTheAutomaticDecision_data() {
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("decision");
        QTest::addRow("default") << QJsonObject{} << "auto-approved";
        QTest::addRow("reject") << QJsonObject{{"autoDecision", "reject"}} << "auto-rejected";
        QTest::addRow("Reject is no rejection") << QJsonObject{{"autoDecision", "Reject"}} << "auto-approved";
        QTest::addRow("threshold reached") << QJsonObject{{"idleSeconds", 0}} << "idle";
    }
    void gateAnswersWithTheAutomaticDecision() {
        QFETCH(QJsonObject, args);
        QFETCH(QString, decision);
        startDriver();
        const QJsonObject reply = replyObject(m_driver->send("gate", {{"args", args}}));
        QCOMPARE(reply.value("ok").toBool(), true);
        QCOMPARE(reply.value("result").toObject().value("decision").toString(), decision);
        QVERIFY(reply.value("result").toObject().value("idleSeconds").isDouble());
    }

    void symlinkedDirectoryIsRefused() {
        QVERIFY(QDir().mkpath(m_directory + "-real"));
        QVERIFY(QFile::link(m_directory + "-real", m_directory));
        expectStartFailure({"--dir", m_directory}, "Driver directory is not a directory owned by this user");
        QVERIFY(!QFile::exists(m_directory + "-real/driver.json"));
    }

    void fileInPlaceOfTheDirectoryIsRefused() {
        QVERIFY(QDir().mkpath(QFileInfo(m_directory).path()));
        QFile file(m_directory);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        expectStartFailure({"--dir", m_directory}, "Driver directory is not a directory owned by this user");
    }

    void socketPathLimit_data() {
        QTest::addColumn<int>("socketPathBytes");
        QTest::addColumn<bool>("starts");
        QTest::addRow("103 bytes") << 103 << true;
        QTest::addRow("104 bytes") << 104 << false;
    }
    void socketPathLimit() {
        QFETCH(int, socketPathBytes);
        QFETCH(bool, starts);
        const QString base = QDir(m_root.path()).canonicalPath() + "/s/";
        const int folderBytes = socketPathBytes - int(QByteArray("/driver.sock").size()) - int(base.toUtf8().size());
        if (folderBytes < 1) {
            QSKIP("the temporary folder's path is too long for this test");
        }
        m_directory = base + QString(folderBytes, 'p');
        QCOMPARE((m_directory + "/driver.sock").toUtf8().size(), socketPathBytes);
        if (starts) {
            startDriver();
            QCOMPARE(m_driver->socketPath(), m_directory + "/driver.sock");
            QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
        } else {
            expectStartFailure({"--dir", m_directory}, "Socket path too long");
        }
    }

    void staleSocketFileIsReplaced() {
        QVERIFY(QDir().mkpath(m_directory));
        QFile stale(m_directory + "/driver.sock");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
        stale.close();
        startDriver();
        QVERIFY(S_ISSOCK(modeOf(m_directory + "/driver.sock")));
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
    }

    void firstDirOptionDecidesAndRelativePathsFollowTheWorkingDirectory() {
        const QString work = QDir(m_root.path()).canonicalPath() + "/" + QFileInfo(QFileInfo(m_directory).path()).fileName();
        QVERIFY(QDir().mkpath(work));
        DriverRun driver(driverProgram(), {"--verbose", "--dir", "rel/first", "--dir", "second"},
                         QProcessEnvironment::systemEnvironment(), work);
        QVERIFY(driver.waitUntilServing(work + "/rel/first"));
        QCOMPARE(driver.socketPath(), work + "/rel/first/driver.sock");
        QVERIFY(!QFile::exists(work + "/second"));
    }

    void dirAsLastArgumentUsesTheDefaultFolder() {
        QTemporaryDir data;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", data.path());
        DriverRun driver(driverProgram(), {"--dir"}, environment);
        QVERIFY(driver.waitUntilServing(data.path() + "/Veltrune/desktop-driver"));
        QCOMPARE(driver.socketPath(), data.path() + "/Veltrune/desktop-driver/driver.sock");
    }

    void signalRemovesTheFilesAndExitsWithZero_data() {
        QTest::addColumn<int>("signal");
        QTest::addRow("SIGTERM") << SIGTERM;
        QTest::addRow("SIGINT") << SIGINT;
    }
    void signalRemovesTheFilesAndExitsWithZero() {
        QFETCH(int, signal);
        startDriver();
        m_driver->signal(signal);
        QVERIFY(m_driver->waitForExit());
        QCOMPARE(m_driver->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_driver->process().exitCode(), 0);
        QVERIFY(!QFile::exists(m_directory + "/driver.json"));
        QCOMPARE(modeOf(m_directory + "/driver.sock"), mode_t(0));
        QVERIFY(QFile::exists(m_directory + "/accessibility-prompted"));
        QCOMPARE(m_driver->process().readAllStandardError(), QByteArray());
    }

    void descriptorOfAnotherProcessIsLeftAlone() {
        startDriver();
        QFile file(m_directory + "/driver.json");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"pid\":" + QByteArray::number(m_driver->pid() + 100000) + "}");
        file.close();
        m_driver->signal(SIGTERM);
        QVERIFY(m_driver->waitForExit());
        QCOMPARE(m_driver->process().exitCode(), 0);
        QVERIFY(QFile::exists(m_directory + "/driver.json"));
        QVERIFY(S_ISSOCK(modeOf(m_directory + "/driver.sock")));
    }

    // Whatever stands where the descriptor should be must neither stall nor swell the end:
    // it counts as a descriptor that cannot be read, so both files stay and the status is 0.
    void descriptorThatIsNotAPlainSmallFileIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("named pipe") << "fifo";
        QTest::addRow("link to this driver's descriptor") << "link";
        QTest::addRow("large file naming this driver") << "large";
    }
    void descriptorThatIsNotAPlainSmallFileIsLeftAlone() {
        QFETCH(QString, kind);
        startDriver();
        const QString descriptorPath = m_directory + "/driver.json";
        const QString copyPath = m_root.path() + "/copy-" + QString::number(m_driver->pid()) + ".json";
        QVERIFY(QFile::copy(descriptorPath, copyPath));
        QVERIFY(QFile::remove(descriptorPath));
        const QByteArray path = QFile::encodeName(descriptorPath);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == "link") {
            QCOMPARE(::symlink(QFile::encodeName(copyPath).constData(), path.constData()), 0);
        } else {
            QFile file(descriptorPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"pid\":" + QByteArray::number(m_driver->pid()) + "}" + QByteArray(8 * 1024 * 1024, ' '));
        }
        m_driver->signal(SIGTERM);
        QVERIFY(m_driver->waitForExit());
        QCOMPARE(m_driver->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_driver->process().exitCode(), 0);
        QVERIFY(modeOf(descriptorPath) != 0);
        QVERIFY(S_ISSOCK(modeOf(m_directory + "/driver.sock")));
    }

    // Each connection holds a descriptor; the soft limit must not be what locks callers out.
    void softDescriptorLimitIsRaisedToTheHardLimit() {
        rlimit own{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &own), 0);
        if (own.rlim_max != RLIM_INFINITY && own.rlim_max <= 256) {
            QSKIP("the hard limit leaves nothing to raise");
        }
        rlimit lowered = own;
        lowered.rlim_cur = 256;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        m_driver = std::make_unique<DriverRun>(driverProgram(), QStringList{"--dir", m_directory});
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &own), 0);
        QVERIFY(m_driver->waitUntilServing(m_directory));

        QFile limits("/proc/" + QString::number(m_driver->pid()) + "/limits");
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QRegularExpression openFiles("^Max open files +(\\S+) +(\\S+)", QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = openFiles.match(QString::fromUtf8(limits.readAll()));
        QVERIFY(match.hasMatch());
        QCOMPARE(match.captured(1), match.captured(2));
    }

    void secondDriverOnTheSameDirectoryKeepsItsFiles() {
        startDriver();
        DriverRun second(driverProgram(), {"--dir", m_directory});
        QVERIFY(second.waitUntilServing(m_directory));
        m_driver->signal(SIGTERM);
        QVERIFY(m_driver->waitForExit());
        QCOMPARE(m_driver->process().exitCode(), 0);
        QCOMPARE(replyObject(second.send("ping")).value("ok").toBool(), true);
        second.signal(SIGTERM);
        QVERIFY(second.waitForExit());
        QVERIFY(!QFile::exists(m_directory + "/driver.json"));
    }
};

QTEST_GUILESS_MAIN(DriverProgramTest)
#include "tst_DriverProgram.moc"
