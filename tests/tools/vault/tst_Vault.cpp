/*
 * Unit tests of Vault::handle run against MemoryKeychain, an in-memory keychain that counts each
 * call per operation, can be told to fail an operation and can lock items. init gives every test a
 * fresh keychain, and each test builds a Vault over it, hands it one JSON request string and
 * checks the returned text, or the VaultError code that failureCode extracts. The tests then check
 * which keychain operations ran and which items are left under currentService and legacyService.
 * Rejected input never reaches the keychain. Read and repair fall back to the legacy item and copy
 * it to the current service.
 */
#include "tests/support/MemoryKeychain.h"
#include "tools/vault/Vault.h"
#include "tools/vault/VaultError.h"

#include <nlohmann/json.hpp>

#include <QtTest>

#include <optional>
#include <string>

using namespace veltrune;
using namespace veltrune::vault;
using veltrune::test::MemoryKeychain;
using Operation = MemoryKeychain::Operation;

namespace {

// dump() without an indent gives compact text, and nlohmann's default object keeps keys sorted. So
// request("write", "alice", "s") is {"account":"alice","action":"write","secret":"s"}, 49 bytes.
std::string request(const std::string& action, const std::string& account,
                    std::optional<std::string> secret = std::nullopt) {
    nlohmann::json object = {{"action", action}, {"account", account}};
    if (secret) {
        object["secret"] = *secret;
    }
    return object.dump();
}

// The code of the VaultError that handling the input throws; 0 when it throws none.
int failureCode(Vault& vault, const std::string& input) {
    try {
        vault.handle(input);
    } catch (const VaultError& error) {
        return error.code();
    }
    return 0;
}

} // namespace

