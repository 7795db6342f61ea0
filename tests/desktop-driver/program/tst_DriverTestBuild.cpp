// The driver's timing behaviour, run against its test build with short time-outs and a
// slow scripted desktop: the receive timeout, the accessibility queue beside ping and gate,
// and the idle exit with its in-flight and passive rules.
#include "DriverClient.h"
#include "DriverRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

QString testableProgram() { return qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER_TESTABLE"); }

QJsonObject replyObject(const QByteArray& reply) { return QJsonDocument::fromJson(reply).object(); }

QByteArray line(const QJsonObject& request) { return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n'; }

// A memory figure of a process from /proc, in bytes ("VmRSS", "VmHWM"); -1 when unreadable.
qint64 memoryOf(qint64 pid, const QByteArray& field) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& row : status.readAll().split('\n')) {
        if (row.startsWith(field + ':')) {
            return row.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return -1;
}

// Starts the peak figure VmHWM afresh at the current resident size.
bool resetPeakMemory(qint64 pid) {
    QFile clear(QString("/proc/%1/clear_refs").arg(pid));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class DriverTestBuildTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_directory;
    std::unique_ptr<DriverRun> m_driver;
    QElapsedTimer m_sinceStart;

    void startDriver(const QMap<QString, int>& knobs) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = knobs.begin(); it != knobs.end(); ++it) {
            environment.insert("VELTRUNE_DRIVER_TEST_" + it.key(), QString::number(it.value()));
        }
        m_driver = std::make_unique<DriverRun>(testableProgram(), QStringList{"--dir", m_directory}, environment);
        QVERIFY(m_driver->waitUntilServing(m_directory));
        m_sinceStart.start();
    }

    bool isRunning() { return !m_driver->waitForExit(std::chrono::milliseconds(20)); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(testableProgram()).isExecutable());
        QVERIFY(m_root.isValid());
    }

    void init() {
        static int run = 0;
        m_directory = m_root.path() + "/d" + QString::number(++run);
    }

    void cleanup() { m_driver.reset(); }

    void silentClientIsDroppedAfterTheReceiveTimeout_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("nothing sent") << QByteArray();
        QTest::addRow("part of a line") << QByteArray("{\"op\":");
    }
    void silentClientIsDroppedAfterTheReceiveTimeout() {
        QFETCH(QByteArray, bytes);
        startDriver({{"RECEIVE_TIMEOUT_MS", 300}});
        DriverClient client(m_driver->socketPath());
        QVERIFY(client.write(bytes));
        QElapsedTimer waited;
        waited.start();
        QVERIFY(client.closedWithoutReply(std::chrono::seconds(10)));
        QVERIFY2(waited.elapsed() >= 250, qPrintable(QString::number(waited.elapsed())));
    }

    // Callers without the token whose lines are nearly all id: each costs the driver about
    // twice its line at most, all at once, and the memory goes back once they are gone.
    void longIdsBeforeTheTokenCostAboutTwiceTheLine() {
        // Time enough to send 64 MiB on a busy machine.
        startDriver({{"RECEIVE_TIMEOUT_MS", 120000}});
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
        constexpr int callers = 16;
        const QByteArray head = "{\"v\":1,\"token\":\"wrong\",\"op\":\"ping\",\"id\":\"";
        const QByteArray line = head + QByteArray(4194300 - head.size(), 'i') + "\"}";
        const qint64 before = memoryOf(m_driver->pid(), "VmRSS");
        QVERIFY(before > 0);
        QVERIFY(resetPeakMemory(m_driver->pid()));

        std::vector<std::unique_ptr<DriverClient>> clients;
        for (int index = 0; index < callers; ++index) {
            clients.push_back(std::make_unique<DriverClient>(m_driver->socketPath()));
            QVERIFY(clients.back()->write(line));
        }
        // Every line is held in full; now all of them end at once.
        for (const auto& client : clients) {
            QVERIFY(client->write("\n"));
        }
        for (const auto& client : clients) {
            const QJsonObject reply = replyObject(client->readAll());
            QCOMPARE(reply.value("error").toObject().value("code").toString(), "unauthorized");
            QCOMPARE(reply.value("id").toString().size(), line.size() - head.size() - 2);
        }
        const qint64 peak = memoryOf(m_driver->pid(), "VmHWM") - before;
        const qint64 allowed = qint64(callers) * line.size() * 5 / 2;
        qInfo("peak %.1f MiB for %d lines of 4 MiB", double(peak) / 1048576.0, callers);
        QVERIFY2(peak <= allowed, qPrintable(QString("peak %1 MiB for %2 lines of 4 MiB")
                                                 .arg(peak / 1048576.0, 0, 'f', 1)
                                                 .arg(callers)));
        clients.clear();
        QTRY_VERIFY_WITH_TIMEOUT(memoryOf(m_driver->pid(), "VmRSS") - before < 16 * 1048576, 5000);
    }

    // The time-out counts from the connection, not from the last byte: a caller that sends
    // one byte every tenth of a second is dropped as surely as one that sends nothing.
    void tricklingCallerIsDroppedAtTheTimeOut() {
        startDriver({{"RECEIVE_TIMEOUT_MS", 500}});
        DriverClient client(m_driver->socketPath());
        const QByteArray bytes = line(m_driver->request("ping"));
        QElapsedTimer waited;
        waited.start();
        bool closed = false;
        for (qsizetype index = 0; index + 1 < bytes.size() && waited.elapsed() < 5000; ++index) {
            if (!client.write(bytes.mid(index, 1))) {
                closed = true;
                break;
            }
            QThread::msleep(100);
        }
        QVERIFY(closed || client.closedWithoutReply(std::chrono::seconds(5)));
        QVERIFY2(waited.elapsed() >= 450 && waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
    }

    // A caller that sends its line in pieces within the time-out is served.
    void lineInPiecesWithinTheTimeOutIsServed() {
        startDriver({{"RECEIVE_TIMEOUT_MS", 2000}});
        DriverClient client(m_driver->socketPath());
        const QByteArray bytes = line(m_driver->request("ping", {{"id", "pieces"}}));
        for (qsizetype index = 0; index < bytes.size(); index += bytes.size() / 4 + 1) {
            QVERIFY(client.write(bytes.mid(index, bytes.size() / 4 + 1)));
            QThread::msleep(100);
        }
        QCOMPARE(replyObject(client.readAll()).value("id").toString(), "pieces");
    }

    // A caller that never reads its reply: the write gives up after the time-out, so the
    // request leaves the in-flight count and the idle exit comes.
    // The whole line must arrive within the time-out, so it is long enough for 3 MiB; a line
    // still on its way is no request yet, so the idle exit too waits long enough for it.
    void callerThatNeverReadsDoesNotHoldTheIdleExit() {
        startDriver({{"RECEIVE_TIMEOUT_MS", 8000}, {"IDLE_EXIT_MS", 8000}, {"IDLE_CHECK_MS", 50}});
        DriverClient client(m_driver->socketPath());
        // The reply repeats the id, far more than the socket buffers hold.
        QVERIFY(client.write(line(m_driver->request("ping", {{"id", QString(3 * 1024 * 1024, 'i')}}))));
        QVERIFY(m_driver->waitForExit(std::chrono::seconds(60)));
        QCOMPARE(m_driver->process().exitCode(), 0);
    }

    // The time-out ends only a write that makes no progress.
    void callerThatReadsSlowlyGetsTheWholeReply() {
        startDriver({{"RECEIVE_TIMEOUT_MS", 3000}});
        DriverClient client(m_driver->socketPath());
        const QString id(1024 * 1024, 'i');
        QVERIFY(client.write(line(m_driver->request("ping", {{"id", id}}))));
        QByteArray reply;
        while (true) {
            QThread::msleep(100);
            const QByteArray part = client.readSome(64 * 1024);
            if (part.isEmpty()) {
                break;
            }
            reply += part;
        }
        QCOMPARE(replyObject(reply).value("id").toString(), id);
    }

    void connectionThreadAnswersWhileADesktopOperationRuns_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("ok");
        QTest::addRow("ping") << "ping" << true;
        QTest::addRow("gate") << "gate" << true;
        QTest::addRow("unknown operation") << "PING" << false;
    }
    void connectionThreadAnswersWhileADesktopOperationRuns() {
        QFETCH(QString, op);
        QFETCH(bool, ok);
        startDriver({{"DESKTOP_DELAY_MS", 3000}});
        DriverClient slow(m_driver->socketPath());
        QVERIFY(slow.write(line(m_driver->request("state"))));
        QThread::msleep(200);

        QElapsedTimer answered;
        answered.start();
        QCOMPARE(replyObject(m_driver->send(op)).value("ok").toBool(), ok);
        QVERIFY2(answered.elapsed() < 2000, qPrintable(QString::number(answered.elapsed())));

        const QJsonObject slowReply = replyObject(slow.readAll());
        QCOMPARE(slowReply.value("result").toObject().value("op").toString(), "state");
        QVERIFY(answered.elapsed() >= 2000);
    }

    void desktopOperationsRunOneAfterAnother() {
        startDriver({{"DESKTOP_DELAY_MS", 300}});
        std::vector<std::unique_ptr<DriverClient>> clients;
        for (const char* op : {"state", "state", "sessions"}) {
            clients.push_back(std::make_unique<DriverClient>(m_driver->socketPath()));
            QVERIFY(clients.back()->write(line(m_driver->request(op))));
        }
        QList<QPair<qint64, qint64>> spans;
        for (const auto& client : clients) {
            const QJsonObject result = replyObject(client->readAll()).value("result").toObject();
            spans.append({result.value("startedNs").toInteger(), result.value("endedNs").toInteger()});
        }
        std::sort(spans.begin(), spans.end());
        for (qsizetype index = 1; index < spans.size(); ++index) {
            QVERIFY(spans[index - 1].second <= spans[index].first);
        }
    }

    void failureOtherThanADriverErrorIsInternal() {
        startDriver({{"DESKTOP_DELAY_MS", 0}});
        const QJsonObject reply = replyObject(m_driver->send("archive"));
        QCOMPARE(reply, (QJsonObject{{"id", "r1"},
                                     {"ok", false},
                                     {"error", QJsonObject{{"code", "internal"}, {"message", "Driver failure"}, {"sent", false}}}}));
        QCOMPARE(replyObject(m_driver->send("state")).value("ok").toBool(), true);
    }

    void idleDriverRemovesItsFilesAndExits() {
        startDriver({{"IDLE_EXIT_MS", 1000}, {"IDLE_CHECK_MS", 50}});
        QVERIFY(m_driver->waitForExit(std::chrono::seconds(20)));
        QVERIFY2(m_sinceStart.elapsed() >= 900, qPrintable(QString::number(m_sinceStart.elapsed())));
        QCOMPARE(m_driver->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_driver->process().exitCode(), 0);
        QVERIFY(!QFile::exists(m_directory + "/driver.json"));
        QVERIFY(!QFile::exists(m_directory + "/driver.sock"));
    }

    void passiveAndUnauthorizedRequestsDoNotPostponeTheIdleExit() {
        startDriver({{"IDLE_EXIT_MS", 1500}, {"IDLE_CHECK_MS", 50}});
        QJsonObject unauthorized = m_driver->request("ping");
        unauthorized.insert("token", "0");
        while (isRunning() && m_sinceStart.elapsed() < 10000) {
            DriverClient::request(m_driver->socketPath(), m_driver->request("ping", {{"passive", true}}));
            DriverClient::request(m_driver->socketPath(), unauthorized);
            DriverClient::exchange(m_driver->socketPath(), "not json\n");
            QThread::msleep(50);
        }
        QVERIFY(!isRunning());
        QVERIFY2(m_sinceStart.elapsed() < 4000, qPrintable(QString::number(m_sinceStart.elapsed())));
        QCOMPARE(m_driver->process().exitCode(), 0);
    }

    void requestPostponesTheIdleExit() {
        startDriver({{"IDLE_EXIT_MS", 2000}, {"IDLE_CHECK_MS", 50}});
        QThread::msleep(1000);
        QCOMPARE(replyObject(m_driver->send("ping")).value("ok").toBool(), true);
        const qint64 pinged = m_sinceStart.elapsed();
        QVERIFY(m_driver->waitForExit(std::chrono::seconds(20)));
        QVERIFY2(m_sinceStart.elapsed() >= pinged + 1900, qPrintable(QString::number(m_sinceStart.elapsed() - pinged)));
    }

    void requestInFlightHoldsTheIdleExit() {
        startDriver({{"IDLE_EXIT_MS", 300}, {"IDLE_CHECK_MS", 50}, {"DESKTOP_DELAY_MS", 2500}});
        DriverClient slow(m_driver->socketPath());
        QVERIFY(slow.write(line(m_driver->request("state", {{"passive", true}}))));
        const QJsonObject reply = replyObject(slow.readAll());
        QCOMPARE(reply.value("ok").toBool(), true);
        QVERIFY(m_sinceStart.elapsed() >= 2500);
        // Passive: the idle time still counts from the start, so the exit follows at once.
        QVERIFY(m_driver->waitForExit(std::chrono::seconds(5)));
        QCOMPARE(m_driver->process().exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(DriverTestBuildTest)
#include "tst_DriverTestBuild.moc"
