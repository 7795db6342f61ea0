/*
 * Checks decoding of NotificationSettingsSummary and the writing of a single
 * NotificationPreference back to JSON. The sample holds preferences with a style, with a null
 * style and with no style, plus unknown members, and is compared whole with an expected record.
 * Further cases cover empty lists, breakages that must throw DecodingError, and the exact
 * canonical text a preference writes.
 */
#include "hosted/records/NotificationSettingsSummary.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
using veltrune::test::decodeRecord;

namespace {

// channel and updatedAt have no field and are skipped. machine.asleep appears in supportedKinds
// but has no preference, so the two lists are not matched against each other.
const QByteArray sample = R"({
    "revision": "ns-5",
    "enabled": true,
    "preferences": [
        {"kind": "machine.offline", "enabled": true, "style": "push"},
        {"kind": "machine.online", "enabled": false, "style": null},
        {"kind": "billing.receipt", "enabled": true, "channel": "ignored"}
    ],
    "supportedKinds": ["machine.offline", "machine.asleep", "machine.online"],
    "updatedAt": "ignored"
})";

} // namespace

class NotificationSettingsSummaryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesASummary() {
        // A null style and a missing style both decode to nullopt.
        const NotificationSettingsSummary expected{"ns-5",
                                                   true,
                                                   {{"machine.offline", true, QStringLiteral("push")},
                                                    {"machine.online", false, std::nullopt},
                                                    {"billing.receipt", true, std::nullopt}},
                                                   {"machine.offline", "machine.asleep", "machine.online"}};
        QCOMPARE(decodeRecord<NotificationSettingsSummary>(sample), expected);
    }

    void emptyListsDecode() {
        const NotificationSettingsSummary summary = decodeRecord<NotificationSettingsSummary>(
            R"({"revision":"r","enabled":false,"preferences":[],"supportedKinds":[]})");
        QVERIFY(summary.preferences.empty());
        QVERIFY(summary.supportedKinds.empty());
    }

    void breakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        // A broken element of preferences or of supportedKinds fails the whole summary, while
        // style, listed apart, may be missing or null.
        test::addBreakages(sample,
                           {"/revision", "/enabled", "/preferences", "/preferences/0", "/preferences/0/kind",
                            "/preferences/0/enabled", "/supportedKinds", "/supportedKinds/1"},
                           {"/preferences/0/style"});
    }
    void breakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecord<NotificationSettingsSummary>(text));
    }

    void preferenceWritesAllThreeMembers_data() {
        QTest::addColumn<NotificationPreference>("preference");
        QTest::addColumn<QString>("canonical");
        QTest::addRow("without a style")
            << NotificationPreference{"machine.asleep", true, std::nullopt}
            << QStringLiteral(R"({"enabled":true,"kind":"machine.asleep","style":null})");
        QTest::addRow("with a style")
            << NotificationPreference{"machine.offline", false, QStringLiteral(" Push ")}
            << QStringLiteral(R"({"enabled":false,"kind":"machine.offline","style":" Push "})");
    }
    void preferenceWritesAllThreeMembers() {
        QFETCH(NotificationPreference, preference);
        QFETCH(QString, canonical);
        QCOMPARE(preference.json().canonical(), canonical);
    }
};

QTEST_GUILESS_MAIN(NotificationSettingsSummaryTest)
#include "tst_NotificationSettingsSummary.moc"
