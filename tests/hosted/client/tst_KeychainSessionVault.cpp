/*
 * Checks the keychain-backed session vault against an in-memory keychain that counts operations,
 * holds raw bytes, can lock an item and can fail a chosen operation with a given status. The
 * keychain is shared with the vault, so each test can plant or read stored bytes and check counts
 * behind it. Undecodable content must load as absent and be removed. A keychain status failure
 * must surface as a KeychainError carrying that status: unreadable from load, unwritable from
 * save.
 */
#include "hosted/client/KeychainError.h"
#include "hosted/client/KeychainSessionVault.h"
#include "tests/support/MemoryKeychain.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::MemoryKeychain;
using Operation = MemoryKeychain::Operation;

namespace {

// The vault and the keychain checks use these same two values; a mismatch would hide the vault's
// item.
const std::string service = "com.veltrune.macos.hosted-account.v2";
const std::string account = "session";

// Every field is fixed except the access token and session id (default s-1), so equal arguments
// give equal sessions.
HostedSession session(const char* accessToken, std::optional<QString> sessionId = QStringLiteral("s-1")) {
    return HostedSession{
        .accessToken = QString::fromUtf8(accessToken),
        .refreshToken = QStringLiteral("refresh"),
        .accessExpiresAt = QStringLiteral("2030-01-01T00:00:00Z"),
        .sessionId = std::move(sessionId),
        .user = HostedUser{.id = QStringLiteral("u-1"), .email = QStringLiteral("a@b.c"),
                           .displayName = QStringLiteral("Ana")},
    };
}

// Returns the KeychainError that the call throws; if it throws none, a fixed unreadable error
// comes back so the QCOMPARE still has a value to judge.
template <typename Call>
KeychainError keychainErrorOf(Call call) {
    try {
        call();
    } catch (const KeychainError& error) {
        return error;
    }
    return KeychainError::unreadable(1);
}

} // namespace

class KeychainSessionVaultTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<MemoryKeychain> keychain;
    std::unique_ptr<KeychainSessionVault> vault;

