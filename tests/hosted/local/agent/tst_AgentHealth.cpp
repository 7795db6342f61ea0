#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TaskRunner.h"

#include <QTcpServer>
#include <QtTest>

using namespace veltrune;
using veltrune::test::LoopbackHTTPServer;
using veltrune::test::runTask;

// The health probe over real HTTP against a loopback server.
class AgentHealthTest : public QObject {
    Q_OBJECT

private:
    static std::optional<LocalAgentHealth> probe(int port) {
        ProcessAgentControl agent(AgentHome::under("/nonexistent"), port, QStringLiteral("/nonexistent/systemctl"));
        return runTask(agent.health(), std::chrono::seconds(30));
    }

private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<LocalAgentHealth>>("expected");
        const std::optional<LocalAgentHealth> none;
        QTest::addRow("every field")
            << 200
            << QByteArray(R"({"ok":true,"service":"veltrune-agent","version":"2.1.0","build":57,"connectivity":"online","extra":1})")
            << std::optional<LocalAgentHealth>(LocalAgentHealth{true, QStringLiteral("veltrune-agent"), QStringLiteral("2.1.0"), 57,
                                                                QStringLiteral("online")});
        QTest::addRow("not ok, but the agent: returned as it is")
            << 200 << QByteArray(R"({"ok":false,"service":"veltrune-agent"})")
            << std::optional<LocalAgentHealth>(
                   LocalAgentHealth{false, QStringLiteral("veltrune-agent"), std::nullopt, std::nullopt, std::nullopt});
        QTest::addRow("optional members null")
            << 200 << QByteArray(R"({"ok":true,"service":"veltrune-agent","version":null,"build":null,"connectivity":null})")
            << std::optional<LocalAgentHealth>(
                   LocalAgentHealth{true, QStringLiteral("veltrune-agent"), std::nullopt, std::nullopt, std::nullopt});
        QTest::addRow("a whole build written with a fraction part")
            << 200 << QByteArray(R"({"ok":true,"service":"veltrune-agent","build":12.0})")
            << std::optional<LocalAgentHealth>(
                   LocalAgentHealth{true, QStringLiteral("veltrune-agent"), std::nullopt, 12, std::nullopt});
        QTest::addRow("another service") << 200 << QByteArray(R"({"ok":true,"service":"other-agent"})") << none;
        QTest::addRow("service name in other case") << 200 << QByteArray(R"({"ok":true,"service":"Veltrune-Agent"})") << none;
        QTest::addRow("503") << 503 << QByteArray(R"({"ok":true,"service":"veltrune-agent"})") << none;
        QTest::addRow("204") << 204 << QByteArray() << none;
        QTest::addRow("fractional build") << 200 << QByteArray(R"({"ok":true,"service":"veltrune-agent","build":12.5})") << none;
        QTest::addRow("build as text") << 200 << QByteArray(R"({"ok":true,"service":"veltrune-agent","build":"12"})") << none;
        QTest::addRow("no ok") << 200 << QByteArray(R"({"service":"veltrune-agent"})") << none;
        QTest::addRow("not JSON") << 200 << QByteArray("<html>ok</html>") << none;
        QTest::addRow("empty body") << 200 << QByteArray() << none;
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<LocalAgentHealth>, expected);
        LoopbackHTTPServer server;
        server.answer("/api/health/", status, body, {{"Content-Type", "application/json"}});
        QVERIFY(probe(server.url(QStringLiteral("/")).port()) == expected);
        QCOMPARE(server.received().size(), std::size_t(1));
        const auto& request = server.received().front();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/api/health/"));
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.body.isEmpty());
    }

    void nothingListeningGivesNoAnswer() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const int port = closed.serverPort();
        closed.close();
        QCOMPARE(probe(port), std::optional<LocalAgentHealth>());
    }
};

QTEST_GUILESS_MAIN(AgentHealthTest)
#include "tst_AgentHealth.moc"
