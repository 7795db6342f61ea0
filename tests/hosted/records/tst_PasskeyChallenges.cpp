/*
 * Checks decoding of the PasskeyAuthenticationChallenge and PasskeyRegistrationChallenge records.
 * Each has a sample containing an unknown top-level member that decoding skips. Each sample is
 * compared whole with an expected record, and each has a list of members whose breakage must throw
 * DecodingError. Neither breakage list is given any optional members.
 */
#include "hosted/records/PasskeyChallenges.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// allowCredentials is empty here, and mediation is not modelled.
const QByteArray authenticationSample = R"({
    "challengeId": "pkc_81f2",
    "options": {"challenge": "Y2hhbA", "rpId": "veltrune.com", "timeoutMs": 30000,
                "allowCredentials": [], "userVerification": "discouraged"},
    "expiresAt": "2025-03-01T10:05:00Z",
    "mediation": "ignored"
})";

// The nested rp, user and authenticatorSelection objects decode into nested records, and hint is
// not modelled.
const QByteArray registrationSample = R"({
    "challengeId": "pkr_0a9c",
    "options": {
        "challenge": "cmVn", "rp": {"id": "veltrune.com", "name": "Veltrune"},
        "user": {"id": "dTE", "name": "grace@example.com", "displayName": "Grace"},
        "timeoutMs": 90000, "excludeCredentials": [],
        "authenticatorSelection": {"residentKey": "preferred", "userVerification": "required"},
        "attestation": "direct"
    },
    "expiresAt": "2025-03-01T10:06:30.250Z",
    "hint": "ignored"
})";

} // namespace

class PasskeyChallengesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAnAuthenticationChallenge() {
        // The empty allowCredentials array decodes to an empty list, shown by {}.
        const PasskeyAuthenticationChallenge expected{
            "pkc_81f2", {"Y2hhbA", "veltrune.com", 30000, {}, "discouraged"}, "2025-03-01T10:05:00Z"};
        QCOMPARE(decodeRecord<PasskeyAuthenticationChallenge>(authenticationSample), expected);
    }

    void decodesARegistrationChallenge() {
        // The expiresAt string keeps its fractional seconds exactly as sent.
        const PasskeyRegistrationChallenge expected{"pkr_0a9c",
                                                    {"cmVn",
                                                     {"veltrune.com", "Veltrune"},
                                                     {"dTE", "grace@example.com", "Grace"},
                                                     90000,
                                                     {},
                                                     {"preferred", "required"},
                                                     "direct"},
                                                    "2025-03-01T10:06:30.250Z"};
        QCOMPARE(decodeRecord<PasskeyRegistrationChallenge>(registrationSample), expected);
    }

    void authenticationBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // allowCredentials is listed even though it is empty in the sample: an empty array is
        // valid, but breaking the member itself must still throw.
        test::addBreakages(authenticationSample, {"/challengeId", "/options", "/options/rpId",
                                                  "/options/allowCredentials", "/expiresAt"});
    }
    void authenticationBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PasskeyAuthenticationChallenge>(text));
    }

    void registrationBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // Breakages reach into the nested user object and the numeric timeoutMs, as well as whole
        // objects such as authenticatorSelection.
        test::addBreakages(registrationSample,
                           {"/challengeId", "/options", "/options/user/id", "/options/timeoutMs",
                            "/options/authenticatorSelection", "/expiresAt"});
    }
    void registrationBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PasskeyRegistrationChallenge>(text));
    }
};

QTEST_GUILESS_MAIN(PasskeyChallengesTest)
#include "tst_PasskeyChallenges.moc"
