/*
 * Decodes step-up challenges and receipts from JSON text through test::decodeRecord, and compares
 * them with aggregates built by hand. The breakage tables, generated by test::addBreakages, remove
 * or damage one member at a time and expect DecodingError. The optional proof sections may be left
 * out or null. Integer members reject fractional numbers.
 */
#include "hosted/records/StepUpChallenge.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// The sample has members the record does not model: "algorithm" inside totp, "risk", and the
// passkey "allowCredentials" left empty. The expected value drops all of them. The accepted words,
// the binding hash and the fractional-second expiry all stay as text.
const QByteArray challengeSample = R"({
    "challengeId": "su_7d1e",
    "operation": "machine.credential_reissue",
    "bindingHash": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
    "accepted": ["passkey", "totp", "recovery_code", "password", "sms"],
    "passkeyOptions": {"challenge": "c3U", "rpId": "veltrune.com", "timeoutMs": 60000,
                       "allowCredentials": [], "userVerification": "required"},
    "totp": {"digits": 8, "periodSeconds": 30, "algorithm": "SHA1"},
    "recoveryCodeAccepted": true,
    "expiresAt": "2025-03-01T10:15:00.5Z",
    "risk": {"score": 3}
})";

// "uses" is not modelled and is ignored when the receipt decodes.
const QByteArray receiptSample = R"({"receiptId":"sur_31","operation":"machine.credential_reissue",
    "method":"POST","expiresAt":"2025-03-01T10:20:00Z","uses":1})";

} // namespace

class StepUpChallengeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAChallenge() {
        // Positional initialisation follows the field order of StepUpChallenge. The seven-member
        // totp object shrinks to two values, digits and period.
        const StepUpChallenge expected{
            "su_7d1e",
            "machine.credential_reissue",
            "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
            {"passkey", "totp", "recovery_code", "password", "sms"},
            PasskeyAuthenticationOptions{"c3U", "veltrune.com", 60000, {}, "required"},
            StepUpChallenge::Totp{8, 30},
            true,
            "2025-03-01T10:15:00.5Z"};
        QCOMPARE(decodeRecord<StepUpChallenge>(challengeSample), expected);
    }

    void optionalProofsMissingOrNullAreAbsent_data() {
        QTest::addColumn<QByteArray>("text");
        // The helpers are nested so that both optional sections are removed from, or set to null
        // in, one text.
        QTest::addRow("missing") << test::without(test::without(challengeSample, "/passkeyOptions"), "/totp");
        QTest::addRow("null") << test::replacing(test::replacing(challengeSample, "/passkeyOptions", nullptr),
                                                 "/totp", nullptr);
    }
    void optionalProofsMissingOrNullAreAbsent() {
        QFETCH(QByteArray, text);
        const StepUpChallenge challenge = decodeRecord<StepUpChallenge>(text);
        QCOMPARE(challenge.passkeyOptions, std::nullopt);
        QCOMPARE(challenge.totp, std::nullopt);
        QCOMPARE(challenge.challengeId, QStringLiteral("su_7d1e"));
    }

    void challengeBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // The required list includes members inside passkeyOptions and totp. Those sections may be
        // absent, but when present their inner members must be well formed.
        test::addBreakages(challengeSample,
                           {"/challengeId", "/operation", "/bindingHash", "/accepted", "/accepted/0",
                            "/passkeyOptions/challenge", "/totp/digits", "/totp/periodSeconds",
                            "/recoveryCodeAccepted", "/expiresAt"},
                           {"/passkeyOptions", "/totp"});
    }
    void challengeBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<StepUpChallenge>(text));
    }

    void emptyAcceptedDecodes() {
        // An empty accepted array is valid and gives an empty list. Only a missing, null or
        // mistyped "accepted" fails.
        const QByteArray text = test::replacing(challengeSample, "/accepted", decoding::Json::array());
        QVERIFY(decodeRecord<StepUpChallenge>(text).accepted.empty());
    }

    void digitsMustBeWhole() {
        // A whole number such as 6 decodes, and 6.5 fails even though the member is numeric.
        QCOMPARE(
            decodeRecord<StepUpChallenge>(test::replacing(challengeSample, "/totp/digits", 6)).totp->digits,
            6);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<StepUpChallenge>(
                                                    test::replacing(challengeSample, "/totp/digits", 6.5)));
    }

    void decodesAReceipt() {
        const StepUpReceipt expected{"sur_31", "machine.credential_reissue", "POST", "2025-03-01T10:20:00Z"};
        QCOMPARE(decodeRecord<StepUpReceipt>(receiptSample), expected);
    }

    void receiptBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // Every receipt member listed here is required. The call passes no optional list.
        test::addBreakages(receiptSample, {"/receiptId", "/operation", "/method", "/expiresAt"});
    }
    void receiptBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<StepUpReceipt>(text));
    }
};

QTEST_GUILESS_MAIN(StepUpChallengeTest)
#include "tst_StepUpChallenge.moc"
