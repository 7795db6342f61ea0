/*
 * Checks decoding of MachineView, one entry of the machine list, both alone and inside a JSON
 * array. A small list and a single machine built by machine() are the starting points. Edits
 * through test::withMember remove or replace one member at a time. Cases cover the optional
 * lastSeenAt, availability values outside the sample, type breakages, key case, a broken list
 * element and equality.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/MachineView.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// The first entry carries agentVersion, which MachineView does not model and skips; the second has
// no lastSeenAt and decodes with it as nullopt.
const QByteArray machineList = R"([
  {"id":"mac_7Q2c","name":"Studio Mac","platform":"macos","revision":"r41","availability":"online",
   "lastSeenAt":"2024-05-02T09:14:03.512Z","agentVersion":"3.2.0"},
  {"id":"mac_9f0a","name":"Old laptop","platform":"macos","revision":"r7","availability":"removed"}
])";

dec::Json machine() {
    return dec::parse(R"({"id":"mac_7Q2c","name":"Studio Mac","platform":"macos","revision":"r41",
                          "availability":"online","lastSeenAt":"2024-05-02T09:14:03Z"})");
}

} // namespace

class MachineViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesTheMachineList() {
        const auto machines = dec::value<std::vector<MachineView>>(dec::parse(machineList));
        const std::vector<MachineView> expected{
            {"mac_7Q2c", "Studio Mac", "macos", "r41", "online", QStringLiteral("2024-05-02T09:14:03.512Z")},
            {"mac_9f0a", "Old laptop", "macos", "r7", "removed", std::nullopt},
        };
        QVERIFY(machines == expected);
    }

    void lastSeenAtMissingOrNullIsAbsent_data() {
        QTest::addColumn<QByteArray>("replacement");
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("null") << QByteArray("null");
    }
    void lastSeenAtMissingOrNullIsAbsent() {
        QFETCH(QByteArray, replacement);
        const auto view = dec::value<MachineView>(test::withMember(machine(), "/lastSeenAt", replacement));
        QCOMPARE(view.lastSeenAt, std::nullopt);
        // The other members are unaffected by the missing timestamp.
        QCOMPARE(view.availability, QStringLiteral("online"));
    }

    void unknownAvailabilityDecodesUnchanged() {
        // availability is kept as the text received, so a value not seen elsewhere decodes
        // unchanged instead of failing.
        const auto view = dec::value<MachineView>(test::withMember(machine(), "/availability", R"("hibernating")"));
        QCOMPARE(view.availability, QStringLiteral("hibernating"));
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        for (const char* key : {"id", "name", "platform", "revision", "availability"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
            QTest::addRow("%s a number", key) << pointer << QByteArray("7");
        }
        // lastSeenAt must be a string when present; a number or an object throws rather than
        // becoming nullopt.
        QTest::addRow("lastSeenAt a number") << QStringLiteral("/lastSeenAt") << QByteArray("1714641243");
        QTest::addRow("lastSeenAt an object") << QStringLiteral("/lastSeenAt") << QByteArray("{}");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError, dec::value<MachineView>(test::withMember(machine(), pointer, replacement)));
    }

    void keysAreCaseSensitive() {
        // An empty replacement removes availability, and the added Availability with a capital
        // letter does not count for it.
        dec::Json json = test::withMember(machine(), "/availability", QByteArray());
        json["Availability"] = "online";
        QVERIFY_THROWS_EXCEPTION(DecodingError, dec::value<MachineView>(json));
    }

    void oneBrokenElementFailsTheList() {
        // The second element lacks availability, so the whole list throws and no partial list is
        // returned.
        const QByteArray list = R"([{"id":"a","name":"A","platform":"macos","revision":"1","availability":"online"},
                                    {"id":"b","name":"B","platform":"macos","revision":"1"}])";
        QVERIFY_THROWS_EXCEPTION(DecodingError, dec::value<std::vector<MachineView>>(dec::parse(list)));
    }

    void equalityComparesEveryField() {
        const auto view = dec::value<MachineView>(machine());
        QVERIFY(view == dec::value<MachineView>(machine()));
        QVERIFY(view != dec::value<MachineView>(test::withMember(machine(), "/revision", R"("r42")")));
        // A null lastSeenAt differs from a present one, so the optional field is part of equality.
        QVERIFY(view != dec::value<MachineView>(test::withMember(machine(), "/lastSeenAt", "null")));
    }
};

QTEST_GUILESS_MAIN(MachineViewTest)
#include "tst_MachineView.moc"
