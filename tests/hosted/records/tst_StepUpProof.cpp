/*
 * Checks the JSON that each StepUpProof factory writes: a canonical two-member object with a
 * "kind" tag and that kind's payload. It also checks that equality takes both the kind and the
 * payload into account, including a field nested inside a passkey assertion.
 */
#include "hosted/records/StepUpProof.h"

#include <QtTest>

using namespace veltrune;

namespace {

// The literal strings are opaque test values. The last field, userHandle, is left empty here so
// the equality test can set it and see the proofs differ.
const PasskeyAssertion assertion{"a2V5", "Y2Q", "YWQ", "c2ln", std::nullopt};

} // namespace

class StepUpProofTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected canonical text lists keys in sorted order, so "code" comes before "kind" and
    // "kind" before "password". The passkey row builds its expectation from the assertion's own
    // canonical JSON rather than repeating it.
    void writesOneObjectPerCase_data() {
        QTest::addColumn<StepUpProof>("proof");
        QTest::addColumn<QString>("canonical");
        QTest::addRow("authenticator code")
            << StepUpProof::totp("012345") << QStringLiteral(R"({"code":"012345","kind":"totp"})");
        QTest::addRow("recovery code") << StepUpProof::recoveryCode("ab12-cd34")
                                       << QStringLiteral(R"({"code":"ab12-cd34","kind":"recovery_code"})");
        // The password keeps its leading and trailing spaces, a non-ASCII letter and embedded
        // quotes. Only the quotes are escaped in the output.
        QTest::addRow("password")
            << StepUpProof::password(" p\u00e4ss \"word\" ")
            << QStringLiteral(u"{\"kind\":\"password\",\"password\":\" p\u00e4ss \\\"word\\\" \"}");
        QTest::addRow("passkey") << StepUpProof::passkey(assertion)
                                 << QStringLiteral(R"({"kind":"passkey","response":)") +
                                        assertion.json().canonical() + QStringLiteral("}");
    }
    void writesOneObjectPerCase() {
        QFETCH(StepUpProof, proof);
        QFETCH(QString, canonical);
        QCOMPARE(proof.json().canonical(), canonical);
        // Every case writes exactly two members, the kind and its single payload.
        QCOMPARE(proof.json().ifObject()->size(), std::size_t(2));
    }

    void equality() {
        QVERIFY(StepUpProof::totp("123456") == StepUpProof::totp("123456"));
        QVERIFY(StepUpProof::totp("123456") != StepUpProof::totp("654321"));
        // The same code under two different kinds gives unequal proofs, so the kind takes part in
        // equality.
        QVERIFY(StepUpProof::totp("123456") != StepUpProof::recoveryCode("123456"));
        QVERIFY(StepUpProof::recoveryCode("123456") != StepUpProof::password("123456"));
        PasskeyAssertion withHandle = assertion;
        withHandle.userHandle = QStringLiteral("dQ");
        QVERIFY(StepUpProof::passkey(assertion) != StepUpProof::passkey(withHandle));
        QVERIFY(StepUpProof::passkey(assertion) == StepUpProof::passkey(assertion));
    }
};

QTEST_GUILESS_MAIN(StepUpProofTest)
#include "tst_StepUpProof.moc"
