/*
 * Tests the in-memory session vault, whose public session field is the state that load returns and
 * save replaces. It starts empty or with a session given to its constructor. A later save replaces
 * the held session, and saving nothing clears it.
 */
#include "hosted/client/MemorySessionVault.h"

#include <QtTest>

using namespace veltrune;

namespace {

// Every field is fixed except the access token and session id, so equal arguments give equal
// sessions.
HostedSession session(const QString& accessToken, std::optional<QString> sessionId) {
    return HostedSession{
        .accessToken = accessToken,
        .refreshToken = QStringLiteral("refresh"),
        .accessExpiresAt = QStringLiteral("2030-01-01T00:00:00Z"),
        .sessionId = std::move(sessionId),
        .user = HostedUser{.id = QStringLiteral("u"), .email = QStringLiteral("e"), .displayName = QStringLiteral("d")},
    };
}

} // namespace

class MemorySessionVaultTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyVault() {
        MemorySessionVault vault;
        QVERIFY(!vault.load());
        vault.save(std::nullopt);
        QVERIFY(!vault.load());
        QVERIFY(!vault.session);
    }

    void startsWithTheGivenSession() {
        MemorySessionVault vault(session(QStringLiteral("a"), std::nullopt));
        QCOMPARE(vault.load(), std::optional(session(QStringLiteral("a"), std::nullopt)));
    }

    void laterSaveReplacesAndAbsentClears() {
        MemorySessionVault vault;
        vault.save(session(QStringLiteral("first"), QStringLiteral("s-1")));
        vault.save(session(QStringLiteral("second"), std::nullopt));
        QCOMPARE(vault.load(), std::optional(session(QStringLiteral("second"), std::nullopt)));
        // Load returns exactly what the field holds.
        QCOMPARE(vault.session, vault.load());

        vault.save(std::nullopt);
        QVERIFY(!vault.load());
    }

    void sessionFieldIsWhatLoads() {
        MemorySessionVault vault;
        // A value written straight into the field, without save, is what the next load returns.
        vault.session = session(QStringLiteral("set directly"), std::nullopt);
        QCOMPARE(vault.load(), vault.session);
    }
};

QTEST_GUILESS_MAIN(MemorySessionVaultTest)
#include "tst_MemorySessionVault.moc"
