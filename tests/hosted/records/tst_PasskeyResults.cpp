/*
 * Checks the JSON that passkey results write in the WebAuthn credential shape, and their equality.
 * An assertion and a registration are built directly, serialised with json().canonical(), and
 * compared against whole expected strings with keys sorted. The strings show members the records
 * add on their own: authenticatorAttachment set to platform, type set to public-key, rawId copied
 * from id, and fixed clientExtensionResults.
 */
#include "hosted/records/PasskeyResults.h"

#include <QtTest>

using namespace veltrune;

class PasskeyResultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // userHandle is optional. A value is written as a string, and an empty optional as an explicit
    // null rather than being left out.
    void assertionWritesTheWebAuthnResponse_data() {
        QTest::addColumn<std::optional<QString>>("userHandle");
        QTest::addColumn<QString>("written");
        QTest::addRow("with a user handle")
            << std::optional<QString>(QStringLiteral("dTE")) << QStringLiteral(R"("userHandle":"dTE")");
        QTest::addRow("without a user handle")
            << std::optional<QString>() << QStringLiteral(R"("userHandle":null)");
    }
    void assertionWritesTheWebAuthnResponse() {
        QFETCH(std::optional<QString>, userHandle);
        QFETCH(QString, written);
        // Arguments go id, clientDataJSON, authenticatorData, signature, userHandle, matching the
        // places the expected string gives them.
        const PasskeyAssertion assertion{"AA-_8A", "eyJ0eXBlIjoid2ViYXV0aG4uZ2V0In0", "SZYN5YgO", "MEUCIQ",
                                         userHandle};
        // The row's fragment is spliced in after signature, since userHandle sorts last inside
        // response.
        QCOMPARE(assertion.json().canonical(),
                 QStringLiteral(
                     R"({"authenticatorAttachment":"platform","clientExtensionResults":{"credProps":null},)"
                     R"("id":"AA-_8A","rawId":"AA-_8A","response":{"authenticatorData":"SZYN5YgO",)"
                     R"("clientDataJSON":"eyJ0eXBlIjoid2ViYXV0aG4uZ2V0In0","signature":"MEUCIQ",)") +
                     written + QStringLiteral(R"(},"type":"public-key"})"));
    }

    void registrationWritesTheWebAuthnResponse() {
        // Arguments are id, clientDataJSON and attestationObject. The written transports list and
        // credProps rk:true come from the record, not from these inputs.
        const PasskeyRegistration registration{"bmV3", "eyJ0eXBlIjoid2ViYXV0aG4uY3JlYXRlIn0",
                                               "o2NmbXRkbm9uZQ"};
        QCOMPARE(registration.json().canonical(),
                 QStringLiteral(R"({"authenticatorAttachment":"platform","clientExtensionResults":)"
                                R"({"credProps":{"rk":true}},"id":"bmV3","rawId":"bmV3","response":)"
                                R"({"attestationObject":"o2NmbXRkbm9uZQ",)"
                                R"("clientDataJSON":"eyJ0eXBlIjoid2ViYXV0aG4uY3JlYXRlIn0",)"
                                R"("transports":["internal","hybrid"]},"type":"public-key"})"));
    }

    // Changing only userHandle on a copy must break equality, while a fresh record with the same
    // values compares equal.
    void assertionsDifferByUserHandle() {
        const PasskeyAssertion without{"a", "b", "c", "d", std::nullopt};
        PasskeyAssertion with = without;
        with.userHandle = QStringLiteral("e");
        QVERIFY(without != with);
        QVERIFY(without == (PasskeyAssertion{"a", "b", "c", "d", std::nullopt}));
    }
};

QTEST_GUILESS_MAIN(PasskeyResultsTest)
#include "tst_PasskeyResults.moc"
