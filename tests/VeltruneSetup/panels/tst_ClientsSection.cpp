// The clients section and its probe of the local web client: the kernel's socket tables, a real
// listener (running, no bytes sent), nothing listening, a late answer, a listener of another
// user, the checks on activation and "Check again", and the links.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/ClientsSection.h"
#include "VeltruneSetup/panels/LocalWebClientProbe.h"
#include "hosted/local/ProcNetTcp.h"

#include "hosted/local/VeltruneLinks.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace veltrune;
using namespace veltrune::test;

using Owners = std::vector<std::uint32_t>;
// Registers the list of user ids so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Owners)

namespace {

using State = LocalWebClientProbe::State;

// The heading line the kernel writes first; every row below except the junk one starts with it, so
// the parser must skip it.
const QByteArray header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// A line of /proc/net/tcp or /proc/net/tcp6.
QByteArray line(const QByteArray& local, const QByteArray& state, const QByteArray& uid) {
    // Fields follow the kernel's order: slot, local address:port, remote address, state, queues,
    // timers, retransmits, then uid as the eighth field. The state is hex, where 0A is listening
    // and 01 is established.
    return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  " + uid +
           "        0 12345 1 0000000000000000 100 0 0 10 0\n";
}

// The kernel's spelling of an IPv4 address: its 32-bit word as this machine holds it.
QByteArray v4(const char* dotted) {
    const quint32 network = qToBigEndian(QHostAddress(QString::fromLatin1(dotted)).toIPv4Address());
    quint32 word = 0;
    std::memcpy(&word, &network, 4);
    return QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
}

// Four 32-bit words, each read in native order as in v4; on a little-endian machine "::1" gives 24
// zeros and then "01000000".
QByteArray v6(const char* text) {
    Q_IPV6ADDR bytes = QHostAddress(QString::fromLatin1(text)).toIPv6Address();
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        quint32 word = 0;
        std::memcpy(&word, &bytes[i * 4], 4);
        out += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return out;
}

// A port is plain upper-case hex, four digits wide: 4820 gives "12D4".
QByteArray port(quint16 value) {
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

std::uint32_t ourUid() {
    return std::uint32_t(::getuid());
}

// A free port with nothing listening on it.
quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A listener that records what reaches it.
struct Listener {
    QTcpServer server;
    // Guarded pointers, so a socket that Qt deletes reads as null rather than dangling; the list's
    // size counts every accepted connection.
    QList<QPointer<QTcpSocket>> connections;
    // All bytes read from every connection, joined; the tests expect it to stay empty because the
    // probe sends nothing.
    QByteArray received;
    // Counts disconnections across all accepted sockets.
    int closed = 0;

    explicit Listener(quint16 wanted = 0) {
        // If the wanted port cannot be taken, the listener falls back to any free port; tests that
        // need the exact port compare port() with the one they asked for.
        if (!server.listen(QHostAddress::LocalHost, wanted)) {
            server.listen(QHostAddress::LocalHost, 0);
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Drains every pending connection, since one newConnection signal may stand for
            // several.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connections.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++closed; });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
};

// A listener that never takes a connection: its queue (one place) is filled, so the kernel leaves
// every further connection waiting for an answer that does not come.
struct StuckListener {
    // A raw socket instead of QTcpServer, so that the backlog can be set to 0 and nothing ever
    // accepts.
    int fd = -1;
    quint16 port = 0;
    std::vector<std::unique_ptr<QTcpSocket>> fillers;

    StuckListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // If bind or listen fails, the constructor returns with port still 0, and the test checks
        // for that before using the port.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 0) != 0) {
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Three connections, each given up to 200 ms, fill the one-place queue before the probe
        // connects.
        for (int i = 0; i < 3; ++i) {
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, port);
            filler->waitForConnected(200);
            fillers.push_back(std::move(filler));
        }
    }
    ~StuckListener() {
        // The filler sockets are closed before the listening socket.
        fillers.clear();
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Probe options with only the port changed; every other option keeps its default.
LocalWebClientProbeOptions optionsFor(quint16 probePort) {
    LocalWebClientProbeOptions options;
    options.port = probePort;
    return options;
}

ClientsSection* showSection(ScreenHarness& h, LocalWebClientProbeOptions options) {
    // The section sits in a page with 24-pixel margins and a stretch below it, so it keeps its
    // natural height at the top of the window.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* section = new ClientsSection(std::move(options));
    layout->addWidget(section);
    layout->addStretch(1);
    h.show(page, QSize(720, 420));
    return section;
}

QString subtitle(QWidget* root) {
    // The subtitle of the row named localWebRow, where the section spells out the probe's state.
    return byObjectName<VTRow>(root, QStringLiteral("localWebRow"))->subtitleText()->text();
}

} // namespace

class ClientsSectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void socketTables_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<Owners>("owners");
        QTest::addRow("loopback listener")
            << header + line(v4("127.0.0.1") + ":" + port(4820), "0A", "1000") << false << Owners{1000};
        QTest::addRow("every IPv4 address")
            << header + line(v4("0.0.0.0") + ":" + port(4820), "0A", "0") << false << Owners{0};
        QTest::addRow("another port")
            << header + line(v4("127.0.0.1") + ":" + port(4821), "0A", "1000") << false << Owners{};
        QTest::addRow("not listening")
            << header + line(v4("127.0.0.1") + ":" + port(4820), "01", "1000") << false << Owners{};
        QTest::addRow("another address")
            << header + line(v4("192.168.1.4") + ":" + port(4820), "0A", "1000") << false << Owners{};
        QTest::addRow("other loopback address")
            << header + line(v4("127.0.0.2") + ":" + port(4820), "0A", "1000") << false << Owners{};
        QTest::addRow("every address, IPv6")
            << header + line(v6("::") + ":" + port(4820), "0A", "1001") << true << Owners{1001};
        QTest::addRow("mapped loopback")
            << header + line(v6("::ffff:127.0.0.1") + ":" + port(4820), "0A", "7") << true << Owners{7};
        QTest::addRow("IPv6 loopback only")
            << header + line(v6("::1") + ":" + port(4820), "0A", "7") << true << Owners{};
        QTest::addRow("two listeners") << header + line(v4("127.0.0.1") + ":" + port(4820), "0A", "1000") +
                                              line(v4("0.0.0.0") + ":" + port(4820), "0A", "1002")
                                       << false << Owners{1000, 1002};
        // The kernel's hex is matched in either letter case; ":12d4" is 4820.
        QTest::addRow("lower-case hex")
            << header + line(v4("127.0.0.1").toLower() + ":12d4", "0a", "5") << false << Owners{5};
        // A line that ends after the state gives no owner rather than a failure.
        QTest::addRow("truncated line")
            << header + QByteArray("   0: 0100007F:12D4 00000000:0000 0A\n") << false << Owners{};
        // 4294967296 is 2^32, one past the largest 32-bit uid, so the line gives no owner.
        QTest::addRow("uid too large")
            << header + line(v4("127.0.0.1") + ":" + port(4820), "0A", "4294967296") << false << Owners{};
        // A 32-bit address in a table read as IPv6 matches nothing.
        QTest::addRow("address of the other family")
            << header + line(v4("127.0.0.1") + ":" + port(4820), "0A", "3") << true << Owners{};
        // Bytes that are no table at all must parse to no owners without failing.
        QTest::addRow("junk") << QByteArray("\0\xff::\n:\n 0: :\n", 13) << false << Owners{};
    }
    void socketTables() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ipv6);
        QFETCH(Owners, owners);
        // Parses the text, then asks for the owners at 4820, the probe's default port.
        QCOMPARE(ProcNetTcp::loopbackListenerOwners(ProcNetTcp::parse(text, ipv6), 4820), owners);
    }

    void theAddressAndTheRoot() {
        LocalWebClientProbe probe;
        QCOMPARE(probe.port(), quint16(4820));
        QCOMPARE(probe.address(), QStringLiteral("127.0.0.1:4820"));
        QCOMPARE(probe.url(), QUrl(QStringLiteral("http://127.0.0.1:4820/")));
        // Before any check, a probe reports checking, not stopped.
        QCOMPARE(probe.state(), State::checking);
    }

    void aListenerOfOursIsRunningAndGetsNoBytes() {
        ScreenHarness h;
        Listener listener;
        QVERIFY(listener.server.isListening());
        // The real socket tables: the listener is this process's, so the user's.
        auto* section = showSection(h, optionsFor(listener.port()));
        // QTRY keeps the event loop turning until the connection attempt and the owner check have
        // both finished.
        QTRY_COMPARE(section->probe().state(), State::running);
        h.settle();
        QCOMPARE(
            subtitle(h.window()),
            QStringLiteral("Running at 127.0.0.1:%1. Signs in as this Mac's account.").arg(listener.port()));
        QCOMPARE(h.window()->findChild<VTIconTile*>()->role(), VTRole::success);
        // The probe connects exactly once and closes; received staying empty shows that no request
        // was sent.
        QTRY_COMPARE(listener.connections.size(), 1);
        QTRY_COMPARE(listener.closed, 1);
        QCOMPARE(listener.received, QByteArray());
        // The button opens the probed address, here the listener's own port rather than 4820.
        click(byObjectName<VTButton>(h.window(), QStringLiteral("openLocalButton")));
        QCOMPARE(h.ui().openedUrls().value(0),
                 QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listener.port())));
    }

    void nothingListeningIsStopped() {
        ScreenHarness h;
        auto* section = new ClientsSection(optionsFor(freePort()));
        // Before it appears: checking, and nothing asked yet.
        QCOMPARE(section->probe().state(), State::checking);
        h.show(section, QSize(720, 420));
        // Showing the section starts the check, and a refused connection ends it in stopped.
        QTRY_COMPARE(section->probe().state(), State::stopped);
        h.settle();
        QCOMPARE(
            subtitle(h.window()),
            QStringLiteral(
                "Not running. Start it from a Veltrune checkout with ./webclient/run.sh, then check again."));
        // The stopped state offers Check again.
        QVERIFY(isShown(byObjectName<VTButton>(h.window(), QStringLiteral("checkAgainButton"))));
    }

    void anAnswerAfterTheLimitChangesNothing() {
        ScreenHarness h;
        Listener listener;
        LocalWebClientProbeOptions options = optionsFor(listener.port());
        // The limit runs on the harness's scheduler, so advancing by exactly 1.5 ends the check
        // before the event loop has delivered the connection's result.
        options.limitSeconds = 1.5;
        LocalWebClientProbe probe(options);
        launchTask(probe.check(), "probe under test");
        // The limit passes before the connection's answer is handled.
        h.ui().scheduler().advance(1.5);
        QTRY_COMPARE(probe.state(), State::stopped);
        // The listener may have seen the attempt; whatever it saw is closed, and the state stays.
        QTest::qWait(50);
        QCOMPARE(probe.state(), State::stopped);
        QCOMPARE(listener.received, QByteArray());
    }

    void aConnectionLeftWaitingStopsAtTheLimit() {
        ScreenHarness h;
        StuckListener stuck;
        QVERIFY(stuck.port != 0);
        auto* section = showSection(h, optionsFor(stuck.port));
        // Real time passes, so the connection is left waiting for real, yet the state stays
        // checking.
        QTest::qWait(100);
        h.settle();
        QCOMPARE(section->probe().state(), State::checking);
        QVERIFY(showsText(h.window(), QStringLiteral("Checking\u2026")));
        h.snapshot(QStringLiteral("panels-clients-checking"));
        // Two steps pin the default limit at 1.5 s: still checking at 1.4 s, stopped once another
        // 0.1 s has passed.
        h.advance(1.4);
        QCOMPARE(section->probe().state(), State::checking);
        h.advance(0.1);
        QTRY_COMPARE(section->probe().state(), State::stopped);
    }

    void aListenerOfAnotherUserIsStopped_data() {
        QTest::addColumn<std::optional<Owners>>("owners");
        // Every row has a real listener on the probed port, so only the owners decide. Stopped is
        // expected whenever the owners are not this user alone: a mix, an empty list, or
        // unreadable tables (nullopt).
        QTest::addRow("another user") << std::optional(Owners{ourUid() + 1});
        QTest::addRow("ours and another's") << std::optional(Owners{ourUid(), ourUid() + 1});
        QTest::addRow("no listener in the tables") << std::optional(Owners{});
        QTest::addRow("tables unreadable") << std::optional<Owners>();
    }
    void aListenerOfAnotherUserIsStopped() {
        QFETCH(std::optional<Owners>, owners);
        ScreenHarness h;
        Listener listener;
        LocalWebClientProbeOptions options = optionsFor(listener.port());
        // The callback stands in for reading the kernel's tables and ignores the port it is given.
        options.owners = [owners](quint16) { return owners; };
        auto* section = showSection(h, options);
        QTRY_COMPARE(section->probe().state(), State::stopped);
        h.settle();
        QVERIFY(isShown(byObjectName<VTButton>(h.window(), QStringLiteral("checkAgainButton"))));
        // With no running client the open button does not exist at all, rather than being hidden.
        QVERIFY(!byObjectName<VTButton>(h.window(), QStringLiteral("openLocalButton")));
    }

    void theOwnerCheckAsksForTheProbedPort() {
        ScreenHarness h;
        Listener listener;
        LocalWebClientProbeOptions options = optionsFor(listener.port());
        QList<quint16> asked;
        options.owners = [&asked](quint16 probed) {
            asked.append(probed);
            return std::optional(Owners{ourUid()});
        };
        // Our uid with owners of only our uid is the combination expected to give running.
        options.uid = ourUid();
        LocalWebClientProbe probe(options);
        launchTask(probe.check(), "probe under test");
        QTRY_COMPARE(probe.state(), State::running);
        // The callback is asked exactly once, for the listener's port.
        QCOMPARE(asked, QList<quint16>{listener.port()});
    }

    void activationAndCheckAgainCheckAgain() {
        ScreenHarness h;
        const quint16 probed = freePort();
        auto* section = showSection(h, optionsFor(probed));
        QTRY_COMPARE(section->probe().state(), State::stopped);
        h.settle();
        // The web client starts; the app comes back to the front.
        Listener listener(probed);
        // The listener must hold the probed port itself, or the probe would still find nothing
        // there.
        QCOMPARE(listener.port(), probed);
        QList<State> seen;
        connect(&section->probe(), &LocalWebClientProbe::stateChanged, this,
                [&seen](State state) { seen.append(state); });
        // Activation sets checking synchronously, before the event loop runs.
        AppActivation::shared().notifyBecameActive();
        QCOMPARE(section->probe().state(), State::checking);
        QTRY_COMPARE(section->probe().state(), State::running);
        // Exactly checking and then running, with no repeated or extra stateChanged emission.
        QCOMPARE(seen, (QList<State>{State::checking, State::running}));
        // It stops again; "Check again" is offered once the next check finds it gone.
        listener.server.close();
        // With the server closed, this activation's check ends in stopped.
        h.activate();
        QTRY_COMPARE(section->probe().state(), State::stopped);
        h.settle();
        // A new listener on the same port, started before the click so that the next check finds
        // it.
        Listener again(probed);
        seen.clear();
        click(byObjectName<VTButton>(h.window(), QStringLiteral("checkAgainButton")));
        // Clicking Check again also sets checking at once.
        QCOMPARE(section->probe().state(), State::checking);
        h.settle();
        QTRY_COMPARE(section->probe().state(), State::running);
        QCOMPARE(seen, (QList<State>{State::checking, State::running}));
        h.settle();
        QVERIFY(isShown(byObjectName<VTButton>(h.window(), QStringLiteral("openLocalButton"))));
    }

    void aSectionOffScreenDoesNotCheckOnActivation() {
        ScreenHarness h;
        auto* section = showSection(h, optionsFor(freePort()));
        QTRY_COMPARE(section->probe().state(), State::stopped);
        // While the section is hidden, activation leaves the state unchanged.
        section->hide();
        h.activate();
        QCOMPARE(section->probe().state(), State::stopped);
        section->show();
        // Showing the section again starts a check at once, without waiting for an activation.
        QCOMPARE(section->probe().state(), State::checking);
        QTRY_COMPARE(section->probe().state(), State::stopped);
    }

    void theWebApp() {
        ScreenHarness h;
        showSection(h, optionsFor(freePort()));
        const QUrl webApp = VeltruneLinks::webApp();
        QVERIFY(showsText(h.window(), webApp.host()));
        QVERIFY(showsText(h.window(), QStringLiteral("The same account, in any browser.")));
        auto* code = byObjectName<VTQRCode>(h.window(), QStringLiteral("webAppQRCode"));
        QCOMPARE(code->text(), webApp.toString());
        // The code is drawn 140 points square, and its accessible name carries the web app's host.
        QCOMPARE(code->codeSize(), 140.0);
        QCOMPARE(code->accessibleName(), QStringLiteral("QR code for ") + webApp.host());
        click(byObjectName<VTButton>(h.window(), QStringLiteral("openWebAppButton")));
        QCOMPARE(h.ui().openedUrls().value(0), webApp);
        // Either spelling of the section's heading passes.
        QVERIFY(showsText(h.window(), QStringLiteral("CLIENTS")) ||
                showsText(h.window(), QStringLiteral("Clients")));
    }

    void snapshots() {
        ScreenHarness h;
        {
            // Asks for 4820 but may end up on another port; leaving this scope closes the listener
            // before the stopped picture.
            Listener listener(4820);
            auto* section = showSection(h, optionsFor(listener.port()));
            QTRY_COMPARE(section->probe().state(), State::running);
            h.settle();
            h.snapshot(QStringLiteral("panels-clients-running"));
        }
        const quint16 probed = freePort();
        auto* section = showSection(h, optionsFor(probed));
        QTRY_COMPARE(section->probe().state(), State::stopped);
        h.settle();
        // A new section on a free port; the snapshot returns one path per appearance, so 2.
        QCOMPARE(h.snapshot(QStringLiteral("panels-clients-stopped")).size(), 2);
    }
};

QTEST_MAIN(ClientsSectionTest)
#include "tst_ClientsSection.moc"
