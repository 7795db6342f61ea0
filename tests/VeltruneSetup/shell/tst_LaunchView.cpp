// The launch view: the brand mark alone for a moment, then the spinner and its text fading in
// (ease-out over 0.2 s, or 0.12 s under reduce motion), never appearing at once.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/shell/LaunchView.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

class LaunchViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusFadesIn_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("curve");
        QTest::addRow("ease-out") << false << 200 << int(QEasingCurve::OutCubic);
        QTest::addRow("reduce motion") << true << 120 << int(QEasingCurve::Linear);
    }
    void statusFadesIn() {
        QFETCH(bool, reduceMotion);
        QFETCH(int, durationMs);
        QFETCH(int, curve);
        ScreenHarness h;
        h.ui().env().setAnimationsEnabled(true);
        h.ui().env().setReduceMotion(reduceMotion);
        auto* launch = new LaunchView(false);
        h.show(launch, QSize(720, 480));
        auto* label = launch->findChild<QWidget*>(QStringLiteral("launchStatusText"));
        QVERIFY(label);
        QWidget* status = label->parentWidget();
        QVERIFY(status);
        QVERIFY(status->isHidden());

        h.advance(LaunchView::revealDelaySeconds + 0.01);
        QVERIFY(launch->isRevealed());
        QVERIFY(status->isVisible());
        // It starts transparent and fades in.
        auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(status->graphicsEffect());
        QVERIFY(opacity);
        QVERIFY(opacity->isEnabled() || opacity->opacity() == 1.0);
        auto* fade = launch->findChild<QPropertyAnimation*>(QStringLiteral("launchStatusFade"));
        QVERIFY(fade);
        QCOMPARE(fade->targetObject(), opacity);
        QCOMPARE(fade->propertyName(), QByteArray("opacity"));
        QCOMPARE(fade->startValue().toDouble(), 0.0);
        QCOMPARE(fade->endValue().toDouble(), 1.0);
        QCOMPARE(fade->duration(), durationMs);
        QCOMPARE(int(fade->easingCurve().type()), curve);
        // Started at the reveal (under a busy machine it may have ended already).
        QVERIFY(fade->state() == QAbstractAnimation::Running || fade->currentTime() == durationMs);
        QCOMPARE(LaunchView::revealAnimation(reduceMotion).durationMs, durationMs);

        // At its end the status stands at full opacity, drawn directly again.
        fade->setCurrentTime(durationMs);
        QApplication::processEvents();
        QVERIFY(!opacity->isEnabled());
    }

    // From the first moment something has the focus and says what is happening, before and
    // after the spinner shows; a change to setting up is spoken.
    void theStartUpIsFocusedAndSpoken() {
        ScreenHarness h;
        auto* launch = new LaunchView(false);
        h.show(launch, QSize(720, 480));
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        h.settle();
        for (double at : {0.0, LaunchView::revealDelaySeconds + 0.01}) {
            h.advance(at);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && focus->isVisible() && (focus == launch || launch->isAncestorOf(focus)));
            QCOMPARE(QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name),
                     QStringLiteral("Starting Veltrune…"));
        }
        h.ui().announcements().clear();
        launch->setSettingUp(true);
        h.settle();
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
                 QStringLiteral("Setting up Veltrune on this Mac…"));
        QCOMPARE(h.ui().announcements().size(), 1);
        QCOMPARE(h.ui().announcements().first().text, QStringLiteral("Setting up Veltrune on this Mac…"));
        h.snapshot(QStringLiteral("launch-focused"));
    }

    // Without animations (as in every other screen test) the status simply appears.
    void withoutAnimationsItAppears() {
        ScreenHarness h;
        auto* launch = new LaunchView(true);
        h.show(launch, QSize(720, 480));
        h.advance(LaunchView::revealDelaySeconds + 0.01);
        QVERIFY(launch->isRevealed());
        QVERIFY(showsText(h.window(), LaunchView::statusText(true)));
        auto* fade = launch->findChild<QPropertyAnimation*>(QStringLiteral("launchStatusFade"));
        QVERIFY(!fade || fade->state() == QAbstractAnimation::Stopped);
        auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(launch->findChild<QGraphicsOpacityEffect*>());
        QVERIFY(!opacity || !opacity->isEnabled());
    }
};

QTEST_MAIN(LaunchViewTest)
#include "tst_LaunchView.moc"
