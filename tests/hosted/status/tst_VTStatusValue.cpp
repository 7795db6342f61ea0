/*
 * Tests the building blocks that VTStatus returns: VTRole's text form and VTStatusValue's fields,
 * shared values and equality. Roles must round-trip through their raw text for every case, parse
 * only exact lowercase words, and hash by value so a QSet can hold them. The two shared values,
 * updateRequired and unknown, are checked field by field, and updateRequired must be one object
 * even when first reached from several threads. The equality table changes one field at a time to
 * show that every field, detail included, takes part in ==.
 */
#include "StatusPrinting.h"

#include "hosted/status/VTRole.h"
#include "hosted/status/VTStatusValue.h"

#include <QSet>
#include <QtTest>

#include <thread>
#include <vector>

using namespace veltrune;

// Lets a QTest column hold an optional role, so rows can expect either a role or no match.
Q_DECLARE_METATYPE(std::optional<veltrune::VTRole>)

class VTStatusValueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each of the five roles must map to its lowercase word and parse back to the same role.
    void roleRawValues() {
        const std::vector<std::pair<VTRole, QString>> expected = {
            {VTRole::success, QStringLiteral("success")}, {VTRole::warning, QStringLiteral("warning")},
            {VTRole::danger, QStringLiteral("danger")},   {VTRole::info, QStringLiteral("info")},
            {VTRole::neutral, QStringLiteral("neutral")},
        };
        for (const auto& [role, raw] : expected) {
            QCOMPARE(rawValue(role), raw);
            QCOMPARE(roleFromRawValue(raw), std::optional<VTRole>(role));
        }
    }

    // Parsing is strict: no case folding and no trimming, and an empty or unlisted word gives no
    // role rather than a default.
    void roleFromText_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<VTRole>>("expected");
        QTest::addRow("exact") << QStringLiteral("danger") << std::optional<VTRole>(VTRole::danger);
        QTest::addRow("capitalised") << QStringLiteral("Danger") << std::optional<VTRole>();
        QTest::addRow("padded") << QStringLiteral(" info") << std::optional<VTRole>();
        QTest::addRow("empty") << QString() << std::optional<VTRole>();
        QTest::addRow("other word") << QStringLiteral("error") << std::optional<VTRole>();
    }
    void roleFromText() {
        QFETCH(QString, raw);
        QFETCH(std::optional<VTRole>, expected);
        QCOMPARE(roleFromRawValue(raw), expected);
    }

    // Three inserts with one duplicate must leave two entries, which holds only if VTRole hashes
    // and compares by value.
    void rolesHashByValue() {
        QSet<VTRole> roles{VTRole::info, VTRole::info, VTRole::neutral};
        QCOMPARE(roles.size(), 2);
    }

    // updateRequired carries a detail sentence and reports isUpdateRequired. unknown is built with
    // the last flag false, so it has no detail and is not treated as needing an update.
    void sharedValues() {
        const VTStatusValue& update = VTStatusValue::updateRequired();
        QCOMPARE(update.label(), QStringLiteral("Update required"));
        QCOMPARE(update.role(), VTRole::neutral);
        QCOMPARE(update.symbol(), QStringLiteral("arrow.up.circle"));
        QCOMPARE(update.detail(),
                 std::optional<QString>(QStringLiteral(
                     "This version of Veltrune doesn't recognise something the server sent. Update the app to see it.")));
        QVERIFY(!update.live());
        QVERIFY(update.isUpdateRequired());

        const VTStatusValue& unknown = VTStatusValue::unknown();
        QCOMPARE(unknown, VTStatusValue(QStringLiteral("Unknown"), VTRole::neutral, QStringLiteral("questionmark.circle"),
                                        std::nullopt, false, false));
    }

    // Eight threads fetch the shared value at once, and every address must match the one seen
    // after they join, so the accessor builds a single object. Each thread writes only its own
    // slot of the vector, which is sized before any thread starts.
    void sharedValuesAreBuiltOnceAcrossThreads() {
        std::vector<const VTStatusValue*> seen(8);
        std::vector<std::thread> threads;
        for (std::size_t index = 0; index < seen.size(); ++index) {
            threads.emplace_back([&seen, index] { seen[index] = &VTStatusValue::updateRequired(); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const VTStatusValue* value : seen) {
            QCOMPARE(value, &VTStatusValue::updateRequired());
        }
    }

    // Each row differs from base in exactly one field, so a false result shows that field takes
    // part in ==. The label row shows the comparison is case-sensitive, and an engaged empty
    // detail is not equal to no detail.
    void equality_data() {
        const VTStatusValue base(QStringLiteral("Ready"), VTRole::success, QStringLiteral("checkmark.circle"));
        QTest::addColumn<VTStatusValue>("other");
        QTest::addColumn<bool>("equal");
        QTest::addRow("same fields") << base << true;
        QTest::addRow("label") << VTStatusValue(QStringLiteral("ready"), VTRole::success, base.symbol()) << false;
        QTest::addRow("role") << VTStatusValue(base.label(), VTRole::info, base.symbol()) << false;
        QTest::addRow("symbol") << VTStatusValue(base.label(), VTRole::success, QStringLiteral("circle")) << false;
        QTest::addRow("empty detail is not no detail")
            << VTStatusValue(base.label(), VTRole::success, base.symbol(), QString()) << false;
        QTest::addRow("live") << VTStatusValue(base.label(), VTRole::success, base.symbol(), std::nullopt, true) << false;
        QTest::addRow("update required flag")
            << VTStatusValue(base.label(), VTRole::success, base.symbol(), std::nullopt, false, true) << false;
    }
    void equality() {
        QFETCH(VTStatusValue, other);
        QFETCH(bool, equal);
        // base is built again here because the local value in equality_data is not passed to this
        // slot; only the table columns are.
        const VTStatusValue base(QStringLiteral("Ready"), VTRole::success, QStringLiteral("checkmark.circle"));
        QCOMPARE(base == other, equal);
    }
};

// Same GUI-less runner; the moc include is needed for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(VTStatusValueTest)
#include "tst_VTStatusValue.moc"