// The helper's logic against an in-memory keychain, which counts every call.
class VaultTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and data row, so each starts with no items, no locks, no
    // injected failures and zero call counts.
    void init() {
        m_keychain = MemoryKeychain();
    }

    void inputOfAtMost16384BytesIsHandled() {
        Vault vault(m_keychain);
        std::string input = request("write", "alice", "s");
        // JSON allows trailing whitespace, so the padding keeps the request valid. With request's
        // 49 bytes, 16335 spaces give exactly 16384.
        input += std::string(maxInputBytes - input.size(), ' ');
        QCOMPARE(input.size(), std::size_t(16384));
        QCOMPARE(vault.handle(input), std::string());
        QCOMPARE(m_keychain.item(currentService, "alice"), std::optional<std::string>("s"));

        // One byte over the limit, 16385, must fail as inputTooLarge. The keychain is reset first
        // so the zero count below covers only this oversized request.
        input += ' ';
        m_keychain = MemoryKeychain();
        QCOMPARE(failureCode(vault, input), VaultError::inputTooLarge);
        QCOMPARE(m_keychain.totalCalls(), 0);
    }

    // Every row is bad at the JSON level or in a member's type. Each must throw
    // nlohmann::json::exception, not VaultError. The two trailing rows show the whole input must
    // be one value, and a wrongly typed secret is rejected even for read, which ignores secrets.
    void undecodableRequestsTouchNothing_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("not JSON") << QByteArray("read alice");
        QTest::addRow("an array") << QByteArray("[\"read\", \"alice\"]");
        QTest::addRow("a string") << QByteArray("\"read\"");
        QTest::addRow("null") << QByteArray("null");
        QTest::addRow("action missing") << QByteArray("{\"account\":\"alice\"}");
        QTest::addRow("account missing") << QByteArray("{\"action\":\"read\"}");
        QTest::addRow("action a number") << QByteArray("{\"action\":1,\"account\":\"alice\"}");
        QTest::addRow("account null") << QByteArray("{\"action\":\"read\",\"account\":null}");
        QTest::addRow("secret a number") << QByteArray("{\"action\":\"write\",\"account\":\"a\",\"secret\":7}");
        QTest::addRow("secret an object") << QByteArray("{\"action\":\"read\",\"account\":\"a\",\"secret\":{}}");
        QTest::addRow("not UTF-8") << QByteArray("{\"action\":\"read\",\"account\":\"al\xffice\"}");
        QTest::addRow("lone surrogate") << QByteArray("{\"action\":\"read\",\"account\":\"\\ud800\"}");
        QTest::addRow("trailing text") << QByteArray("{\"action\":\"read\",\"account\":\"alice\"} x");
        QTest::addRow("two objects") << QByteArray("{\"action\":\"read\",\"account\":\"a\"}{}");
    }
    void undecodableRequestsTouchNothing() {
        QFETCH(QByteArray, input);
        Vault vault(m_keychain);
        // No keychain call at all, even for well-formed rows like the read of account "a", proves
        // decoding finishes before any lookup.
        QVERIFY_THROWS_EXCEPTION(nlohmann::json::exception, vault.handle(input.toStdString()));
        QCOMPARE(m_keychain.totalCalls(), 0);
    }

    // The account limit is 1 to 256 extended grapheme clusters, not bytes or code points. An e
    // with its accent is two code points but one cluster, so 256 of them pass and 257 fail. CR LF
    // is one cluster, so 255 pairs plus a lone CR make 256 and pass, while 256 pairs plus a CR
    // make 257. The mixed rows give 128 times (CR LF, accented e) = 256 clusters, and one CR more
    // makes 257. 255 or 256 ASCII letters plus one accented e make 256 or 257.
    void accountIsCountedInGraphemeClusters_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("accepted");
        // "e" with a combining acute accent, a thumbs-up with a skin tone, a family of four
        // joined by zero-width joiners, a flag (two regional indicators), CR LF.
        const QString combining = QString::fromUtf8("e\xcc\x81");
        const QString thumb = QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
        const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d"
                                                 "\xf0\x9f\x91\xa7\xe2\x80\x8d\xf0\x9f\x91\xa6");
        const QString flag = QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa");
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("one character") << "a" << true;
        QTest::addRow("256 ASCII") << QString(256, 'a') << true;
        QTest::addRow("257 ASCII") << QString(257, 'a') << false;
        QTest::addRow("256 combining sequences") << combining.repeated(256) << true;
        QTest::addRow("257 combining sequences") << combining.repeated(257) << false;
        QTest::addRow("256 modified emoji") << thumb.repeated(256) << true;
        QTest::addRow("256 families") << family.repeated(256) << true;
        QTest::addRow("257 families") << family.repeated(257) << false;
        QTest::addRow("256 flags") << flag.repeated(256) << true;
        QTest::addRow("257 flags") << flag.repeated(257) << false;
        QTest::addRow("256 CR LF pairs") << QString("\r\n").repeated(256) << true;
        QTest::addRow("255 CR LF pairs and a CR") << QString("\r\n").repeated(255) + "\r" << true;
        QTest::addRow("256 CR LF pairs and a CR") << QString("\r\n").repeated(256) + "\r" << false;
        QTest::addRow("CR LF pairs among accents, 256") << (QString("\r\n") + combining).repeated(128) << true;
        QTest::addRow("CR LF pairs among accents, 257") << (QString("\r\n") + combining).repeated(128) + "\r" << false;
        QTest::addRow("256 ASCII and one accent") << QString(256, 'a') + combining << false;
        QTest::addRow("255 ASCII and one accent") << QString(255, 'a') + combining << true;
    }
    // Remove is the probe because an accepted account costs exactly two keychain calls, one per
    // service, and a rejected one costs none.
    void accountIsCountedInGraphemeClusters() {
        QFETCH(QString, account);
        QFETCH(bool, accepted);
        Vault vault(m_keychain);
        // toStdString converts to UTF-8, so the multi-byte rows reach Vault as their UTF-8 bytes.
        const int code = failureCode(vault, request("remove", account.toStdString()));
        QCOMPARE(code, accepted ? 0 : VaultError::invalidAccount);
        QCOMPARE(m_keychain.totalCalls(), accepted ? 2 : 0);
    }

    // No case folding or trimming: a capitalised action, a trailing space or an empty string all
    // fail as unknownAction.
    void actionsAreMatchedExactly_data() {
        QTest::addColumn<QString>("action");
        QTest::addRow("capitalised") << "Read";
        QTest::addRow("upper case") << "WRITE";
        QTest::addRow("trailing space") << "remove ";
        QTest::addRow("empty") << "";
        QTest::addRow("another word") << "delete";
    }
    void actionsAreMatchedExactly() {
        QFETCH(QString, action);
        // An item is present so that a wrongly accepted action would show up as keychain calls.
        // Zero calls means the action was rejected before any lookup.
        m_keychain.setItem(currentService, "alice", "s");
        Vault vault(m_keychain);
        QCOMPARE(failureCode(vault, request(action.toStdString(), "alice", "x")), VaultError::unknownAction);
        QCOMPARE(m_keychain.totalCalls(), 0);
    }

    // An absent member, null and the empty string all count as no secret, whereas a numeric secret
    // fails in decoding instead.
    void writeNeedsASecret_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addRow("missing") << QByteArray("{\"action\":\"write\",\"account\":\"alice\"}");
        QTest::addRow("null") << QByteArray("{\"action\":\"write\",\"account\":\"alice\",\"secret\":null}");
        QTest::addRow("empty") << QByteArray("{\"action\":\"write\",\"account\":\"alice\",\"secret\":\"\"}");
    }
    void writeNeedsASecret() {
        QFETCH(QByteArray, input);
        Vault vault(m_keychain);
        QCOMPARE(failureCode(vault, input.toStdString()), VaultError::missingSecret);
        QCOMPARE(m_keychain.totalCalls(), 0);
    }

    void writeAddsANewItem() {
        Vault vault(m_keychain);
        // Members come in any order, and the unknown "extra" is ignored. The escapes decode to a
        // NUL byte and the two UTF-8 bytes of é, so the stored secret is 4 bytes. The
        // length-taking string constructor keeps the embedded NUL.
        const std::string input = "{\"secret\":\"s\\u0000\\u00e9\",\"extra\":[1],\"account\":\"alice\",\"action\":\"write\"}";
        QCOMPARE(vault.handle(input), std::string());
        QCOMPARE(m_keychain.item(currentService, "alice"), std::optional<std::string>(std::string("s\0\xc3\xa9", 4)));
        // Write tries Update first and falls back to one Add when no item exists. It never looks
        // the item up with Find, and it writes nothing under legacyService.
        QCOMPARE(m_keychain.calls(Operation::Update), 1);
        QCOMPARE(m_keychain.calls(Operation::Add), 1);
        QCOMPARE(m_keychain.calls(Operation::Find), 0);
        QCOMPARE(m_keychain.item(legacyService, "alice"), std::nullopt);
    }

    // An existing current item is replaced through Update alone, with no Add, and the legacy item
    // is neither read nor changed.
    void writeUpdatesAnExistingItem() {
        m_keychain.setItem(currentService, "alice", "old");
        m_keychain.setItem(legacyService, "alice", "legacy");
        Vault vault(m_keychain);
        QCOMPARE(vault.handle(request("write", "alice", "new")), std::string());
        QCOMPARE(m_keychain.item(currentService, "alice"), std::optional<std::string>("new"));
        QCOMPARE(m_keychain.item(legacyService, "alice"), std::optional<std::string>("legacy"));
        QCOMPARE(m_keychain.calls(Operation::Add), 0);
    }

    // Rows give Update's status, Add's status (0 leaves Add working), the expected code and the
    // Add count. A locked or unavailable keychain on Update is returned as the code with no Add.
    // itemNotFound from Update leads to one Add, whose duplicateItem status becomes the code. The
    // failure code is the keychain_status value itself.
    void writeFailsWithTheKeychainStatus_data() {
        QTest::addColumn<int>("updateStatus");
        QTest::addColumn<int>("addStatus");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("adds");
        QTest::addRow("update locked") << int(keychain_status::interactionNotAllowed) << 0
                                       << int(keychain_status::interactionNotAllowed) << 0;
        QTest::addRow("no keychain") << int(keychain_status::notAvailable) << 0 << int(keychain_status::notAvailable)
                                     << 0;
        QTest::addRow("add fails") << int(keychain_status::itemNotFound) << int(keychain_status::duplicateItem)
                                   << int(keychain_status::duplicateItem) << 1;
    }
    void writeFailsWithTheKeychainStatus() {
        QFETCH(int, updateStatus);
        QFETCH(int, addStatus);
        QFETCH(int, code);
        QFETCH(int, adds);
        m_keychain.failWith(Operation::Update, updateStatus);
        if (addStatus != 0) {
            m_keychain.failWith(Operation::Add, addStatus);
        }
        Vault vault(m_keychain);
        QCOMPARE(failureCode(vault, request("write", "alice", "s")), code);
        QCOMPARE(m_keychain.calls(Operation::Add), adds);
        // In every row no current item is left behind.
        QCOMPARE(m_keychain.item(currentService, "alice"), std::nullopt);
    }

    // Stored bytes come back raw, NUL and 0xff included. With a current item present there is
    // exactly one call, the legacy item is never consulted, the request's secret is ignored and
    // the Find does not allow interaction.
    void readReturnsTheCurrentItem() {
        m_keychain.setItem(currentService, "alice", std::string("cur\0\xff", 5));
        m_keychain.setItem(legacyService, "alice", "legacy");
        Vault vault(m_keychain);
        QCOMPARE(vault.handle(request("read", "alice", "ignored")), std::string("cur\0\xff", 5));
        QCOMPARE(m_keychain.totalCalls(), 1);
        QVERIFY(!m_keychain.lastFindAllowedInteraction());
    }

    // Without a current item, read does a Find on each service and then one Add that copies the
    // legacy bytes to the current service. The legacy item stays, since nothing is removed.
    void readCopiesTheLegacyItem() {
        const std::string legacy("leg\0acy\x80", 8);
        m_keychain.setItem(legacyService, "alice", legacy);
        Vault vault(m_keychain);
        QCOMPARE(vault.handle(request("read", "alice")), legacy);
        QCOMPARE(m_keychain.item(currentService, "alice"), std::optional<std::string>(legacy));
        QCOMPARE(m_keychain.item(legacyService, "alice"), std::optional<std::string>(legacy));
        QCOMPARE(m_keychain.calls(Operation::Find), 2);
        QVERIFY(!m_keychain.lastFindAllowedInteraction());
        QCOMPARE(m_keychain.calls(Operation::Remove), 0);

        // The next read is served by the current item alone.
        QCOMPARE(vault.handle(request("read", "alice")), legacy);
        // The second read needs one more Find (3 in all) and no further Add, so the copy is not
        // repeated.
        QCOMPARE(m_keychain.calls(Operation::Find), 3);
        QCOMPARE(m_keychain.calls(Operation::Add), 1);
    }

    // The finds column pins the fallback rule. A locked current item stops after one Find with
    // interactionNotAllowed and does not fall back to the legacy item, even though one exists.
    // With neither item, both Finds miss and itemNotFound is returned. In the copy-fails row the
    // legacy secret is found, but Add's status is returned instead of the secret.
    void readFailures_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("currentLocked");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<bool>("legacyLocked");
        QTest::addColumn<int>("addStatus");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("finds");
        QTest::addRow("neither item") << false << false << false << false << 0 << int(keychain_status::itemNotFound)
                                      << 2;
        QTest::addRow("current locked") << true << true << true << false << 0
                                        << int(keychain_status::interactionNotAllowed) << 1;
        QTest::addRow("legacy locked") << false << false << true << true << 0
                                       << int(keychain_status::interactionNotAllowed) << 2;
        QTest::addRow("copy fails") << false << false << true << false << int(keychain_status::notAvailable)
                                    << int(keychain_status::notAvailable) << 2;
    }
    void readFailures() {
        QFETCH(bool, current);
        QFETCH(bool, currentLocked);
        QFETCH(bool, legacy);
        QFETCH(bool, legacyLocked);
        QFETCH(int, addStatus);
        QFETCH(int, code);
        QFETCH(int, finds);
        place(current, currentLocked, legacy, legacyLocked);
        if (addStatus != 0) {
            m_keychain.failWith(Operation::Add, addStatus);
        }
        Vault vault(m_keychain);
        QCOMPARE(failureCode(vault, request("read", "alice")), code);
        QCOMPARE(m_keychain.calls(Operation::Find), finds);
        QVERIFY(!m_keychain.lastFindAllowedInteraction());
        // Whatever failed, the items are as they were.
        QCOMPARE(m_keychain.item(currentService, "alice").has_value(), current);
        QCOMPARE(m_keychain.item(legacyService, "alice").has_value(), legacy);
    }

    // With a current item present, repair prints nothing, makes a single non-interactive Find and
    // changes nothing. Its secret member is ignored.
    void repairLeavesAnExistingCurrentItem() {
        m_keychain.setItem(currentService, "alice", "cur");
        m_keychain.setItem(legacyService, "alice", "legacy");
        Vault vault(m_keychain);
        QCOMPARE(vault.handle(request("repair", "alice", "ignored")), std::string());
        QCOMPARE(m_keychain.totalCalls(), 1);
        QVERIFY(!m_keychain.lastFindAllowedInteraction());
        QCOMPARE(m_keychain.item(currentService, "alice"), std::optional<std::string>("cur"));
    }

    // The legacy item is locked, yet repair copies it. Its Find is allowed to prompt, unlike every
    // Find made by read.
    void repairCopiesTheLegacyItemWithPermissionToPrompt() {
        place(false, false, true, true);
        Vault vault(m_keychain);
        QCOMPARE(vault.handle(request("repair", "alice")), std::string());
        QVERIFY(m_keychain.lastFindAllowedInteraction());
        QCOMPARE(m_keychain.item(currentService, "alice"), std::optional<std::string>("legacy"));
        QCOMPARE(m_keychain.item(legacyService, "alice"), std::optional<std::string>("legacy"));
    }

    // The copy-fails row injects an Update failure, and the check below expects no Add in any row.
    // So repair's copy goes through Update, and its internalError is returned without trying Add.
    // Legacy items are never locked here.
    void repairFailures_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("currentLocked");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<int>("updateStatus");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("finds");
        QTest::addRow("neither item") << false << false << false << 0 << int(keychain_status::itemNotFound) << 2;
        QTest::addRow("current locked") << true << true << true << 0 << int(keychain_status::interactionNotAllowed)
                                        << 1;
        QTest::addRow("copy fails") << false << false << true << int(keychain_status::internalError)
                                    << int(keychain_status::internalError) << 2;
    }
    void repairFailures() {
        QFETCH(bool, current);
        QFETCH(bool, currentLocked);
        QFETCH(bool, legacy);
        QFETCH(int, updateStatus);
        QFETCH(int, code);
        QFETCH(int, finds);
        place(current, currentLocked, legacy, false);
        if (updateStatus != 0) {
            m_keychain.failWith(Operation::Update, updateStatus);
        }
        Vault vault(m_keychain);
        QCOMPARE(failureCode(vault, request("repair", "alice")), code);
        QCOMPARE(m_keychain.calls(Operation::Find), finds);
        QCOMPARE(m_keychain.calls(Operation::Add), 0);
        QCOMPARE(m_keychain.item(currentService, "alice").has_value(), current);
    }

    // Remove succeeds with empty output for every combination. It always issues two Remove calls,
    // one per service, even when neither item exists, and it leaves other accounts such as bob
    // untouched.
    void removeDeletesWhateverExists_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("legacy");
        QTest::addRow("neither") << false << false;
        QTest::addRow("legacy only") << false << true;
        QTest::addRow("current only") << true << false;
        QTest::addRow("both") << true << true;
    }
    void removeDeletesWhateverExists() {
        QFETCH(bool, current);
        QFETCH(bool, legacy);
        place(current, false, legacy, false);
        m_keychain.setItem(currentService, "bob", "other");
        Vault vault(m_keychain);
        QCOMPARE(vault.handle(request("remove", "alice", "ignored")), std::string());
        QCOMPARE(m_keychain.item(currentService, "alice"), std::nullopt);
        QCOMPARE(m_keychain.item(legacyService, "alice"), std::nullopt);
        QCOMPARE(m_keychain.item(currentService, "bob"), std::optional<std::string>("other"));
        QCOMPARE(m_keychain.calls(Operation::Remove), 2);
    }

    // The injected status comes from the first Remove. No second Remove is attempted, and the
    // current item survives.
    void removeStopsAtTheFirstFailure() {
        place(true, false, true, false);
        m_keychain.failWith(Operation::Remove, keychain_status::interactionNotAllowed);
        Vault vault(m_keychain);
        QCOMPARE(failureCode(vault, request("remove", "alice")), int(keychain_status::interactionNotAllowed));
        QCOMPARE(m_keychain.calls(Operation::Remove), 1);
        QVERIFY(m_keychain.item(currentService, "alice").has_value());
    }

private:
    // Seeds account "alice" with "cur" and/or "legacy". A lock is applied only to an item that was
    // placed.
    void place(bool current, bool currentLocked, bool legacy, bool legacyLocked) {
        if (current) {
            m_keychain.setItem(currentService, "alice", "cur");
            if (currentLocked) {
                m_keychain.lock(currentService, "alice");
            }
        }
        if (legacy) {
            m_keychain.setItem(legacyService, "alice", "legacy");
            if (legacyLocked) {
                m_keychain.lock(legacyService, "alice");
            }
        }
    }

    // Replaced by init before each test; every Vault in a test is built over this same object.
    MemoryKeychain m_keychain;
};

QTEST_GUILESS_MAIN(VaultTest)
#include "tst_Vault.moc"