private Q_SLOTS:
    // Qt Test runs init before every test and data row, so counts start at zero and no item
    // remains.
    void init() {
        keychain = std::make_shared<MemoryKeychain>();
        vault = std::make_unique<KeychainSessionVault>(keychain, QString::fromStdString(service),
                                                       QString::fromStdString(account));
    }

    void emptyVault() {
        QVERIFY(!vault->load());
        vault->save(std::nullopt);
        QVERIFY(!vault->load());
        // Even an empty load must query without allowing user interaction.
        QVERIFY(!keychain->lastFindAllowedInteraction());
    }

    void saveAddsThenUpdates() {
        vault->save(session("first"));
        // Save tries Update first and falls back to Add only when no item exists; the second
        // save's Update succeeds, so Add stays at 1.
        QCOMPARE(keychain->calls(Operation::Update), 1);
        QCOMPARE(keychain->calls(Operation::Add), 1);
        QCOMPARE(keychain->item(service, account), std::optional(session("first").encode().toStdString()));

        vault->save(session("second"));
        QCOMPARE(keychain->calls(Operation::Update), 2);
        QCOMPARE(keychain->calls(Operation::Add), 1);
        QCOMPARE(vault->load(), std::optional(session("second")));
    }

    void everyLoadReadsTheKeychain() {
        vault->save(session("first"));
        keychain->setItem(service, account, session("changed elsewhere").encode().toStdString());
        QCOMPARE(vault->load(), std::optional(session("changed elsewhere")));
        // One Find, from the load alone: load reads the keychain rather than returning what was
        // last saved.
        QCOMPARE(keychain->calls(Operation::Find), 1);
    }

    void sessionWithoutIdRoundTrips() {
        vault->save(session("a", std::nullopt));
        // An absent session id is left out of the stored JSON, not written as null.
        QVERIFY(!QByteArray::fromStdString(*keychain->item(service, account)).contains("sessionId"));
        QCOMPARE(vault->load(), std::optional(session("a", std::nullopt)));
    }

    void nullSessionIdLoadsAbsent() {
        keychain->setItem(service, account,
                          "{\"accessToken\":\"a\",\"refreshToken\":\"refresh\",\"accessExpiresAt\":\"2030-01-01T00:00:00Z\","
                          "\"sessionId\":null,\"user\":{\"id\":\"u-1\",\"email\":\"a@b.c\",\"displayName\":\"Ana\"}}");
        QCOMPARE(vault->load(), std::optional(session("a", std::nullopt)));
    }

    // Rows: a missing user, non-JSON bytes, no bytes, JSON null, an array, a string that is not
    // UTF-8, and a number where a string belongs.
    void unreadableContentIsDeleted_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addRow("no user") << QByteArray(
            "{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"accessExpiresAt\":\"t\"}");
        QTest::addRow("not JSON") << QByteArray("\x01\x02 binary");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("null") << QByteArray("null");
        QTest::addRow("not an object") << QByteArray("[\"a\",\"r\"]");
        QTest::addRow("text that is not UTF-8") << QByteArray(
            "{\"accessToken\":\"\xff\",\"refreshToken\":\"r\",\"accessExpiresAt\":\"t\","
            "\"user\":{\"id\":\"u\",\"email\":\"e\",\"displayName\":\"d\"}}");
        QTest::addRow("wrong type") << QByteArray(
            "{\"accessToken\":1,\"refreshToken\":\"r\",\"accessExpiresAt\":\"t\","
            "\"user\":{\"id\":\"u\",\"email\":\"e\",\"displayName\":\"d\"}}");
    }
    void unreadableContentIsDeleted() {
        QFETCH(QByteArray, data);
        keychain->setItem(service, account, data.toStdString());
        QVERIFY(!vault->load());
        // Undecodable content is removed, so later loads do not meet it again.
        QVERIFY(!keychain->item(service, account));
    }

    void unreadableContentLoadsAbsentEvenWhenTheDeleteFails() {
        keychain->setItem(service, account, "garbage");
        keychain->failWith(Operation::Remove, keychain_status::internalError);
        // The failed removal is swallowed: load still reports no session.
        QVERIFY(!vault->load());
    }

    // A locked item is an access failure, not bad content: load throws with the status, issues no
    // Remove and keeps the item.
    void lockedItemIsUnreadableAndLeftAlone() {
        vault->save(session("kept"));
        keychain->lock(service, account);
        QCOMPARE(keychainErrorOf([&] { vault->load(); }),
                 KeychainError::unreadable(keychain_status::interactionNotAllowed));
        QVERIFY(!keychain->lastFindAllowedInteraction());
        QCOMPARE(keychain->calls(Operation::Remove), 0);
        QVERIFY(keychain->item(service, account));
    }

    void readFailuresCarryTheirStatus_data() {
        QTest::addColumn<KeychainStatus>("status");
        QTest::addRow("not available") << keychain_status::notAvailable;
        QTest::addRow("internal") << keychain_status::internalError;
        QTest::addRow("user canceled") << keychain_status::userCanceled;
    }
    // The Find status is carried unchanged inside the unreadable error.
    void readFailuresCarryTheirStatus() {
        QFETCH(KeychainStatus, status);
        keychain->failWith(Operation::Find, status);
        QCOMPARE(keychainErrorOf([&] { vault->load(); }), KeychainError::unreadable(status));
    }

    // A failed Update ends the save: it throws unwritable, Add stays at the first save's 1, and
    // the old bytes stay.
    void updateFailureTriesNoAdd() {
        vault->save(session("kept"));
        keychain->failWith(Operation::Update, keychain_status::interactionNotAllowed);
        QCOMPARE(keychainErrorOf([&] { vault->save(session("new")); }),
                 KeychainError::unwritable(keychain_status::interactionNotAllowed));
        QCOMPARE(keychain->calls(Operation::Add), 1);
        QCOMPARE(keychain->item(service, account), std::optional(session("kept").encode().toStdString()));
    }

    // The failed Add's status comes back as unwritable, and nothing is stored.
    void addFailureIsUnwritable() {
        keychain->failWith(Operation::Add, keychain_status::notAvailable);
        QCOMPARE(keychainErrorOf([&] { vault->save(session("new")); }),
                 KeychainError::unwritable(keychain_status::notAvailable));
        QVERIFY(!keychain->item(service, account));
    }

    // Unlike on load, a failed removal while saving nothing throws unwritable and keeps the item.
    void deleteFailureIsUnwritable() {
        vault->save(session("kept"));
        keychain->failWith(Operation::Remove, keychain_status::internalError);
        QCOMPARE(keychainErrorOf([&] { vault->save(std::nullopt); }),
                 KeychainError::unwritable(keychain_status::internalError));
        QVERIFY(keychain->item(service, account));
    }

    void savingNothingDeletes() {
        vault->save(session("gone"));
        vault->save(std::nullopt);
        QVERIFY(!keychain->item(service, account));
        QVERIFY(!vault->load());
    }

    // The same service with another account is a separate item, so each vault sees only its own.
    void itemIsAddressedByServiceAndAccount() {
        KeychainSessionVault other(keychain, QString::fromStdString(service), QStringLiteral("other"));
        vault->save(session("mine"));
        QVERIFY(!other.load());
        other.save(session("theirs"));
        QCOMPARE(vault->load(), std::optional(session("mine")));
    }
};

QTEST_GUILESS_MAIN(KeychainSessionVaultTest)
#include "tst_KeychainSessionVault.moc"
