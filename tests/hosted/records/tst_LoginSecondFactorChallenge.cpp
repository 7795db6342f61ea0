/*
 * Checks decoding of the answer that asks for a second login factor into
 * LoginSecondFactorChallenge, including its nested requirement and passkey options. A full sample
 * is decoded and compared field by field. Edited copies of it then probe the optional passkey
 * options, the members whose breakage must throw DecodingError, and an empty accepted list. Every
 * case starts from the one sample, so changing the sample moves all of them.
 */
#include "hosted/records/LoginSecondFactorChallenge.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// Besides the modelled members, the sample carries policy and message, which the expected record
// has no place for. Decoding must therefore skip unknown members, both at the top level and inside
// requirement.
const QByteArray sample = R"({
    "code": "second_factor_required",
    "challengeId": "sf_5521",
    "requirement": {"required": true, "accepted": ["passkey", "totp", "recovery_code"],
                    "reason": "new_device", "policy": "ignored"},
    "passkeyOptions": {"challenge": "c2Y", "rpId": "veltrune.com", "timeoutMs": 60000,
                       "allowCredentials": [{"type": "public-key", "id": "a2V5", "transports": ["internal"]}],
                       "userVerification": "preferred"},
    "expiresAt": "2025-03-01T10:10:00Z",
    "message": "ignored"
})";

} // namespace

class LoginSecondFactorChallengeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAnAnswer() {
        const LoginSecondFactorChallenge expected{
            "second_factor_required",
            "sf_5521",
            {true, {"passkey", "totp", "recovery_code"}, "new_device"},
            PasskeyAuthenticationOptions{
                "c2Y", "veltrune.com", 60000, {{"public-key", "a2V5", {"internal"}}}, "preferred"},
            "2025-03-01T10:10:00Z"};
        QCOMPARE(decodeRecord<LoginSecondFactorChallenge>(sample), expected);
    }

    void passkeyOptionsMissingOrNullAreAbsent_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("missing") << test::without(sample, "/passkeyOptions");
        QTest::addRow("null") << test::replacing(sample, "/passkeyOptions", nullptr);
    }
    void passkeyOptionsMissingOrNullAreAbsent() {
        QFETCH(QByteArray, text);
        const LoginSecondFactorChallenge challenge = decodeRecord<LoginSecondFactorChallenge>(text);
        QCOMPARE(challenge.passkeyOptions, std::nullopt);
        QCOMPARE(challenge.challengeId, QStringLiteral("sf_5521"));
    }

    void breakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // The first list names members whose breakage must throw, down to one element of accepted
        // and of transports. /passkeyOptions is passed apart because it may be missing or null, as
        // the test above shows, while its own rpId and transports stay checked whenever it is
        // present.
        test::addBreakages(sample,
                           {"/code", "/challengeId", "/requirement", "/requirement/required",
                            "/requirement/accepted", "/requirement/accepted/2", "/requirement/reason",
                            "/passkeyOptions/rpId", "/passkeyOptions/allowCredentials/0/transports",
                            "/expiresAt"},
                           {"/passkeyOptions"});
    }
    void breakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<LoginSecondFactorChallenge>(text));
    }

    void emptyAcceptedDecodes() {
        const QByteArray text = test::replacing(sample, "/requirement/accepted", decoding::Json::array());
        // An empty accepted array is valid and gives an empty list, while a broken element inside
        // it fails.
        QVERIFY(decodeRecord<LoginSecondFactorChallenge>(text).requirement.accepted.empty());
    }
};

QTEST_GUILESS_MAIN(LoginSecondFactorChallengeTest)
#include "tst_LoginSecondFactorChallenge.moc"
