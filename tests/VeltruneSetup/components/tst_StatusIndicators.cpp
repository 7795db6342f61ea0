/*
 * Checks the status pill, status dot, pulse dot and pending label. The pill tests cover which
 * leading mark it shows, what it shows and speaks, its tint and its size. The pulse dot tests
 * cover its animation under reduced motion, and the pending label tests cover its switch to a
 * slow-wait text. Time moves only through the test environment's advance, so the pending label's
 * wait runs on that scheduler rather than the wall clock.
 */
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTPulseDot.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusDot.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/Typography.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A fixed time keeps the as-of text predictable. The tests expect it to read 09:41.
const QDateTime asOfTime = QDateTime(QDate(2025, 3, 4), QTime(9, 41), Qt::UTC);

// Builds a success-role status with a checkmark icon, labelled Ready unless told otherwise.
VTStatusValue status(bool live, std::optional<QString> detail = std::nullopt, QString label = QStringLiteral("Ready")) {
    return VTStatusValue(label, VTRole::success, QStringLiteral("checkmark.circle"), std::move(detail), live);
}

} // namespace

class StatusIndicatorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pillLeadingMark_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("showsIcon");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<bool>("pulse");
        // A live status shows the pulse and no symbol even when an icon is asked for. A still
        // status shows the symbol only when asked.
        QTest::addRow("live, icon asked") << true << true << false << true;
        QTest::addRow("live, no icon") << true << false << false << true;
        QTest::addRow("still, icon") << false << true << true << false;
        QTest::addRow("still, no icon") << false << false << false << false;
    }
    void pillLeadingMark() {
        QFETCH(bool, live);
        QFETCH(bool, showsIcon);
        QFETCH(bool, symbol);
        QFETCH(bool, pulse);
        TestUiEnv env;
        auto* pill = new VTStatusPill(status(live), showsIcon);
        Stage stage(pill);
        stage.show();
        QCOMPARE(pill->showsSymbol(), symbol);
        QCOMPARE(pill->showsPulse(), pulse);
        QCOMPARE(pill->findChild<VTPulseDot*>()->isVisible(), pulse);
        QCOMPARE(pill->visibleText(), QStringLiteral("Ready"));
        QCOMPARE(pill->accessibilityText(), QStringLiteral("Ready"));
        // Without an as-of time the pill draws at full opacity.
        QCOMPARE(pill->drawOpacity(), 1.0);
        // Marks widen the pill; the label alone is padded 8 points on each side.
        const qreal label = QFontMetricsF(vtFont(TextStyle::caption, FontWeight::semibold)).horizontalAdvance(QStringLiteral("Ready"));
        // Without marks the width is the label plus 8 on each side, rounded up. A 31.4-point
        // label, for example, gives 48.
        if (!symbol && !pulse) QCOMPARE(pill->sizeHint().width(), int(std::ceil(label + 16)));
        else QVERIFY(pill->sizeHint().width() > int(std::ceil(label + 16)));
        QVERIFY(pill->sizeHint().height() >= 22);
    }

    void pillNeverShowsOrSpeaksTheDetail() {
        TestUiEnv env;
        // The detail must change neither the text, the speech nor the size.
        VTStatusPill plain(status(false));
        VTStatusPill detailed(status(false, QStringLiteral("Something to explain")));
        QCOMPARE(detailed.visibleText(), plain.visibleText());
        QCOMPARE(detailed.accessibilityText(), plain.accessibilityText());
        QCOMPARE(detailed.sizeHint(), plain.sizeHint());
        QCOMPARE(detailed.accessibleName(), QStringLiteral("Ready"));
    }

    void pillAsOf() {
        TestUiEnv env;
        auto* pill = new VTStatusPill(status(false), true, asOfTime);
        Stage stage(pill);
        stage.show();
        // The shown text joins with a middle dot, the spoken text with a comma. The stale pill is
        // drawn at 0.6 opacity.
        QCOMPARE(pill->visibleText(), QStringLiteral("Ready \u00B7 as of 09:41"));
        QCOMPARE(pill->accessibilityText(), QStringLiteral("Ready, as of 09:41"));
        QCOMPARE(pill->drawOpacity(), 0.6);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(pill);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ready, as of 09:41"));
        QCOMPARE(iface->childCount(), 0);
        // Setting a status without an as-of time updates the name on the same accessible
        // interface.
        pill->setStatus(status(false), true);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ready"));
    }

    void pillColoursFollowTheRole_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }
    void pillColoursFollowTheRole() {
        QFETCH(ColorScheme, scheme);
        TestUiEnv env(scheme);
        auto* pill = new VTStatusPill(VTStatusValue(QStringLiteral("Signed out"), VTRole::warning, QStringLiteral("key.horizontal")), false);
        Stage stage(pill, 0);
        stage.show();
        // The capsule's middle-left, clear of the text, is the warning tint over the page.
        const QColor probe = pixelAt(&stage, pill->pos() + QPoint(4, pill->height() / 2));
        const QColor base = AppTheme::background().resolve(scheme);
        const QColor tone = tint(VTRole::warning, scheme);
        const qreal a = tone.alphaF();
        // This is a source-over blend of the tint onto the page. With alpha 0.2, for example, a
        // red channel of 1.0 over 0.0 gives 0.2.
        const QColor expected = QColor::fromRgbF(float(tone.redF() * a + base.redF() * (1 - a)),
                                                 float(tone.greenF() * a + base.greenF() * (1 - a)),
                                                 float(tone.blueF() * a + base.blueF() * (1 - a)));
        // The tolerance is 3, and both colours are printed if the check fails.
        QVERIFY2(nearColor(probe, expected, 3), qPrintable(probe.name() + QLatin1Char(' ') + expected.name()));
    }

    void longLabelStaysOnOneLine() {
        TestUiEnv env;
        const QString label = QStringLiteral("Sign-in status unknown \u2014 this provider doesn't report it");
        VTStatusPill pill(VTStatusValue(label, VTRole::neutral, QStringLiteral("questionmark.circle")), false);
        // A fixed horizontal policy, with the minimum equal to the hint, keeps layouts from
        // squeezing the label onto a second line.
        QCOMPARE(pill.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(pill.sizeHint().width() >= QFontMetricsF(vtFont(TextStyle::caption, FontWeight::semibold)).horizontalAdvance(label));
        QCOMPARE(pill.minimumSizeHint(), pill.sizeHint());
        // A height below 22 plus one caption line proves the label has not wrapped.
        QVERIFY(pill.sizeHint().height() < 22 + QFontMetricsF(vtFont(TextStyle::caption)).height());
    }

    void statusDot() {
        TestUiEnv env;
        auto* dot = new VTStatusDot(VTRole::danger, false, QStringLiteral("This Mac is offline"));
        Stage stage(dot, 4);
        stage.show();
        // The dot is 8 × 8, so (4, 4) is its centre.
        QCOMPARE(dot->size(), QSize(8, 8));
        QVERIFY(!dot->pulseDot()->isVisible());
        QVERIFY(nearColor(pixelAt(dot, QPoint(4, 4)), AppTheme::statusDanger().resolved(), 2));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dot);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("This Mac is offline"));
        QCOMPARE(iface->childCount(), 0);
        // A live status shows the pulse and renames the dot in place.
        dot->setStatus(VTRole::info, true, QStringLiteral("Connecting"));
        QVERIFY(dot->pulseDot()->isVisible());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Connecting"));
    }

    void pulseDotBreathesUnlessMotionIsReduced_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addRow("motion") << false;
        QTest::addRow("reduced motion") << true;
    }
    void pulseDotBreathesUnlessMotionIsReduced() {
        QFETCH(bool, reduceMotion);
        TestUiEnv env;
        // Reduced motion is set before the dot is built, so the dot sees it from the start.
        env.env().setReduceMotion(reduceMotion);
        auto* dot = new VTPulseDot(AppTheme::statusSuccess());
        Stage stage(dot, 4);
        // The dot dims only once it is shown.
        QVERIFY(!dot->isDimmed());
        stage.show();
        QCOMPARE(dot->isDimmed(), !reduceMotion);
        QCOMPARE(dot->currentOpacity(), 1.0);
        // The pulse dot is hidden from screen readers, which only the owner's name reaches.
        QVERIFY(QAccessible::queryAccessibleInterface(dot)->state().invisible);
        if (reduceMotion) {
            QVERIFY(nearColor(pixelAt(dot, QPoint(4, 4)), AppTheme::statusSuccess().resolved(), 2));
        }
    }

    void pendingLabelTurnsSlowAfterFifteenSeconds() {
        TestUiEnv env;
        auto* label = new VTPendingLabel(QStringLiteral("Keeping this Mac awake\u2026"));
        Stage stage(label);
        stage.show();
        QCOMPARE(label->shownText(), QStringLiteral("Keeping this Mac awake\u2026"));
        QCOMPARE(label->accessibleName(), QStringLiteral("Keeping this Mac awake\u2026"));
        QVERIFY(label->spinner()->isVisible());
        // 14.9 plus 0.1 reaches exactly 15 seconds, the point at which the label turns slow.
        env.advance(14.9);
        QVERIFY(!label->isSlow());
        env.advance(0.1);
        QVERIFY(label->isSlow());
        QCOMPARE(label->shownText(), QStringLiteral("Still waiting for this Mac\u2026"));
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name),
                 QStringLiteral("Still waiting for this Mac\u2026"));
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->childCount(), 0);
        // It never turns back.
        env.advance(60);
        QVERIFY(label->isSlow());
    }

    void pendingLabelWaitsFromItsFirstAppearance() {
        TestUiEnv env;
        auto* label = new VTPendingLabel(QStringLiteral("Adding\u2026"));
        Stage stage(label);
        // Time that passes before the first show does not count toward the wait.
        env.advance(20);
        QVERIFY(!label->isSlow());
        stage.show();
        env.advance(10);
        QVERIFY(!label->isSlow());
        // Leaving the screen cuts the wait short; the label turns all the same, unseen.
        stage.hide();
        // Hiding turns the label slow at once and leaves no task pending on the scheduler.
        QVERIFY(label->isSlow());
        QCOMPARE(env.scheduler().pendingCount(), 0);
    }
};

QTEST_MAIN(StatusIndicatorsTest)
#include "tst_StatusIndicators.moc"
