/*
 * Runs the built program named by VELTRUNE_VAULT as a separate process and checks both sides of
 * each run. runVault writes one request to standard input and collects the exit code and both
 * output streams, which VERIFY_FAILED and VERIFY_SUCCEEDED compare against the two allowed
 * outcomes. The test's own SecretServiceKeychain connection places items before a run and reads
 * them back afterwards through item. init picks a fresh account for each test, and cleanup removes
 * that account from both services, so no test sees another's items.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <optional>
#include <string>

using namespace veltrune;

namespace {

// These two names are used to place and inspect items directly, so they have to equal the services
// the program itself reads and writes.
const std::string currentService = "com.veltrune.hosted-agent.v2";
const std::string legacyService = "com.veltrune.hosted-agent";
// The single line the program writes to standard error on any failure, whatever the cause.
const QByteArray failureLine = "Veltrune Keychain operation failed\n";

// exitCode stays at -1 when the program did not start, ran past the timeout or ended abnormally,
// so every comparison of it then fails.
struct Run {
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

Run runVault(const QByteArray& input, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("VELTRUNE_VAULT"), {});
    Run run;
    if (!process.waitForStarted()) {
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    // A crash or signal counts as abnormal here and leaves the run at its defaults rather than
    // reporting a code.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.error = process.readAllStandardError();
    return run;
}

// Compact JSON contains no whitespace, and QJsonDocument encodes the strings as UTF-8, so emoji
// accounts reach the program as multi-byte text.
QByteArray request(const QString& action, const QString& account, std::optional<QString> secret = std::nullopt) {
    QJsonObject object{{"action", action}, {"account", account}};
    if (secret) {
        object.insert("secret", *secret);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// A failed run: exit status 1, nothing on standard output, exactly the one line on standard error.
#define VERIFY_FAILED(run)                                                                                             \
    do {                                                                                                               \
        const Run& failed_ = (run);                                                                                    \
        QCOMPARE(failed_.exitCode, 1);                                                                                 \
        QCOMPARE(failed_.output, QByteArray());                                                                        \
        QCOMPARE(failed_.error, failureLine);                                                                          \
    } while (false)

// Each check is wrapped in do/while(false) so the macro is one statement. QCOMPARE returns from
// the test function on the first mismatch. Standard error is compared first so an unexpected
// message is what the failure report shows.
#define VERIFY_SUCCEEDED(run, expectedOutput)                                                                          \
    do {                                                                                                               \
        const Run& succeeded_ = (run);                                                                                 \
        QCOMPARE(succeeded_.error, QByteArray());                                                                      \
        QCOMPARE(succeeded_.exitCode, 0);                                                                              \
        QCOMPARE(succeeded_.output, QByteArray(expectedOutput));                                                       \
    } while (false)

// Runs the built VeltruneVault against the Secret Service of the test session. Every test
// uses an account of its own, so the fixed service names are shared safely with parallel runs.
class VeltruneVaultTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The prefix is 14 characters and the UUID without braces is 36, so every account is 50
        // ASCII characters.
        m_account = "veltrune-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    // Statuses are ignored because most tests leave one or both items absent.
    void cleanup() {
        for (const auto& service : {currentService, legacyService}) {
            m_keychain.remove(service, m_account.toStdString());
        }
    }

    // The 16384-byte boundary seen through the process. The larger request fails without replacing
    // the first secret.
    void inputOfAtMost16384BytesIsHandled() {
        QByteArray input = request("write", m_account, "first");
        input += QByteArray(16384 - input.size(), ' ');
        VERIFY_SUCCEEDED(runVault(input), "");
        QCOMPARE(item(currentService), std::optional<QByteArray>("first"));

        QByteArray larger = request("write", m_account, "other");
        larger += QByteArray(16385 - larger.size(), ' ');
        VERIFY_FAILED(runVault(larger));
        QCOMPARE(item(currentService), std::optional<QByteArray>("first"));
    }

    // A request followed by 100000 spaces still fails and stores nothing.
    void inputOver16384BytesTouchesNothing() {
        QByteArray input = request("write", m_account, "s");
        input += QByteArray(100000, ' ');
        VERIFY_FAILED(runVault(input));
        QCOMPARE(item(currentService), std::nullopt);
    }

    // Decoding errors, type errors, an empty account and unknown or miscased actions all end the
    // same way: exit 1 with the single failure line. The fixed account "veltrune-test" is never
    // stored because every row is rejected.
    void rejectedRequests_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("not JSON") << QByteArray("read");
        QTest::addRow("not an object") << QByteArray("[\"read\"]");
        QTest::addRow("account missing") << QByteArray("{\"action\":\"read\"}");
        QTest::addRow("action not text") << QByteArray("{\"action\":true,\"account\":\"a\"}");
        QTest::addRow("not UTF-8") << QByteArray("{\"action\":\"read\",\"account\":\"\xff\"}");
        QTest::addRow("empty account") << request("read", "");
        QTest::addRow("Read is unknown") << request("Read", "veltrune-test");
        QTest::addRow("unknown action") << request("list", "veltrune-test");
    }
    void rejectedRequests() {
        QFETCH(QByteArray, input);
        VERIFY_FAILED(runVault(input));
    }

    void accountIsCountedInGraphemeClusters() {
        // A thumbs-up with a skin tone: one character of 8 bytes.
        const QString thumb = QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
        // With the 50-character account, 206 thumbs give 256 clusters in 1698 UTF-8 bytes, which
        // is accepted. One thumb more gives 257, which is rejected.
        const QString account = m_account + thumb.repeated(256 - m_account.size());
        VERIFY_SUCCEEDED(runVault(request("write", account, "s")), "");
        std::string data;
        QCOMPARE(m_keychain.find(currentService, account.toStdString(), false, data), keychain_status::success);
        // Removed here because cleanup only removes the plain test account.
        VERIFY_SUCCEEDED(runVault(request("remove", account)), "");

        VERIFY_FAILED(runVault(request("write", account + thumb, "s")));
        QCOMPARE(m_keychain.find(currentService, (account + thumb).toStdString(), false, data),
                 keychain_status::itemNotFound);
    }

    // The member text is spliced into the JSON as is; the empty string adds no secret member.
    void writeNeedsASecret_data() {
        QTest::addColumn<QString>("secretMember");
        QTest::addRow("missing") << QString();
        QTest::addRow("null") << ",\"secret\":null";
        QTest::addRow("empty") << ",\"secret\":\"\"";
    }
    void writeNeedsASecret() {
        QFETCH(QString, secretMember);
        const QString input = "{\"action\":\"write\",\"account\":\"" + m_account + "\"" + secretMember + "}";
        VERIFY_FAILED(runVault(input.toUtf8()));
        QCOMPARE(item(currentService), std::nullopt);
    }

    // The second write has an extra member and a different key order and still replaces the
    // secret. A read ignores its secret member, and nothing is ever written under legacyService.
    void writeThenReadAndReplace() {
        VERIFY_SUCCEEDED(runVault(request("write", m_account, "one")), "");
        VERIFY_SUCCEEDED(runVault(request("read", m_account, "ignored")), "one");
        const QByteArray withExtraKeys =
            "{\"action\":\"write\",\"extra\":{\"x\":1},\"account\":\"" + m_account.toUtf8() + "\",\"secret\":\"two\"}";
        VERIFY_SUCCEEDED(runVault(withExtraKeys), "");
        VERIFY_SUCCEEDED(runVault(request("read", m_account)), "two");
        QCOMPARE(item(currentService), std::optional<QByteArray>("two"));
        QCOMPARE(item(legacyService), std::nullopt);
    }

    void secretBytesAreExact() {
        // NUL, a multi-byte character and a trailing newline, written through the program.
        const QByteArray written = "{\"action\":\"write\",\"account\":\"" + m_account.toUtf8() +
                                   "\",\"secret\":\"a\\u0000b\\u00e9\\n\"}";
        VERIFY_SUCCEEDED(runVault(written), "");
        // The escapes decode to six bytes, and read prints exactly those, with no added newline or
        // escaping.
        const QByteArray expected("a\0b\xc3\xa9\n", 6);
        QCOMPARE(item(currentService), std::optional<QByteArray>(expected));
        VERIFY_SUCCEEDED(runVault(request("read", m_account)), expected);

        // Bytes that are not UTF-8, stored by another program, come back unchanged.
        const QByteArray binary("\xff\x00\xfe\x80 x", 6);
        // Update here replaces the secret written above with bytes that are not UTF-8, bypassing
        // the program.
        QCOMPARE(m_keychain.update(currentService, m_account.toStdString(), binary.toStdString()),
                 keychain_status::success);
        VERIFY_SUCCEEDED(runVault(request("read", m_account)), binary);
    }

    // A read with only a legacy item prints it and copies it to the current service. After the
    // legacy item is removed, the copy alone answers.
    void readCopiesTheLegacyItem() {
        const QByteArray legacy("legacy\0\xff", 8);
        QCOMPARE(m_keychain.add(legacyService, m_account.toStdString(), legacy.toStdString()),
                 keychain_status::success);
        VERIFY_SUCCEEDED(runVault(request("read", m_account)), legacy);
        QCOMPARE(item(currentService), std::optional<QByteArray>(legacy));
        QCOMPARE(item(legacyService), std::optional<QByteArray>(legacy));

        // From now on the current item answers, even without the legacy one.
        QCOMPARE(m_keychain.remove(legacyService, m_account.toStdString()), keychain_status::success);
        VERIFY_SUCCEEDED(runVault(request("read", m_account)), legacy);
    }

    // Each row seeds a current item first. A read with standard output closed must fail and leave
    // the item as it was. A write prints nothing, so it still exits 0 and stores "new".
    void closedStandardOutput_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<int>("exitCode");
        // Eight bytes are what a descriptor of the Secret Service connection taking the closed
        // number (an eventfd) would accept.
        QTest::addRow("read, six bytes") << "read" << QByteArray("secret") << 1;
        QTest::addRow("read, eight bytes") << "read" << QByteArray("12345678") << 1;
        QTest::addRow("write prints nothing") << "write" << QByteArray("12345678") << 0;
    }
    void closedStandardOutput() {
        QFETCH(QString, action);
        QFETCH(QByteArray, secret);
        QFETCH(int, exitCode);
        QCOMPARE(m_keychain.add(currentService, m_account.toStdString(), secret.toStdString()),
                 keychain_status::success);
        // Standard output closed: a secret that never arrives must not be reported as read.
        QProcess process;
        // exec replaces the shell with the program, and >&- closes descriptor 1 before the program
        // starts. That leaves number 1 free for the next descriptor the program opens.
        process.start("/bin/sh", {"-c", "exec \"$0\" >&-", qEnvironmentVariable("VELTRUNE_VAULT")});
        QVERIFY(process.waitForStarted());
        process.write(request(action, m_account, "new"));
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), exitCode);
        // Only standard output is closed, so the failure line still arrives on standard error.
        QCOMPARE(process.readAllStandardError(), exitCode == 0 ? QByteArray() : failureLine);
        QCOMPARE(item(currentService), std::optional<QByteArray>(exitCode == 0 ? QByteArray("new") : secret));
    }

    // With neither item, read fails and creates nothing.
    void readWithoutAnyItemFails() {
        VERIFY_FAILED(runVault(request("read", m_account)));
        QCOMPARE(item(currentService), std::nullopt);
    }

    // With a current item present, repair prints nothing and leaves both items as they were.
    void repairLeavesAnExistingCurrentItem() {
        QCOMPARE(m_keychain.add(currentService, m_account.toStdString(), "current"), keychain_status::success);
        QCOMPARE(m_keychain.add(legacyService, m_account.toStdString(), "legacy"), keychain_status::success);
        VERIFY_SUCCEEDED(runVault(request("repair", m_account)), "");
        QCOMPARE(item(currentService), std::optional<QByteArray>("current"));
        QCOMPARE(item(legacyService), std::optional<QByteArray>("legacy"));
    }

    // Repair copies a legacy-only item to the current service and keeps the legacy item.
    void repairCopiesTheLegacyItem() {
        QCOMPARE(m_keychain.add(legacyService, m_account.toStdString(), "legacy"), keychain_status::success);
        VERIFY_SUCCEEDED(runVault(request("repair", m_account)), "");
        QCOMPARE(item(currentService), std::optional<QByteArray>("legacy"));
        QCOMPARE(item(legacyService), std::optional<QByteArray>("legacy"));
    }

    void repairWithoutAnyItemFails() {
        VERIFY_FAILED(runVault(request("repair", m_account)));
    }

    // Remove succeeds with empty output for all four combinations and leaves neither item.
    void removeSucceedsWhateverExists_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("legacy");
        QTest::addRow("neither") << false << false;
        QTest::addRow("legacy only") << false << true;
        QTest::addRow("current only") << true << false;
        QTest::addRow("both") << true << true;
    }
    void removeSucceedsWhateverExists() {
        QFETCH(bool, current);
        QFETCH(bool, legacy);
        if (current) {
            QCOMPARE(m_keychain.add(currentService, m_account.toStdString(), "c"), keychain_status::success);
        }
        if (legacy) {
            QCOMPARE(m_keychain.add(legacyService, m_account.toStdString(), "l"), keychain_status::success);
        }
        VERIFY_SUCCEEDED(runVault(request("remove", m_account)), "");
        QCOMPARE(item(currentService), std::nullopt);
        QCOMPARE(item(legacyService), std::nullopt);
    }

    void failsCleanlyWithoutASecretService_data() {
        QTest::addColumn<QString>("action");
        QTest::addRow("read") << "read";
        QTest::addRow("write") << "write";
        QTest::addRow("repair") << "repair";
        QTest::addRow("remove") << "remove";
    }
    // The item is stored through the test's own connection before the environment changes. The
    // child then gets a bus address with no socket behind it, so every action must fail with the
    // single line, and the item must still hold "kept".
    void failsCleanlyWithoutASecretService() {
        QFETCH(QString, action);
        QCOMPARE(m_keychain.add(currentService, m_account.toStdString(), "kept"), keychain_status::success);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veltrune-test-bus");
        VERIFY_FAILED(runVault(request(action, m_account, "new"), environment));
        QCOMPARE(item(currentService), std::optional<QByteArray>("kept"));
    }

private:
    // A missing item becomes nullopt. Any other non-success status becomes a distinct "unexpected
    // status N" value, so a comparison fails and shows the status. The lookup never allows
    // interaction.
    std::optional<QByteArray> item(const std::string& service) {
        std::string data;
        const auto status = m_keychain.find(service, m_account.toStdString(), false, data);
        if (status == keychain_status::itemNotFound) {
            return std::nullopt;
        }
        if (status != keychain_status::success) {
            return QByteArray("unexpected status ") + QByteArray::number(status);
        }
        return QByteArray::fromStdString(data);
    }

    // The test process's own connection to the session Secret Service, used to place, inspect and
    // remove items without going through the program.
    SecretServiceKeychain m_keychain;
    QString m_account;
};

QTEST_GUILESS_MAIN(VeltruneVaultTest)
#include "tst_VeltruneVault.moc"
