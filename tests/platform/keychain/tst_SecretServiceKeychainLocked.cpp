#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <string>

using namespace veltrune;

namespace {

const char* isolatedVariable = "VELTRUNE_KEYCHAIN_ISOLATED";

} // namespace

// The keychain with its keyring locked. Locking is for the whole session bus, so the test
// runs its checks in a private session with a keyring of its own: started normally, it runs
// itself again inside the test-services wrapper, with no display so that no prompt can show.
class SecretServiceKeychainLockedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockedKeyringPromptsOnlyWhenAllowed() {
        if (!runsHere()) {
            return;
        }
        SecretServiceKeychain keychain;
        addAliceAndLock(keychain);
        if (QTest::currentTestFailed()) {
            return;
        }

        std::string data = "untouched";
        QCOMPARE(keychain.find("com.veltrune.test", "alice", false, data), keychain_status::interactionNotAllowed);
        QCOMPARE(data, std::string("untouched"));
        QCOMPARE(keychain.find("com.veltrune.test", "bob", false, data), keychain_status::itemNotFound);
        QCOMPARE(keychain.update("com.veltrune.test", "alice", "new"), keychain_status::interactionNotAllowed);
        QCOMPARE(keychain.remove("com.veltrune.test", "alice"), keychain_status::interactionNotAllowed);
        QCOMPARE(keychain.add("com.veltrune.test", "bob", "new"), keychain_status::interactionNotAllowed);

        // Allowed to prompt, the keychain asks for the unlock; with no display the prompt
        // cannot be shown and ends as dismissed.
        QCOMPARE(keychain.find("com.veltrune.test", "alice", true, data), keychain_status::userCanceled);
        QCOMPARE(data, std::string("untouched"));
    }

private:
    // True inside the private session; outside it, runs the current test function there
    // (failing when that run fails) and returns false.
    static bool runsHere() {
        if (!qEnvironmentVariableIsEmpty(isolatedVariable)) {
            return true;
        }
        runIsolated(QTest::currentTestFunction());
        return false;
    }

    static void addAliceAndLock(SecretServiceKeychain& keychain) {
        QCOMPARE(keychain.add("com.veltrune.test", "alice", "secret"), keychain_status::success);
        QProcess lock;
        lock.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                 "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                 "array:objpath:/org/freedesktop/secrets/aliases/default"});
        QVERIFY(lock.waitForFinished());
        QCOMPARE(lock.exitCode(), 0);
    }

    static void runIsolated(const char* function) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(isolatedVariable, "1");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(qEnvironmentVariable("VELTRUNE_WITH_TEST_SERVICES"),
                    {QCoreApplication::applicationFilePath(), QString::fromLatin1(function)});
        QVERIFY2(child.waitForFinished(60000), "the isolated run did not finish");
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }
};

QTEST_GUILESS_MAIN(SecretServiceKeychainLockedTest)
#include "tst_SecretServiceKeychainLocked.moc"
