/*
 * Checks HostedHealth decoding. ok, service and emailDeliveryConfigured are required, version is
 * optional, and extra members such as region and checks are ignored. Broken required members, a
 * non-object answer and wrongly cased keys must throw DecodingError.
 */
#include "hosted/records/HostedHealth.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

const QByteArray sample = R"({"ok":true,"service":"veltrune-hosted","emailDeliveryConfigured":false,
    "version":"2024.11.3","region":"eu-west","checks":{"db":"ok"}})";

} // namespace

class HostedHealthTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAnAnswer() {
        // Aggregate order is ok, service, emailDeliveryConfigured, then version.
        const HostedHealth expected{true, "veltrune-hosted", false, QStringLiteral("2024.11.3")};
        QCOMPARE(decodeRecord<HostedHealth>(sample), expected);
    }

    void versionMissingOrNullIsAbsent_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("missing") << test::without(sample, "/version");
        QTest::addRow("null") << test::replacing(sample, "/version", nullptr);
    }
    void versionMissingOrNullIsAbsent() {
        QFETCH(QByteArray, text);
        const HostedHealth health = decodeRecord<HostedHealth>(text);
        const HostedHealth expected{true, "veltrune-hosted", false, std::nullopt};
        QCOMPARE(health, expected);
    }

    void breakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        test::addBreakages(sample, {"/ok", "/service", "/emailDeliveryConfigured"}, {"/version"});
        // A top-level array has none of the members, so it must throw as well.
        QTest::addRow("not an object") << QByteArray("[]");
    }
    void breakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<HostedHealth>(text));
    }

    void keyCaseMatters() {
        // "OK" does not match "ok", so the required member counts as missing.
        QVERIFY_THROWS_EXCEPTION(
            DecodingError,
            decodeRecord<HostedHealth>(R"({"OK":true,"service":"s","emailDeliveryConfigured":true})"));
    }
};

QTEST_GUILESS_MAIN(HostedHealthTest)
#include "tst_HostedHealth.moc"
