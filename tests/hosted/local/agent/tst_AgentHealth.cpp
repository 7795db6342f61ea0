/*
 * Tests the health probe of ProcessAgentControl against a real loopback HTTP server, and the rule
 * that an answer counts only when the port's listener belongs to the current user. answers feeds
 * scripted HTTP replies and compares the parsed LocalAgentHealth, along with the exact request
 * sent. The ownership slots call LocalAgentHealth::fromOwnListener with a scripted listener table.
 * Under root they also probe a real listener forked as another user. A closed port checks that
 * nothing listening gives no answer.
 */
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TaskRunner.h"

#include <QTcpServer>
#include <QtTest>

#include <cstring>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltrune;
using veltrune::test::LoopbackHTTPServer;
using veltrune::test::runTask;

// The health probe over real HTTP against a loopback server.
class AgentHealthTest : public QObject {
    Q_OBJECT

private:
    // The home and systemctl paths point nowhere, so only the port reaches the probe; each call
    // builds its own control.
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
        // Unknown keys are ignored, and every known field is kept as sent.
        QTest::addRow("every field")
            << 200
            << QByteArray(R"({"ok":true,"service":"veltrune-agent","version":"2.1.0","build":57,"connectivity":"online","extra":1})")
            << std::optional<LocalAgentHealth>(LocalAgentHealth{true, QStringLiteral("veltrune-agent"), QStringLiteral("2.1.0"), 57,
                                                                QStringLiteral("online")});
        // A false ok still gives a health value as long as the service name matches.
        QTest::addRow("not ok, but the agent: returned as it is")
            << 200 << QByteArray(R"({"ok":false,"service":"veltrune-agent"})")
            << std::optional<LocalAgentHealth>(
                   LocalAgentHealth{false, QStringLiteral("veltrune-agent"), std::nullopt, std::nullopt, std::nullopt});
        QTest::addRow("optional members null")
            << 200 << QByteArray(R"({"ok":true,"service":"veltrune-agent","version":null,"build":null,"connectivity":null})")
            << std::optional<LocalAgentHealth>(
                   LocalAgentHealth{true, QStringLiteral("veltrune-agent"), std::nullopt, std::nullopt, std::nullopt});
        // A whole number written as 12.0 is accepted as build 12; 12.5 and the text "12" further
        // down are refused.
        QTest::addRow("a whole build written with a fraction part")
            << 200 << QByteArray(R"({"ok":true,"service":"veltrune-agent","build":12.0})")
            << std::optional<LocalAgentHealth>(
                   LocalAgentHealth{true, QStringLiteral("veltrune-agent"), std::nullopt, 12, std::nullopt});
        QTest::addRow("another service") << 200 << QByteArray(R"({"ok":true,"service":"other-agent"})") << none;
        // The service name must match exactly, case included.
        QTest::addRow("service name in other case") << 200 << QByteArray(R"({"ok":true,"service":"Veltrune-Agent"})") << none;
        // A status other than 200 gives no answer, even with a valid body.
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
        // Only the port is taken from the server's URL; the probe builds its own URL with the
        // health path.
        QVERIFY(probe(server.url(QStringLiteral("/")).port()) == expected);
        // Exactly one plain GET to the health path, with no Authorization header and no body.
        QCOMPARE(server.received().size(), std::size_t(1));
        const auto& request = server.received().front();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/api/health/"));
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.body.isEmpty());
    }

    void onlyTheUsersOwnListenerIsBelieved_data() {
        // The user ids of the listeners the table reports for the port; none means the tables
        // could not be read.
        QTest::addColumn<std::optional<std::vector<std::uint32_t>>>("owners");
        QTest::addColumn<bool>("believed");
        using Owners = std::optional<std::vector<std::uint32_t>>;
        // 1000 is the current user as passed to fromOwnListener below.
        QTest::addRow("the user's") << Owners(std::vector<std::uint32_t>{1000}) << true;
        QTest::addRow("the user's on IPv4 and IPv6") << Owners(std::vector<std::uint32_t>{1000, 1000}) << true;
        QTest::addRow("another user's") << Owners(std::vector<std::uint32_t>{1001}) << false;
        QTest::addRow("root's") << Owners(std::vector<std::uint32_t>{0}) << false;
        // Believed only when there is at least one listener and every one belongs to the user; a
        // mix, an empty list and unreadable tables are all refused.
        QTest::addRow("the user's beside another's") << Owners(std::vector<std::uint32_t>{1000, 1001}) << false;
        QTest::addRow("no listener found") << Owners(std::vector<std::uint32_t>{}) << false;
        QTest::addRow("tables unreadable") << Owners() << false;
    }
    void onlyTheUsersOwnListenerIsBelieved() {
        QFETCH(std::optional<std::vector<std::uint32_t>>, owners);
        QFETCH(bool, believed);
        const QByteArray body(R"({"ok":true,"service":"veltrune-agent","version":"2.1.0"})");
        quint16 asked = 0;
        // Records which port was looked up and returns the row's owners.
        const ProcNetTcp::ListenerOwners table = [&asked, owners](quint16 port) {
            asked = port;
            return owners;
        };
        // 4793 is passed through to the table as the port, and 1000 is the user every owner must
        // match.
        QCOMPARE(LocalAgentHealth::fromOwnListener(body, 4793, table, 1000).has_value(), believed);
        QCOMPARE(asked, quint16(4793));
        // Whatever the listener, an answer that is no health stays none.
        QVERIFY(!LocalAgentHealth::fromOwnListener(QByteArray("{}"), 4793, table, 1000));
    }

    // A real listener of another user on the health port: a child process that drops to
    // "nobody" before it makes its socket, so the kernel's tables name that user.
    void anotherUsersListenerGivesNoAnswer() {
        if (::geteuid() != 0) {
            QSKIP("making a listener of another user needs root; the owner check is covered by the table above");
        }
        // The child writes one byte to this pipe once it listens, so the parent probes only after
        // the port is bound.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        // Binds a loopback port the system picks and frees it again, which gives the child a port
        // number that was free a moment ago.
        QTcpServer free;
        QVERIFY(free.listen(QHostAddress::LocalHost));
        const quint16 port = free.serverPort();
        free.close();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(ready[0]);
            // The group is dropped before the user, because after setuid the process can no longer
            // change its group. A failure ends the child before it writes, so the parent reads no
            // byte.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            // SO_REUSEADDR lets the child bind the port the parent has just closed.
            const int yes = 1;
            ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(listener, 8) != 0) {
                ::_exit(3);
            }
            // A complete health answer that the body check alone would believe, so a none result
            // can come only from the owner check.
            static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 56\r\n"
                                         "Connection: close\r\n\r\n"
                                         "{\"ok\":true,\"service\":\"veltrune-agent\",\"version\":\"6.6.6\"}";
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
            // Serves every connection the same answer until the parent kills it; a failed accept
            // is simply retried.
            for (;;) {
                const int peer = ::accept(listener, nullptr, nullptr);
                if (peer < 0) {
                    continue;
                }
                char request[4096];
                [[maybe_unused]] const ssize_t read = ::read(peer, request, sizeof request);
                [[maybe_unused]] const ssize_t written = ::write(peer, answer, sizeof answer - 1);
                ::close(peer);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // If the child exits before writing, read returns 0 rather than 1, because every write end
        // of the pipe is then closed.
        const bool listening = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // Kills and reaps the child whatever the checks below decide.
        const auto stop = qScopeGuard([child] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        QVERIFY2(listening, "the other user's listener did not start");
        // The body would pass, so no answer shows that the listener's owner was checked.
        QCOMPARE(probe(port), std::optional<LocalAgentHealth>());
    }

    void nothingListeningGivesNoAnswer() {
        // Closing the server right after it listens leaves a port with nothing on it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const int port = closed.serverPort();
        closed.close();
        QCOMPARE(probe(port), std::optional<LocalAgentHealth>());
    }
};

QTEST_GUILESS_MAIN(AgentHealthTest)
#include "tst_AgentHealth.moc"
