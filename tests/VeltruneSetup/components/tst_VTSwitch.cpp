// The switch: it asks and does not flip; its owner's answer is what it shows.
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTSwitch.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QSignalSpy>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

// Each test makes its own TestUiEnv and puts a new switch on a shown Stage, so no state carries
// over from one case to the next.
class VTSwitchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Four rows cross the starting value with the input path, so both a click and Space are tried
    // from off and from on.
    void asksForTheOtherValue_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("viaKeyboard");
        QTest::addRow("off, clicked") << false << false;
        QTest::addRow("on, clicked") << true << false;
        QTest::addRow("off, space") << false << true;
        QTest::addRow("on, space") << true << true;
    }
    void asksForTheOtherValue() {
        QFETCH(bool, shown);
        QFETCH(bool, viaKeyboard);
        TestUiEnv env;
        auto* toggle = new VTSwitch;
        Stage stage(toggle);
        stage.show();
        toggle->setChecked(shown);
        // The spy is attached only after setChecked, so whatever the programmatic change emits is
        // not counted, and the single request checked below comes from the input alone.
        QSignalSpy asked(toggle, &VTSwitch::requested);
        if (viaKeyboard) {
            // Space reaches the switch only while it has focus.
            toggle->setFocus();
            QTest::keyClick(toggle, Qt::Key_Space);
        } else {
            QTest::mouseClick(toggle, Qt::LeftButton);
        }
        QCOMPARE(asked.count(), 1);
        // The first emission's only argument is the value asked for. Example: from false, the
        // request carries true.
        QCOMPARE(asked.first().first().toBool(), !shown);
        // Nothing changes until the owner answers.
        QCOMPARE(toggle->isChecked(), shown);
    }

    void disabledAsksNothing() {
        TestUiEnv env;
        auto* toggle = new VTSwitch;
        Stage stage(toggle);
        stage.show();
        // The switch is disabled after it is shown, and the click must then produce no request at
        // all.
        toggle->setEnabled(false);
        QSignalSpy asked(toggle, &VTSwitch::requested);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(asked.count(), 0);
    }

    void drawsTheAccentWhenOn() {
        TestUiEnv env;
        auto* toggle = new VTSwitch;
        Stage stage(toggle);
        stage.show();
        toggle->setChecked(true);
        // A point five pixels in from the switch's left edge at half its height. The switch's own
        // position is added so the point can be read from the stage's image.
        const QPoint trackLeft(toggle->x() + 5, toggle->y() + toggle->height() / 2);
        // A tolerance of 12 allows for blending. The off state must then fall outside that same
        // tolerance.
        QVERIFY(nearColor(pixelAt(&stage, trackLeft), AppTheme::accent().resolved(), 12));
        toggle->setChecked(false);
        QVERIFY(!nearColor(pixelAt(&stage, trackLeft), AppTheme::accent().resolved(), 12));
        // The snapshot is taken after the switch goes back to off, so it records the off look.
        saveSnapshot(&stage, QStringLiteral("switch-off"));
    }
};

QTEST_MAIN(VTSwitchTest)
#include "tst_VTSwitch.moc"
