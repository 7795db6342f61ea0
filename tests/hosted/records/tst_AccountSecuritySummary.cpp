/*
 * Checks that an AccountSecuritySummary decodes from the sample text, keeping only the members it
 * models. One test compares the whole decoded record. The others remove or replace a member at a
 * JSON pointer and check the optional TOTP part, an empty passkey list and broken required
 * members.
 */
#include "hosted/records/AccountSecuritySummary.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// createdAt, issuer, generatedAt and emailVerified have no place in the expected record, so
// decoding must not fail on them; the padded iPhone label checks that labels stay untrimmed.
const QByteArray sample = R"({
    "revision": "sec-9",
    "secondFactorEnabled": true,
    "passkeys": [{"id": "pk_1", "label": "MacBook Pro", "createdAt": "ignored"},
                 {"id": "pk_2", "label": "  iPhone  "}],
    "totp": {"confirmedAt": "2025-01-15T09:00:00Z", "issuer": "ignored"},
    "recoveryCodes": {"total": 10, "remaining": 7, "generatedAt": "ignored"},
    "passwordHashUpgrade": "rehash_required",
    "activeSessionCount": 3,
    "emailVerified": true
})";

} // namespace

class AccountSecuritySummaryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesASummary() {
        // Built positionally, so the values follow the struct's member order: revision,
        // second-factor flag, passkeys, TOTP, recovery codes as total then remaining, hash upgrade
        // and session count.
        const AccountSecuritySummary expected{
            "sec-9",
            true,
            {{"pk_1", "MacBook Pro"}, {"pk_2", "  iPhone  "}},
            AccountSecuritySummary::Totp{QStringLiteral("2025-01-15T09:00:00Z")},
            {10, 7},
            "rehash_required",
            3};
        QCOMPARE(decodeRecord<AccountSecuritySummary>(sample), expected);
    }

    void totpPresence_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<AccountSecuritySummary::Totp>>("totp");
        QTest::addRow("missing") << test::without(sample, "/totp")
                                 << std::optional<AccountSecuritySummary::Totp>();
        QTest::addRow("null") << test::replacing(sample, "/totp", nullptr)
                              << std::optional<AccountSecuritySummary::Totp>();
        // An empty object or a null confirmedAt still yields a Totp with no confirmation time,
        // whereas a missing or null totp yields none at all.
        QTest::addRow("empty object") << test::replacing(sample, "/totp", decoding::Json::object())
                                      << std::optional(AccountSecuritySummary::Totp{std::nullopt});
        QTest::addRow("null confirmation") << test::replacing(sample, "/totp/confirmedAt", nullptr)
                                           << std::optional(AccountSecuritySummary::Totp{std::nullopt});
    }
    void totpPresence() {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<AccountSecuritySummary::Totp>, totp);
        QCOMPARE(decodeRecord<AccountSecuritySummary>(text).totp, totp);
    }

    void noPasskeysDecodes() {
        const QByteArray text = test::replacing(sample, "/passkeys", decoding::Json::array());
        QVERIFY(decodeRecord<AccountSecuritySummary>(text).passkeys.empty());
    }

    void breakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // Breaking any member in the first list must throw DecodingError; /totp and
        // /totp/confirmedAt are passed apart because, as totpPresence shows, they may be missing
        // or null.
        test::addBreakages(sample,
                           {"/revision", "/secondFactorEnabled", "/passkeys", "/passkeys/1", "/passkeys/1/id",
                            "/passkeys/1/label", "/recoveryCodes", "/recoveryCodes/total",
                            "/recoveryCodes/remaining", "/passwordHashUpgrade", "/activeSessionCount"},
                           {"/totp", "/totp/confirmedAt"});
    }
    void breakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<AccountSecuritySummary>(text));
    }
};

QTEST_GUILESS_MAIN(AccountSecuritySummaryTest)
#include "tst_AccountSecuritySummary.moc"
