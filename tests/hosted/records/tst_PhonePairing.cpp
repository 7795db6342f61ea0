/*
 * Checks decoding of a phone pairing claim and of its status record. Each sample carries an extra
 * member, ttlSeconds or deviceName, that the expected record leaves out. Breakage rows built from
 * each sample must throw DecodingError.
 */
#include "hosted/records/PhonePairing.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

const QByteArray pairingSample =
    R"({"claim":"pc_Zx81-aa","expiresAt":"2025-03-01T10:02:00Z","ttlSeconds":120})";
const QByteArray statusSample = R"({"claimed":true,"activated":false,"deviceName":"ignored"})";

} // namespace

class PhonePairingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAPairing() {
        // Only claim and expiresAt are kept; ttlSeconds from the sample has no place in the
        // record.
        const PhonePairing expected{"pc_Zx81-aa", "2025-03-01T10:02:00Z"};
        QCOMPARE(decodeRecord<PhonePairing>(pairingSample), expected);
    }

    void decodesAStatus() {
        QCOMPARE(decodeRecord<PhonePairingStatus>(statusSample), (PhonePairingStatus{true, false}));
        // Equality compares activated as well as claimed.
        QVERIFY((PhonePairingStatus{true, false}) != (PhonePairingStatus{true, true}));
    }

    void pairingBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // Only the two kept members are broken; ttlSeconds is not listed, as it is not decoded.
        test::addBreakages(pairingSample, {"/claim", "/expiresAt"});
    }
    void pairingBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PhonePairing>(text));
    }

    void statusBreakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        test::addBreakages(statusSample, {"/claimed", "/activated"});
    }
    void statusBreakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<PhonePairingStatus>(text));
    }
};

QTEST_GUILESS_MAIN(PhonePairingTest)
#include "tst_PhonePairing.moc"
