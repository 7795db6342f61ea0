/*
 * Exercises SecretServiceKeychain against a live Secret Service. Items are added, found, updated
 * and removed by service and account, data must come back byte-exact, items must be shared with
 * the secret-tool command, and names the service cannot carry must be refused. init gives each
 * test function a fresh service name, and cleanup removes alice and bob under that name and its
 * .other variant. Each function therefore starts from empty slots and leaves nothing behind, and
 * every outcome is checked as a keychain_status value.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

#include <string>

using namespace veltrune;

namespace {

// Copies every byte, including NULs, because the keychain calls take std::string.
std::string bytes(const QByteArray& array) {
    return array.toStdString();
}

} // namespace

// Runs against the Secret Service of the test session (an unlocked gnome-keyring). Every
// test uses a service name of its own, so runs in parallel never meet.
class SecretServiceKeychainTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so the name changes per function as well as per run.
    // Dropping the braces keeps them out of the service string.
    void init() { m_service = "com.veltrune.test." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

    // Items that were never added just give a status that is ignored here. This lets cleanup run
    // after any test, including a failed one.
    void cleanup() {
        for (const char* account : {"alice", "bob"}) {
            m_keychain.remove(m_service, account);
            m_keychain.remove(m_service + ".other", account);
        }
    }

    void addFindUpdateRemove() {
        std::string data;
        // On an empty slot find reports itemNotFound; false means prompting is not allowed.
        QCOMPARE(m_keychain.find(m_service, "alice", false, data), keychain_status::itemNotFound);
        QCOMPARE(m_keychain.add(m_service, "alice", "first"), keychain_status::success);
        QCOMPARE(m_keychain.find(m_service, "alice", false, data), keychain_status::success);
        QCOMPARE(data, std::string("first"));

        // add never overwrites: a second add on the same service and account returns
        // duplicateItem, and update is the way to replace the data.
        QCOMPARE(m_keychain.add(m_service, "alice", "again"), keychain_status::duplicateItem);
        QCOMPARE(m_keychain.update(m_service, "alice", "second"), keychain_status::success);
        QCOMPARE(m_keychain.find(m_service, "alice", false, data), keychain_status::success);
        QCOMPARE(data, std::string("second"));

        QCOMPARE(m_keychain.remove(m_service, "alice"), keychain_status::success);
        QCOMPARE(m_keychain.find(m_service, "alice", false, data), keychain_status::itemNotFound);
        // update and remove on a missing item both return itemNotFound, and update does not create
        // the item.
        QCOMPARE(m_keychain.update(m_service, "alice", "third"), keychain_status::itemNotFound);
        QCOMPARE(m_keychain.remove(m_service, "alice"), keychain_status::itemNotFound);
    }

    void itemsAreAddressedByServiceAndAccount() {
        QCOMPARE(m_keychain.add(m_service, "alice", "a"), keychain_status::success);
        QCOMPARE(m_keychain.add(m_service, "bob", "b"), keychain_status::success);
        QCOMPARE(m_keychain.add(m_service + ".other", "alice", "c"), keychain_status::success);

        // Items that share an account but not a service, or a service but not an account, are
        // separate. Changing bob and removing the .other alice must leave the first alice intact.
        QCOMPARE(m_keychain.update(m_service, "bob", "b2"), keychain_status::success);
        QCOMPARE(m_keychain.remove(m_service + ".other", "alice"), keychain_status::success);

        std::string data;
        QCOMPARE(m_keychain.find(m_service, "alice", false, data), keychain_status::success);
        QCOMPARE(data, std::string("a"));
        QCOMPARE(m_keychain.find(m_service, "bob", false, data), keychain_status::success);
        QCOMPARE(data, std::string("b2"));
        QCOMPARE(m_keychain.find(m_service + ".other", "alice", false, data), keychain_status::itemNotFound);
    }

    void dataRoundTripsByteExact_data() {
        QTest::addColumn<QByteArray>("data");
        // The explicit length of 9 keeps the leading and inner NULs in the array. Bytes that are
        // not valid UTF-8 show that the secret is carried as binary.
        QTest::addRow("NUL and bytes that are not UTF-8") << QByteArray("\0a\0\xff\xfe\x80\xc3(\n", 9);
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("UTF-8 text with trailing newline") << QByteArray("p\xc3\xa4ss w\xc3\xb6rd\n");
        // Each byte is i*7 mod 256; for example, i=37 gives 259 mod 256 = 3. Because 7 and 256
        // share no factor, every byte value recurs, so truncation or reordering would show.
        QByteArray large(70000, '\0');
        for (int i = 0; i < large.size(); ++i) {
            large[i] = static_cast<char>(i * 7 % 256);
        }
        QTest::addRow("70000 bytes") << large;
    }
    void dataRoundTripsByteExact() {
        QFETCH(QByteArray, data);
        // Pre-filled with stale, so a find that left data untouched would fail the compare, even
        // for the empty row.
        std::string found = "stale";
        QCOMPARE(m_keychain.add(m_service, "alice", bytes(data)), keychain_status::success);
        QCOMPARE(m_keychain.find(m_service, "alice", false, found), keychain_status::success);
        QCOMPARE(QByteArray::fromStdString(found), data);

        // update on an account never added refuses instead of creating it. After the add, update
        // replaces the one-byte placeholder with the full data.
        QCOMPARE(m_keychain.update(m_service, "bob", bytes(data)), keychain_status::itemNotFound);
        QCOMPARE(m_keychain.add(m_service, "bob", "x"), keychain_status::success);
        QCOMPARE(m_keychain.update(m_service, "bob", bytes(data)), keychain_status::success);
        // Here find is allowed to prompt; on an unlocked keyring the result must be the same.
        QCOMPARE(m_keychain.find(m_service, "bob", true, found), keychain_status::success);
        QCOMPARE(QByteArray::fromStdString(found), data);
    }

    void secretToolSeesTheSameItems() {
        // Where secret-tool is absent the test is skipped, so a missing tool is not counted as a
        // failure.
        const QString secretTool = QStandardPaths::findExecutable("secret-tool");
        if (secretTool.isEmpty()) {
            QSKIP("secret-tool is not installed");
        }
        const QString service = QString::fromStdString(m_service);
        QCOMPARE(m_keychain.add(m_service, "alice", "from the layer"), keychain_status::success);
        QProcess lookup;
        // secret-tool looks up by the attributes service and account. A match shows the keychain
        // stores items under those attribute names, with the raw data as the secret.
        lookup.start(secretTool, {"lookup", "service", service, "account", "alice"});
        QVERIFY(lookup.waitForFinished());
        QCOMPARE(lookup.exitCode(), 0);
        QCOMPARE(lookup.readAllStandardOutput(), QByteArray("from the layer"));

        QProcess store;
        store.start(secretTool, {"store", "--label=test", "service", service, "account", "bob"});
        // secret-tool store reads the secret from standard input. Closing the write channel ends
        // that input so the tool can finish.
        QVERIFY(store.waitForStarted());
        store.write("from secret-tool");
        store.closeWriteChannel();
        QVERIFY(store.waitForFinished());
        QCOMPARE(store.exitCode(), 0);
        std::string data;
        QCOMPARE(m_keychain.find(m_service, "bob", false, data), keychain_status::success);
        QCOMPARE(data, std::string("from secret-tool"));
        QCOMPARE(m_keychain.remove(m_service, "bob"), keychain_status::success);
        lookup.start(secretTool, {"lookup", "service", service, "account", "bob"});
        QVERIFY(lookup.waitForFinished());
        // After remove, the lookup exits with a non-zero code, so the item is gone for other
        // clients too.
        QVERIFY(lookup.exitCode() != 0);
    }

    void namesTheSecretServiceCannotCarry_data() {
        QTest::addColumn<QByteArray>("service");
        QTest::addColumn<QByteArray>("account");
        // Explicit lengths keep the embedded NUL. D-Bus strings cannot hold a NUL or bytes that
        // are not valid UTF-8.
        QTest::addRow("NUL in the account") << QByteArray("com.veltrune.test") << QByteArray("al\0ice", 6);
        QTest::addRow("NUL in the service") << QByteArray("com.veltrune\0.test", 18) << QByteArray("alice");
        QTest::addRow("account not UTF-8") << QByteArray("com.veltrune.test") << QByteArray("al\xffice");
        QTest::addRow("service not UTF-8") << QByteArray("com.veltrune.\xc3(") << QByteArray("alice");
    }
    void namesTheSecretServiceCannotCarry() {
        QFETCH(QByteArray, service);
        QFETCH(QByteArray, account);
        std::string data;
        // Every operation, not only add, must return invalidParameter for such names.
        QCOMPARE(m_keychain.find(bytes(service), bytes(account), false, data), keychain_status::invalidParameter);
        QCOMPARE(m_keychain.add(bytes(service), bytes(account), "x"), keychain_status::invalidParameter);
        QCOMPARE(m_keychain.update(bytes(service), bytes(account), "x"), keychain_status::invalidParameter);
        QCOMPARE(m_keychain.remove(bytes(service), bytes(account)), keychain_status::invalidParameter);
    }

private:
    // One keychain object serves all test functions; only m_service changes between them.
    SecretServiceKeychain m_keychain;
    std::string m_service;
};

QTEST_GUILESS_MAIN(SecretServiceKeychainTest)
#include "tst_SecretServiceKeychain.moc"
