#include "platform/keychain/SecretServiceKeychain.h"

#include <QtTest>

#include <string>

using namespace veltrune;

// Registered with a session bus address that leads nowhere: no Secret Service can be
// reached, and every call says so with a status instead of keeping anything elsewhere.
class SecretServiceKeychainUnavailableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyCallFailsWithNotAvailable() {
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent"));
        SecretServiceKeychain keychain;
        std::string data = "untouched";
        QCOMPARE(keychain.find("com.veltrune.test", "alice", false, data), keychain_status::notAvailable);
        QCOMPARE(keychain.find("com.veltrune.test", "alice", true, data), keychain_status::notAvailable);
        QCOMPARE(data, std::string("untouched"));
        QCOMPARE(keychain.add("com.veltrune.test", "alice", "secret"), keychain_status::notAvailable);
        QCOMPARE(keychain.update("com.veltrune.test", "alice", "secret"), keychain_status::notAvailable);
        QCOMPARE(keychain.remove("com.veltrune.test", "alice"), keychain_status::notAvailable);
        // A second round goes through the same path again, not through a cached failure.
        QCOMPARE(keychain.find("com.veltrune.test", "alice", false, data), keychain_status::notAvailable);
    }
};

QTEST_GUILESS_MAIN(SecretServiceKeychainUnavailableTest)
#include "tst_SecretServiceKeychainUnavailable.moc"
