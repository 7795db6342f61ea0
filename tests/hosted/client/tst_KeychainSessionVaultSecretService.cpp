/*
 * Runs the vault against the real Secret Service, saving a session through one vault and loading
 * it through a new vault built on a new keychain object. Each test object uses a service name with
 * a random suffix, so its items stay apart from those of other runs. Cleanup removes the item
 * after every test by saving nothing.
 */
#include "hosted/client/KeychainSessionVault.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <QDirIterator>
#include <QFile>
#include <QUuid>
#include <QtTest>

using namespace veltrune;

namespace {

// Whether any file under the folder holds the bytes.
bool anyFileContains(const QString& folder, const QByteArray& bytes) {
    // Walks every file, hidden ones included, through all subfolders; a file that fails to open is
    // skipped rather than counted.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The vault over the session's real Secret Service (the test command provides a private,
// unlocked one).
class KeychainSessionVaultSecretServiceTest : public QObject {
    Q_OBJECT

private:
    const QString service = QStringLiteral("com.veltrune.test.hosted-account.") + QUuid::createUuid().toString(QUuid::WithoutBraces);

private Q_SLOTS:
    void cleanup() {
        KeychainSessionVault(std::make_shared<SecretServiceKeychain>(), service, QStringLiteral("session"))
            .save(std::nullopt);
    }

    void sessionSurvivesANewVault() {
        const QString token = QStringLiteral("access-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const HostedSession session{
            .accessToken = token,
            .refreshToken = QStringLiteral("refresh-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
            .accessExpiresAt = QStringLiteral("2030-01-01T00:00:00Z"),
            .sessionId = QStringLiteral("s-1"),
            .user = HostedUser{.id = QStringLiteral("u-1"), .email = QStringLiteral("a@b.c"),
                               .displayName = QStringLiteral("Ana \u00d6")},
        };
        {
            KeychainSessionVault vault(std::make_shared<SecretServiceKeychain>(), service, QStringLiteral("session"));
            vault.save(session);
            // The second save meets an item that already exists.
            vault.save(session);
        }
        // A new vault and a new keychain object, so the load can only come from the Secret Service
        // itself.
        KeychainSessionVault restarted(std::make_shared<SecretServiceKeychain>(), service, QStringLiteral("session"));
        QCOMPARE(restarted.load(), std::optional(session));

        // The token is nowhere in the clear in the data and settings folders.
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const QString folder = qEnvironmentVariable(variable);
            // An unset variable is skipped; for each set folder, the token's UTF-8 bytes are
            // searched for in every file under it.
            if (!folder.isEmpty()) {
                QVERIFY2(!anyFileContains(folder, token.toUtf8()), variable);
            }
        }

        // Saving nothing removes the item, and a third vault confirms that nothing loads.
        restarted.save(std::nullopt);
        QVERIFY(!KeychainSessionVault(std::make_shared<SecretServiceKeychain>(), service, QStringLiteral("session"))
                     .load());
    }
};

QTEST_GUILESS_MAIN(KeychainSessionVaultSecretServiceTest)
#include "tst_KeychainSessionVaultSecretService.moc"
