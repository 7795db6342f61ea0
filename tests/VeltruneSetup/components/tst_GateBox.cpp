/*
 * Qt Test cases for GateBox and vtGate, which wrap a control behind a gate that is open, hidden,
 * or blocked with a reason. Each test puts a button behind a gate and checks visibility, enabled
 * state, the drawn opacity, the reason text, the layout gap and what assistive technology sees.
 * Gates are changed through setGate on the same box, and the tests expect each change to restore
 * what the previous gate altered. Pixel checks blend the accent with the background by hand to
 * predict the colour of a control drawn at reduced opacity.
 */
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTText.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Walks from the control up through its parents and returns the opacity of the first enabled
// opacity effect found, or 1.0 if there is none; effects further up are not multiplied in.
qreal drawnOpacity(QWidget* control) {
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()); effect && effect->isEnabled()) {
            return effect->opacity();
        }
    }
    return 1.0;
}

} // namespace

class GateBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gates_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<bool>("reasonShown");
        // Open: shown and usable at full opacity. Hidden: not shown. Blocked: shown, not usable,
        // drawn at 0.4 with the reason under it.
        QTest::addRow("open") << int(VTGate::Kind::open) << true << true << 1.0 << false;
        QTest::addRow("hidden") << int(VTGate::Kind::hidden) << false << false << 1.0 << false;
        QTest::addRow("blocked") << int(VTGate::Kind::blocked) << true << false << 0.4 << true;
    }
    void gates() {
        QFETCH(int, kind);
        QFETCH(bool, visible);
        QFETCH(bool, clickable);
        QFETCH(qreal, opacity);
        QFETCH(bool, reasonShown);
        TestUiEnv env;
        const QString reason = QStringLiteral("Available when this Mac is online.");
        const VTGate gate = kind == int(VTGate::Kind::open)     ? VTGate::open()
                            : kind == int(VTGate::Kind::hidden) ? VTGate::hidden()
                                                                : VTGate::blocked(reason);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* before = new VTButton(QStringLiteral("Before"));
        auto* button = new VTButton(QStringLiteral("Add folder"));
        auto* after = new VTButton(QStringLiteral("After"));
        button->setToolTip(QStringLiteral("Choose a folder"));
        auto* box = vtGate(button, gate);
        row->setSpacing(6);
        row->addWidget(before);
        row->addWidget(box);
        row->addWidget(after);
        row->addStretch(1);
        window.resize(600, 80);
        window.show();
        // Lets layout and show events settle before geometry and visibility are read.
        QApplication::processEvents();

        QCOMPARE(box->isVisible(), visible);
        QCOMPARE(button->isVisible(), visible);
        // A button counts as clickable only when it is both enabled and visible.
        QCOMPARE(button->isEnabled() && button->isVisible(), clickable);
        QCOMPARE(box->controlUsable(), clickable);
        QCOMPARE(drawnOpacity(button), opacity);
        QCOMPARE(box->reasonText()->isVisible(), reasonShown);
        // The control's own look and help stay.
        QCOMPARE(button->toolTip(), QStringLiteral("Choose a folder"));
        QCOMPARE(button->buttonStyle(), VTButton::Style::bordered);
        if (!visible) {
            // No gap: the next control follows the previous one at the layout's spacing.
            QCOMPARE(after->x(), before->geometry().right() + 1 + 6);
            QVERIFY(!button->hasFocus());
        }
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Clicks are sent only when the button is visible; otherwise the expected count is 0.
        if (visible) QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), clickable ? 1 : 0);

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        if (reasonShown) {
            QCOMPARE(box->reasonText()->text(), reason);
            QCOMPARE(iface->childCount(), 0);
            // A blocked gate is one accessible element with no children, named from the button's
            // title and the reason joined by ", ".
            QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Add folder, ") + reason);
            // The reason sits 2 points under the control, aligned to the trailing edge.
            QCOMPARE(box->reasonText()->y(), button->mapTo(box, QPoint(0, button->height())).y() + 2);
            QVERIFY(box->reasonText()->alignment() & Qt::AlignRight);
            // The button's right edge is the box's right edge, so the button and the right-aligned
            // reason share the trailing edge.
            QCOMPARE(button->mapTo(box, QPoint(button->width(), 0)).x(), box->width());
        } else if (visible) {
            // Open and visible, the gate exposes the control as a child instead of replacing it.
            QVERIFY(iface->childCount() > 0);
        }
    }

    // Each setGate undoes what the previous gate changed: enabled state, opacity, accessibility
    // children and visibility.
    void changingTheGateRestoresTheControl() {
        TestUiEnv env;
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* button = new VTButton(QStringLiteral("Remove"));
        auto* box = new GateBox(button, VTGate::blocked(QStringLiteral("Not now.")));
        layout->addWidget(box);
        window.show();
        QVERIFY(!button->isEnabled());
        box->setGate(VTGate::open());
        QVERIFY(button->isEnabled());
        QCOMPARE(drawnOpacity(button), 1.0);
        QVERIFY(QAccessible::queryAccessibleInterface(box)->childCount() > 0);
        // A control the screen disabled itself stays disabled when the gate opens.
        button->setEnabled(false);
        box->setGate(VTGate::blocked(QStringLiteral("Not now.")));
        box->setGate(VTGate::open());
        QVERIFY(!button->isEnabled());
        box->setGate(VTGate::hidden());
        QVERIFY(!box->isVisible());
        box->setGate(VTGate::open());
        QVERIFY(box->isVisible());
    }

    void blockedControlsAreDrawnAtFortyPercent_data() {
        QTest::addColumn<int>("scheme");
        QTest::addRow("light") << int(ColorScheme::light);
        QTest::addRow("dark") << int(ColorScheme::dark);
    }
    // A blocked prominent button is drawn as 40% accent over the background, in both schemes.
    void blockedControlsAreDrawnAtFortyPercent() {
        QFETCH(int, scheme);
        TestUiEnv env{ColorScheme(scheme)};
        auto* button = new VTButton(QStringLiteral("Add folder"), VTButton::Style::borderedProminent);
        auto* box =
            new GateBox(button, VTGate::blocked(QStringLiteral("Available when this Mac is online.")));
        Stage stage(box, 16, QSize(400, 100));
        stage.show();
        QApplication::processEvents();
        // A point of the button's fill, clear of its label and corners.
        const QPoint fill = button->mapTo(&stage, QPoint(4, button->height() / 2));
        const QColor accent = AppTheme::accent().resolve(ColorScheme(scheme));
        const QColor background = AppTheme::background().resolve(ColorScheme(scheme));
        // Linear blend per channel: opacity × accent + (1 − opacity) × background. For example, at
        // 0.4 a channel of 1.0 over 0.0 gives 0.4.
        const auto mix = [&](qreal opacity) {
            return QColor::fromRgbF(accent.redF() * opacity + background.redF() * (1 - opacity),
                                    accent.greenF() * opacity + background.greenF() * (1 - opacity),
                                    accent.blueF() * opacity + background.blueF() * (1 - opacity));
        };
        const QColor drawn = pixelAt(&stage, fill);
        QVERIFY2(nearColor(drawn, mix(0.4), 3),
                 qPrintable(drawn.name() + QStringLiteral(" instead of ") + mix(0.4).name()));
        // Open, the same point is the accent itself.
        box->setGate(VTGate::open());
        QVERIFY(nearColor(pixelAt(&stage, fill), accent, 3));
        // A button disabled outside any gate keeps its own disabled look.
        box->setGate(VTGate::open());
        button->setEnabled(false);
        // A button disabled directly, under an open gate, keeps its own disabled look, which comes
        // out near a 45% blend rather than the gate's 40%.
        QVERIFY(nearColor(pixelAt(&stage, fill), mix(0.45), 3));
    }

    // Twelve copies of the reason in a 240-point stage wrap to more than three lines, with no
    // truncation, and the reason is given at least the height it asks for.
    void longReasonsWrapAndStayTrailing() {
        TestUiEnv env;
        auto* button = new VTButton(QStringLiteral("Sign in"));
        const QString reason = QStringList(12, QStringLiteral("Available when this Mac is online.")).join(QLatin1Char(' '));
        auto* box = new GateBox(button, VTGate::blocked(reason));
        Stage stage(box, 0, QSize(240, 300));
        stage.show();
        QApplication::processEvents();
        QVERIFY(box->reasonText()->linesForWidth(box->reasonText()->width()).size() > 3);
        QVERIFY(!box->reasonText()->isTruncated());
        QVERIFY(box->reasonText()->height() >= box->reasonText()->heightForWidth(box->reasonText()->width()));
    }
};

// Generates main(), which creates the application object and runs every private slot.
QTEST_MAIN(GateBoxTest)
#include "tst_GateBox.moc"
