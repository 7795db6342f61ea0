// The pieces every wizard step is built from: the scaffold (scrolling column, fixed footer,
// Return as the default action), the back button (visibility by step, shortcuts) and the primary
// button (busy, enabled, width).
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupFlow.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A step with a field, a tall block of content, a back button and a primary button.
struct SampleStep {
    // Pointers into the widgets built by makeSample. presses counts how often the primary button's
    // callback ran.
    WizardScaffold* scaffold;
    QLineEdit* field;
    QWidget* tall;
    WizardPrimaryButton* primary;
    int presses = 0;
};

// Builds a scaffold with a title, a subtitle, the field, a block contentHeight high, and a footer
// of back button, stretch and primary button. The SampleStep lives on the heap and is deleted when
// the scaffold emits destroyed, so its lifetime follows the shown widget.
SampleStep* makeSample(SetupStore& store, int contentHeight = 100) {
    auto* sample = new SampleStep;
    sample->scaffold =
        new WizardScaffold(QStringLiteral("Create your account"), QStringLiteral("One account."));
    sample->field = new QLineEdit;
    sample->field->setObjectName(QStringLiteral("nameField"));
    sample->scaffold->addContent(sample->field);
    sample->tall = new QWidget;
    sample->tall->setFixedHeight(contentHeight);
    sample->scaffold->addContent(sample->tall);
    sample->scaffold->addFooter(new WizardBackButton(store));
    sample->scaffold->addFooterStretch();
    sample->primary = new WizardPrimaryButton(QStringLiteral("Go"), [sample] { ++sample->presses; });
    sample->scaffold->addFooter(sample->primary);
    QObject::connect(sample->scaffold, &QObject::destroyed, [sample] { delete sample; });
    return sample;
}

