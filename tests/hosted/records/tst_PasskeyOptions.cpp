/*
 * Checks how passkey option records decode from JSON, and how a credential descriptor writes
 * itself back. One sample for signing in and one for registering are fed to decodeRecord. The
 * expected records show which members are kept, and that extensions, icons, the extra descriptor
 * name, authenticatorAttachment and pubKeyCredParams have no place in them. Rows that addBreakages
 * builds from each sample must all throw DecodingError, and a separate table requires the timeout
 * to be a whole JSON number.
 */
#include "hosted/records/PasskeyOptions.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// The second descriptor has an empty transports list and an extra name member, and extensions sits
// beside the kept members, so the decoded record shows what is dropped.
const QByteArray authenticationSample = R"({
    "challenge": "q83vEjRWeJA",
    "rpId": "veltrune.com",
    "timeoutMs": 60000,
    "allowCredentials": [
        {"type": "public-key", "id": "AA-_8A", "transports": ["internal", "hybrid"]},
        {"type": "public-key", "id": "c2Vjb25k", "transports": [], "name": "ignored"}
    ],
    "userVerification": "required",
    "extensions": {"appid": "ignored"}
})";

const QByteArray registrationSample = R"({
    "challenge": "3q2-7w",
    "rp": {"id": "veltrune.com", "name": "Veltrune", "icon": "ignored"},
    "user": {"id": "dXNlci0xMg", "name": "ada@example.com", "displayName": "Ada", "icon": "ignored"},
    "timeoutMs": 120000,
    "excludeCredentials": [{"type": "public-key", "id": "b2xk", "transports": ["internal"]}],
    "authenticatorSelection": {"residentKey": "required", "userVerification": "preferred",
                               "authenticatorAttachment": "platform"},
    "attestation": "none",
    "pubKeyCredParams": [{"type": "public-key", "alg": -7}]
})";

} // namespace

class PasskeyOptionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAuthenticationOptions() {
        // Aggregate order follows the record: challenge, rpId, timeout, allowed descriptors as
        // (type, id, transports), then user verification.
        const PasskeyAuthenticationOptions expected{
            "q83vEjRWeJA",
            "veltrune.com",
            60000,
            {{"public-key", "AA-_8A", {"internal", "hybrid"}}, {"public-key", "c2Vjb25k", {}}},
            "required"};
        QCOMPARE(decodeRecord<PasskeyAuthenticationOptions>(authenticationSample), expected);
    }

    void decodesRegistrationOptions() {
        // Nested braces mirror rp as (id, name), user as (id, name, displayName), the excluded
        // descriptors, and the authenticator selection as (residentKey, userVerification).
        const PasskeyRegistrationOptions expected{
            "3q2-7w", {"veltrune.com", "Veltrune"},           {"dXNlci0xMg", "ada@example.com", "Ada"},
            120000,   {{"public-key", "b2xk", {"internal"}}}, {"required", "preferred"},
            "none"};
        QCOMPARE(decodeRecord<PasskeyRegistrationOptions>(registrationSample), expected);
    }

    void authenticationBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // Paths are JSON pointers into the sample. Only the first allowed descriptor and its
        // second transport are listed, and every row built from them must fail to decode.
        test::addBreakages(authenticationSample, {"/challenge", "/rpId", "/timeoutMs", "/allowCredentials",
                                                  "/allowCredentials/0", "/allowCredentials/0/type",
                                                  "/allowCredentials/0/id", "/allowCredentials/0/transports",
                                                  "/allowCredentials/0/transports/1", "/userVerification"});
    }
    void authenticationBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PasskeyAuthenticationOptions>(text));
    }

    void registrationBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // The excluded descriptor's transports is listed, but not its type or id, and
        // authenticatorAttachment is not listed either.
        test::addBreakages(registrationSample,
                           {"/challenge", "/rp", "/rp/id", "/rp/name", "/user", "/user/id", "/user/name",
                            "/user/displayName", "/timeoutMs", "/excludeCredentials",
                            "/excludeCredentials/0/transports", "/authenticatorSelection",
                            "/authenticatorSelection/residentKey", "/authenticatorSelection/userVerification",
                            "/attestation"});
    }
    void registrationBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PasskeyRegistrationOptions>(text));
    }

    // Only 60000 decodes. 60000.5 is a fraction and the quoted form is text, so both must throw.
    void timeoutMustBeWhole_data() {
        QTest::addColumn<QByteArray>("timeout");
        QTest::addColumn<bool>("decodes");
        QTest::addRow("whole") << QByteArray("60000") << true;
        QTest::addRow("fraction") << QByteArray("60000.5") << false;
        QTest::addRow("text") << QByteArray("\"60000\"") << false;
    }
    void timeoutMustBeWhole() {
        QFETCH(QByteArray, timeout);
        QFETCH(bool, decodes);
        // Adjacent raw literals join, then the row's timeout and a closing brace are appended,
        // giving text ending in timeoutMs:60000} for the whole row. allowCredentials is empty, so
        // only the timeout can break decoding.
        const QByteArray text = R"({"challenge":"c","rpId":"r","allowCredentials":[],"userVerification":"u",)"
                                R"("timeoutMs":)" +
                                timeout + "}";
        if (decodes) {
            QCOMPARE(decodeRecord<PasskeyAuthenticationOptions>(text).timeoutMs, 60000);
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PasskeyAuthenticationOptions>(text));
        }
    }

    // The canonical() output has sorted keys (id, transports, type). An empty transports list is
    // still written as [] rather than left out.
    void descriptorWritesAllThreeMembers() {
        const PublicKeyCredentialDescriptor empty{"public-key", "AA-_8A", {}};
        QCOMPARE(empty.json().canonical(),
                 QStringLiteral(R"({"id":"AA-_8A","transports":[],"type":"public-key"})"));
        const PublicKeyCredentialDescriptor full{"public-key", "b2xk", {"internal", "usb"}};
        QCOMPARE(full.json().canonical(),
                 QStringLiteral(R"({"id":"b2xk","transports":["internal","usb"],"type":"public-key"})"));
    }

    // Descriptors with the same type and id but different transports must compare unequal, so
    // equality covers the transports list.
    void descriptorsDifferByTransports() {
        const PublicKeyCredentialDescriptor one{"public-key", "b2xk", {"internal"}};
        const PublicKeyCredentialDescriptor other{"public-key", "b2xk", {"hybrid"}};
        QVERIFY(one != other);
    }
};

QTEST_GUILESS_MAIN(PasskeyOptionsTest)
#include "tst_PasskeyOptions.moc"
