/*
 * Checks peerCredentials::userId and belongsTo on a fresh Unix socket pair made in init and closed
 * in cleanup. userId must report this process's effective user. belongsTo must accept the real
 * user and refuse every other id, and a pipe, which has no socket peer, yields no user and is
 * refused.
 */
#include "desktop-driver/server/PeerCredentials.h"

#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

using namespace veltrune::driver;

// The check that keeps every other user out, with the expected user injected: the peer of
// a socket pair is this process.
class PeerCredentialsTest : public QObject {
    Q_OBJECT

    int m_pair[2] = {-1, -1};

private Q_SLOTS:
    void init() { QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_pair), 0); }
    void cleanup() {
        ::close(m_pair[0]);
        ::close(m_pair[1]);
    }

    void peerOfThisUserIsAccepted() {
        // userId is compared with the effective user and belongsTo with the real one; these are
        // the same unless the process runs setuid.
        QCOMPARE(peerCredentials::userId(m_pair[0]), std::optional<uid_t>(::geteuid()));
        QVERIFY(peerCredentials::belongsTo(m_pair[0], ::getuid()));
    }

    void peerOfAnotherUserIsRefused_data() {
        QTest::addColumn<uid_t>("user");
        QTest::addRow("next user") << uid_t(::getuid() + 1);
        QTest::addRow("nobody") << uid_t(65534);
        // When the test runs as root it uses 1000 instead, so this row never names the current
        // user.
        QTest::addRow("root or the first user")
            << (::getuid() == 0 ? uid_t(1000) : uid_t(0));
    }
    void peerOfAnotherUserIsRefused() {
        QFETCH(uid_t, user);
        QVERIFY(!peerCredentials::belongsTo(m_pair[0], user));
    }

    void unknownPeerIsRefused() {
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        // A pipe end is not a socket, so no credentials can be read from it.
        QCOMPARE(peerCredentials::userId(pipeEnds[0]), std::nullopt);
        QVERIFY(!peerCredentials::belongsTo(pipeEnds[0], ::getuid()));
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
};

QTEST_GUILESS_MAIN(PeerCredentialsTest)
#include "tst_PeerCredentials.moc"