// Makes the window the active one, so window shortcuts (Return, Ctrl+[) apply.
void activate(QWidget* window) {
    window->activateWindow();
    // QVERIFY in this helper returns only from the helper when it fails. The calling test records
    // the failure but carries on.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Walks the parent chain starting at widget itself. A widget therefore counts as inside itself,
// and a null widget gives false.
bool isInside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

class WizardBuildingBlocksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // For each sign-in state, a row gives whether back is shown and the step expected after back,
    // or Ctrl+[ when hidden. Back is hidden on welcome and thisMac, and on account only when
    // signed in. From folders on, back goes one step earlier, for example providers to folders.
    void backButtonFollowsThePreviousStep_data() {
        QTest::addColumn<SetupStep>("step");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<SetupStep>("after");
        for (bool signedIn : {false, true}) {
            const char* who = signedIn ? "signed in" : "signed out";
            QTest::addRow("welcome, %s", who)
                << SetupStep::welcome << signedIn << false << SetupStep::welcome;
            QTest::addRow("account, %s", who) << SetupStep::account << signedIn << !signedIn
                                              << (signedIn ? SetupStep::account : SetupStep::welcome);
            QTest::addRow("thisMac, %s", who)
                << SetupStep::thisMac << signedIn << false << SetupStep::thisMac;
            QTest::addRow("folders, %s", who) << SetupStep::folders << signedIn << true << SetupStep::thisMac;
            QTest::addRow("providers, %s", who)
                << SetupStep::providers << signedIn << true << SetupStep::folders;
            QTest::addRow("stayAvailable, %s", who)
                << SetupStep::stayAvailable << signedIn << true << SetupStep::providers;
            QTest::addRow("phone, %s", who)
                << SetupStep::phone << signedIn << true << SetupStep::stayAvailable;
            QTest::addRow("done, %s", who) << SetupStep::done << signedIn << true << SetupStep::phone;
        }
    }
    void backButtonFollowsThePreviousStep() {
        QFETCH(SetupStep, step);
        QFETCH(bool, signedIn);
        QFETCH(bool, shown);
        QFETCH(SetupStep, after);
        ScreenHarness h;
        if (signedIn) {
            h.fixture.signIn();
        }
        h.store().setStep(step);
        auto* sample = makeSample(h.store());
        h.show(sample->scaffold);
        // The back button is found by name whether shown or hidden. Only its visibility depends on
        // the step.
        auto* back = byObjectName<WizardBackButton>(h.window(), QStringLiteral("backButton"));
        QVERIFY(back);
        QCOMPARE(isShown(back), shown);
        if (shown) {
            QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
            click(back);
        } else {
            // The shortcut of a hidden button does nothing.
            pressKey(sample->field, Qt::Key_BracketLeft, Qt::ControlModifier);
        }
        h.settle();
        // For hidden rows, after equals the starting step, so this confirms the shortcut changed
        // nothing.
        QCOMPARE(h.store().step(), after);
    }

    void backShortcutsGoBack_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Both shortcuts, pressed from done, must lead to phone.
        QTest::addRow("Ctrl+[") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier);
        QTest::addRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void backShortcutsGoBack() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ScreenHarness h;
        h.store().setStep(SetupStep::done);
        auto* sample = makeSample(h.store());
        h.show(sample->scaffold);
        activate(h.window());
        // Keys are sent to the text field, so the shortcuts must work while a field has focus.
        sample->field->setFocus();
        pressKey(sample->field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::phone);
    }

    void returnClicksTheEnabledPrimaryButton_data() {
        // The expected counts are the same in both rows. Return and keypad Enter must reach the
        // primary button whether or not the window is active.
        QTest::addColumn<bool>("active");
        QTest::addRow("window active") << true;
        QTest::addRow("window inactive") << false;
    }
    void returnClicksTheEnabledPrimaryButton() {
        QFETCH(bool, active);
        ScreenHarness h;
        auto* sample = makeSample(h.store());
        h.show(sample->scaffold);
        if (active) {
            activate(h.window());
        }
        pressKey(sample->field, Qt::Key_Return);
        QCOMPARE(sample->presses, 1);
        // Keypad Enter counts too, bringing presses to 2.
        pressKey(sample->field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(sample->presses, 2);
    }

    void busyPrimaryButtonIgnoresReturnAndClicks() {
        ScreenHarness h;
        auto* sample = makeSample(h.store());
        h.show(sample->scaffold);
        activate(h.window());
        // Records the idle width, so growth is measured once the spinner appears.
        const int idleWidth = sample->primary->width();
        sample->primary->setBusy(true);
        h.settle();
        QVERIFY(!sample->primary->isEnabled());
        QVERIFY(isShown(sample->primary->spinner()));
        // The spinner stands before the title, and the title keeps its width.
        QVERIFY(sample->primary->spinner()->geometry().right() < sample->primary->titleRect().left());
        QVERIFY(sample->primary->titleRect().width() >= WizardPrimaryButton::minimumTitleWidth);
        QVERIFY(sample->primary->width() > idleWidth);
        // Three routes are tried while busy: Return, a programmatic click() and a mouse click.
        // None of them may run the callback.
        pressKey(sample->field, Qt::Key_Return);
        sample->primary->click();
        QTest::mouseClick(sample->primary, Qt::LeftButton);
        QCOMPARE(sample->presses, 0);

        sample->primary->setBusy(false);
        QVERIFY(!isShown(sample->primary->spinner()));
        // setReady(false) also blocks Return. After setReady(true), one click counts once.
        sample->primary->setReady(false);
        pressKey(sample->field, Qt::Key_Return);
        QCOMPARE(sample->presses, 0);
        sample->primary->setReady(true);
        click(sample->primary);
        QCOMPARE(sample->presses, 1);
    }

    // At its size hint, a short title like "Go" gets a rect exactly minimumTitleWidth wide, and
    // the hint adds at least 32 beyond that. The button's default object name is "primaryButton",
    // and its accessible name is the title.
    void primaryTitleIsAtLeast96Wide() {
        WizardPrimaryButton button(QStringLiteral("Go"), [] {});
        button.resize(button.sizeHint());
        QCOMPARE(button.titleRect().width(), WizardPrimaryButton::minimumTitleWidth);
        QVERIFY(button.sizeHint().width() >= WizardPrimaryButton::minimumTitleWidth + 32);
        QCOMPARE(button.objectName(), QStringLiteral("primaryButton"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Go"));
    }

    void fieldWithItsOwnSubmitKeepsReturn() {
        ScreenHarness h;
        auto* sample = makeSample(h.store());
        int submits = 0;
        // submitOnReturn gives the field its own Return handler. Return then calls that handler,
        // and the primary button's callback stays at 0.
        WizardScaffold::submitOnReturn(sample->field, [&submits] { ++submits; });
        h.show(sample->scaffold);
        activate(h.window());
        pressKey(sample->field, Qt::Key_Return);
        QCOMPARE(submits, 1);
        QCOMPARE(sample->presses, 0);
    }

    // A 2000-high block in a 600-high window forces scrolling. The footer lies outside the scroll
    // area, stays put when scrolled to the bottom, and its bottom edge meets the window's bottom.
    void contentScrollsUnderAFixedFooter() {
        ScreenHarness h;
        auto* sample = makeSample(h.store(), 2000);
        h.show(sample->scaffold, QSize(744, 600));
        QScrollArea* scroll = sample->scaffold->scrollArea();
        QVERIFY(isInside(sample->tall, scroll));
        QVERIFY(!isInside(sample->scaffold->footerBar(), scroll));
        QVERIFY(isInside(sample->primary, sample->scaffold->footerBar()));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const QPoint footerBefore = sample->scaffold->footerBar()->mapTo(h.window(), QPoint());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        h.settle();
        QCOMPARE(sample->scaffold->footerBar()->mapTo(h.window(), QPoint()), footerBefore);
        // The footer sits at the bottom of the step.
        QCOMPARE(footerBefore.y() + sample->scaffold->footerBar()->height(), h.window()->height());
    }

    // At 1200 wide the column is capped at maxColumnWidth and pinned to x = 0. The field and the
    // title each sit 48 in from the column's left and top.
    void columnIsAtMost640WideAtTheLeadingEdge() {
        ScreenHarness h;
        auto* sample = makeSample(h.store());
        h.show(sample->scaffold, QSize(1200, 700));
        QWidget* column = sample->scaffold->column();
        QCOMPARE(column->width(), WizardScaffold::maxColumnWidth);
        QCOMPARE(column->mapTo(h.window(), QPoint()).x(), 0);
        // 48 points inside on the left.
        QCOMPARE(sample->field->mapTo(column, QPoint()).x(), 48);
        QCOMPARE(sample->scaffold->titleText()->mapTo(column, QPoint()).y(), 48);
    }

    void longTitlesWrap() {
        ScreenHarness h;
        const QString title =
            QStringLiteral("A title that is much too long to stand on one line in a column of this width");
        // A scaffold with only a title, shown 400 wide, so the title must wrap and the subtitle
        // stays hidden.
        auto* scaffold = new WizardScaffold(title);
        h.show(scaffold, QSize(400, 500));
        QVERIFY(!scaffold->titleText()->isTruncated());
        // 2 * h / 2 equals h (for example, a 20 line height gives 20), so this asks for more than
        // one line's height, that is, a wrap.
        QVERIFY(scaffold->titleText()->height() >
                2 * QFontMetrics(scaffold->titleText()->font()).height() / 2);
        QVERIFY(!isShown(scaffold->subtitleText()));
        QCOMPARE(scaffold->titleText()->text(), title);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT test class is
// defined in this .cpp file.
QTEST_MAIN(WizardBuildingBlocksTest)
#include "tst_WizardBuildingBlocks.moc"
