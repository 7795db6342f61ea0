// The wizard without a mouse: where the focus goes when a step appears, the tab order, Return on
// a focused button, and what assistive technology gets from the rail, the segmented picker and
// the "Having trouble?" disclosure (roles, states and actions through QAccessible; the same over
// AT-SPI in tst_AccessibilityBus).
#include "tests/VeltruneSetup/wizard/WizardStepFixtures.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/AccountFormView.h"
#include "VeltruneSetup/wizard/ConfirmEmailView.h"
#include "VeltruneSetup/wizard/WizardDisclosureButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardRail.h"
#include "VeltruneSetup/wizard/WizardRailRow.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"
#include "VeltruneSetup/wizard/WizardSegmentedPicker.h"
#include "VeltruneSetup/wizard/WizardStepStage.h"
#include "VeltruneSetup/wizard/WizardView.h"

#include "tests/support/screens/FakeFolderPicker.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::wizard;

namespace {

void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// The widgets that have the focus after each of `count` Tabs from the current focus.
QList<QWidget*> tabs(QWidget* window, int count) {
    QList<QWidget*> seen;
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Tab);
        seen.append(window->focusWidget());
    }
    return seen;
}

QString names(const QList<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* widget : widgets) {
        out.append(widget ? widget->objectName() + QLatin1Char('/') + widget->accessibleName() : QStringLiteral("(none)"));
    }
    return out.join(QStringLiteral(", "));
}

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

bool hasText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr;
}

// Whether the focus ring shows around `control`.
bool ringIsAround(QWidget* control) {
    QWidget* ring = nullptr;
    for (QWidget* w : control->window()->findChildren<QWidget*>(QStringLiteral("focusRing"))) {
        if (w->isVisible()) ring = w;
    }
    if (!ring) return false;
    const QRect around(ring->mapTo(control->window(), QPoint(0, 0)), ring->size());
    const QRect inside(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    return around.contains(inside);
}

// A pairing code on screen.
PairingState codeShown() {
    PairingState pairing;
    pairing.visible = true;
    pairing.link = QStringLiteral("https://app.veltrune.example/pair#code=K7Q2-M9XD");
    pairing.expiresAt = QDateTime(QDate(2025, 3, 4), QTime(5, 16, 7), Qt::UTC);
    return pairing;
}

} // namespace

class KeyboardAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A step that appears takes the focus: its first field, else its enabled primary button,
    // else its title; the title is spoken when the focus goes to a control.
    void anAppearingStepTakesTheFocus_data() {
        QTest::addColumn<SetupStep>("from");
        QTest::addColumn<SetupStep>("to");
        QTest::addRow("folders to providers") << SetupStep::folders << SetupStep::providers;
        QTest::addRow("back from providers") << SetupStep::providers << SetupStep::folders;
        QTest::addRow("staying available to phone") << SetupStep::stayAvailable << SetupStep::phone;
        QTest::addRow("phone to done") << SetupStep::phone << SetupStep::done;
        QTest::addRow("done back to phone") << SetupStep::done << SetupStep::phone;
    }
    void anAppearingStepTakesTheFocus() {
        QFETCH(SetupStep, from);
        QFETCH(SetupStep, to);
        ScreenHarness h;
        arriveAt(h, from);
        h.store().setCompleted(QSet<SetupStep>(SetupSteps::allCases.begin(), SetupSteps::allCases.end()));
        auto* view = new WizardView(h.store());
        h.show(view);
        activate(h.window());
        h.ui().announcements().clear();
        h.store().setStep(to);
        h.settle();
        QWidget* step = view->currentStep();
        QWidget* focus = h.window()->focusWidget();
        QVERIFY2(focus && step->isAncestorOf(focus), qPrintable(names({focus})));
        auto* scaffold = step->findChild<WizardScaffold*>();
        QVERIFY(scaffold);
        if (focus == scaffold->titleText()) {
            return;
        }
        QVERIFY2(hasText(focus) || focus == scaffold->primaryButton(), qPrintable(names({focus})));
        QVERIFY(!h.ui().announcements().isEmpty());
        QCOMPARE(h.ui().announcements().last().text, scaffold->titleText()->text());
    }

    // The first screen follows the same rule as every step once it shows, also when it was built
    // before it could show: the wizard comes in after the launch view, with the window already
    // up and active (as the app does), or the window shows with it.
    void theFirstScreenTakesTheFocus_data() {
        QTest::addColumn<bool>("windowFirst");
        QTest::addRow("after the launch view") << true;
        QTest::addRow("with the window") << false;
    }
    void theFirstScreenTakesTheFocus() {
        QFETCH(bool, windowFirst);
        ScreenHarness h;
        auto* holder = new IdentityHolder;
        auto makeWizard = [&] { return new WizardView(h.store()); };
        if (!windowFirst) {
            holder->hold(QStringLiteral("setup"), makeWizard);
        }
        h.show(holder);
        activate(h.window());
        if (windowFirst) {
            holder->hold(QStringLiteral("setup"), makeWizard);
        }
        h.settle();
        auto* view = qobject_cast<WizardView*>(holder->current());
        QVERIFY(view);
        QCOMPARE(h.store().step(), SetupStep::welcome);
        auto* primary = view->currentStep()->findChild<WizardPrimaryButton*>();
        QVERIFY(primary);
        QCOMPARE(primary->title(), QStringLiteral("Get started"));
        QWidget* focus = h.window()->focusWidget();
        QVERIFY2(focus == primary, qPrintable(names({focus})));
    }

    // Continue by Space on the focused button moves on, and the next step has the focus again.
    void spaceOnContinueKeepsTheFocusInTheWizard() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        auto* view = new WizardView(h.store());
        h.show(view);
        activate(h.window());
        auto* primary = view->currentStep()->findChild<WizardPrimaryButton*>();
        QVERIFY(primary && primary->isEnabled());
        primary->setFocus(Qt::TabFocusReason);
        QTest::keyClick(primary, Qt::Key_Space);
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::stayAvailable);
        QWidget* focus = h.window()->focusWidget();
        QVERIFY2(focus && view->currentStep()->isAncestorOf(focus), qPrintable(names({focus})));
    }

    void scrollAreasTakeNoFocus() {
        WizardScaffold scaffold(QStringLiteral("Title"));
        QCOMPARE(scaffold.scrollArea()->focusPolicy(), Qt::NoFocus);
        VTPage page(QStringLiteral("Folders"), QString());
        QCOMPARE(page.focusPolicy(), Qt::NoFocus);
        ScreenHarness h;
        arriveAt(h, SetupStep::folders);
        h.show(new WizardView(h.store()));
        activate(h.window());
        const QList<QWidget*> seen = tabs(h.window(), 30);
        for (QWidget* widget : seen) {
            QVERIFY2(!qobject_cast<QAbstractScrollArea*>(widget), qPrintable(names(seen)));
        }
    }

    // On This Mac the card's "Rename" (made when the card appears) comes before the footer's
    // Continue: from the step's title, Tab reaches Rename first.
    void tabFollowsTheReadingOrderOnThisMac() {
        ScreenHarness h;
        thismac::connectedMac(h);
        auto* view = new WizardView(h.store());
        h.show(view);
        activate(h.window());
        QWidget* rename = byObjectName<QWidget>(h.window(), QStringLiteral("renameButton"));
        QWidget* next = byObjectName<QWidget>(h.window(), QStringLiteral("continueButton"));
        QVERIFY(rename && next);
        view->currentStep()->findChild<WizardScaffold*>()->titleText()->setFocus(Qt::OtherFocusReason);
        const QList<QWidget*> seen = tabs(h.window(), 2);
        QVERIFY2(seen[0] == rename && seen[1] == next, qPrintable(names(seen)));
    }

    // On the phone step "Copy pairing link" (added when the code arrives) comes before Back and
    // Skip.
    void tabFollowsTheReadingOrderOnThePhoneStep() {
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.show(new WizardView(h.store()));
        h.store().setPairing(codeShown());
        h.settle();
        activate(h.window());
        QWidget* copy = button(h.window(), QStringLiteral("Copy pairing link"));
        QWidget* back = button(h.window(), QStringLiteral("Back"));
        QWidget* skip = button(h.window(), QStringLiteral("Skip"));
        QVERIFY(copy && back && skip);
        copy->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> seen = tabs(h.window(), 12);
        const qsizetype backAt = seen.indexOf(back);
        QVERIFY2(backAt >= 0 && !seen.mid(0, backAt).contains(copy), qPrintable(names(seen)));
        skip->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> afterSkip = tabs(h.window(), 1);
        QVERIFY2(afterSkip.first() != copy, qPrintable(names(afterSkip)));
    }

    // The phone scans the code while the keyboard is on the code's card: the card turns
    // "connected" and the focus goes on to "Continue", where the person goes next (never to the
    // "I have the app" choice at the top of the page).
    void aPhonePairedFromTheCodeCardLeadsToContinue_data() {
        QTest::addColumn<QString>("focused");
        QTest::addRow("Copy pairing link") << QStringLiteral("Copy pairing link");
        QTest::addRow("the code") << QStringLiteral("Pairing code. Scan it with your phone's camera.");
    }
    void aPhonePairedFromTheCodeCardLeadsToContinue() {
        QFETCH(QString, focused);
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.show(new WizardView(h.store()));
        h.store().setPairing(codeShown());
        h.settle();
        activate(h.window());
        QWidget* control = byAccessibleName(h.window(), focused);
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QList<QWidget*> trail;
        const auto connection = connect(qApp, &QApplication::focusChanged, this, [&trail](QWidget*, QWidget* now) {
            if (now) trail << now;
        });
        PairingState paired;
        paired.connectedDevice = QStringLiteral("iPhone");
        h.store().setPairing(paired);
        h.settle();
        disconnect(connection);
        QWidget* next = byObjectName<QWidget>(h.window(), QStringLiteral("continueButton"));
        QVERIFY(next && next->isEnabled());
        QCOMPARE(names({QApplication::focusWidget()}), names({next}));
        QVERIFY2(trail == QList<QWidget*>{next}, qPrintable(names(trail)));
    }

    // On the folders step, removing a folder or adding one leaves the focus in the list (never on
    // "Let my phone open any folder on this Mac"); on the phone step, showing the code leaves it on
    // the code card's first control (not on Back), and the code is announced when it comes.
    void theFocusGoesWhereTheActionLed_data() {
        QTest::addColumn<SetupStep>("step");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("destination");
        QTest::addRow("folders: remove") << SetupStep::folders << QStringLiteral("Remove dotfiles")
                                         << QStringLiteral("Remove notes");
        QTest::addRow("folders: add") << SetupStep::folders << QStringLiteral("Add folder…")
                                      << QStringLiteral("Remove research");
        QTest::addRow("phone: show the code") << SetupStep::phone << QStringLiteral("Show pairing code")
                                              << QStringLiteral("Pairing code. Scan it with your phone's camera.");
    }
    void theFocusGoesWhereTheActionLed() {
        QFETCH(SetupStep, step);
        QFETCH(QString, pressed);
        QFETCH(QString, destination);
        ScreenHarness h;
        FakeFolderPicker picker;
        arriveAt(h, step);
        const LocalAgentStatus::Scope app{QStringLiteral("s-1"), QStringLiteral("app")};
        const LocalAgentStatus::Scope dotfiles{QStringLiteral("s-2"), QStringLiteral("dotfiles")};
        const LocalAgentStatus::Scope notes{QStringLiteral("s-3"), QStringLiteral("notes")};
        const LocalAgentStatus::Scope research{QStringLiteral("s-4"), QStringLiteral("research")};
        h.store().setLocal(sharedMac({app, dotfiles, notes}));
        h.fixture.agent->answer(QStringLiteral("revoke"), sharedMac({app, notes}));
        h.fixture.agent->answer(QStringLiteral("approve"), sharedMac({app, dotfiles, notes, research}));
        h.show(new WizardView(h.store()));
        activate(h.window());
        QWidget* control = button(h.window(), pressed);
        QVERIFY(control);
        QList<QWidget*> trail;
        const auto connection = connect(qApp, &QApplication::focusChanged, this, [&trail](QWidget*, QWidget* now) {
            if (now) trail << now;
        });
        control->setFocus(Qt::TabFocusReason);
        trail.clear();
        h.ui().announcements().clear();
        // The code comes from the test below; the service's own answer never does.
        if (step == SetupStep::phone) h.fixture.transport().hang();
        QTest::keyClick(control, Qt::Key_Space);
        h.settle();
        if (picker.pending) {
            picker.pending({QStringLiteral("/home/ada/research")});
            h.settle();
        }
        if (step == SetupStep::phone) {
            h.store().setPairing(codeShown());
            h.settle();
        }
        disconnect(connection);
        QWidget* expected = byAccessibleName(h.window(), destination);
        QVERIFY(expected);
        QCOMPARE(names({h.window()->focusWidget()}), names({expected}));
        for (QWidget* w : trail) {
            // The code's card waits for its code with the window holding the focus: no control
            // of the card (a key pressed meanwhile presses nothing).
            QVERIFY2(w == expected || w == h.window(), qPrintable(names(trail)));
        }
        if (step == SetupStep::phone) {
            QVERIFY(!h.ui().announcements().isEmpty());
            QCOMPARE(h.ui().announcements().last().text, QStringLiteral("Pairing code. Scan it with your phone's camera."));
        }
    }

    // The rename editor's Cancel and Save close it: the focus goes back to "Rename", never
    // stays on the hidden button.
    void theRenameEditorsButtonsGiveTheFocusBackToRename_data() {
        QTest::addColumn<QString>("pressed");
        QTest::addRow("Cancel") << QStringLiteral("Cancel");
        QTest::addRow("Save") << QStringLiteral("Save");
    }
    void theRenameEditorsButtonsGiveTheFocusBackToRename() {
        QFETCH(QString, pressed);
        ScreenHarness h;
        thismac::connectedMac(h);
        h.fixture.transport().reply(200, "{}");
        h.fixture.transport().reply(200, thismac::machineListJSON(QStringLiteral("Studio 2")));
        h.show(new WizardView(h.store()));
        activate(h.window());
        auto* rename = byObjectName<QAbstractButton>(h.window(), QStringLiteral("renameButton"));
        rename->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rename, Qt::Key_Space);
        h.settle();
        auto* field = byObjectName<VTField>(h.window(), QStringLiteral("computerNameField"));
        field->input()->selectAll();
        QTest::keyClicks(field->input(), QStringLiteral("Studio 2"));
        QAbstractButton* control = button(byObjectName<QWidget>(h.window(), QStringLiteral("editorRow")), pressed);
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
        h.settle();
        h.settle();
        QVERIFY(!isShown(field));
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(names({focus}), names({rename}));
    }

    // Return on a focused button presses that button, not the step's primary action.
    void returnPressesTheFocusedButton() {
        ScreenHarness h;
        thismac::connectedMac(h);
        h.show(new WizardView(h.store()));
        activate(h.window());
        auto* rename = byObjectName<QAbstractButton>(h.window(), QStringLiteral("renameButton"));
        QVERIFY(rename);
        rename->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rename, Qt::Key_Return);
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::thisMac);
        QVERIFY(isShown(byObjectName<QWidget>(h.window(), QStringLiteral("computerNameField"))));
    }

    // Return with no button focused is still the step's primary action.
    void returnWithoutAFocusedButtonIsThePrimaryAction() {
        ScreenHarness h;
        thismac::connectedMac(h);
        h.show(new WizardView(h.store()));
        activate(h.window());
        h.window()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(h.window(), Qt::Key_Return);
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::folders);
    }

    void railRowsSayTheirState() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setCompleted({SetupStep::welcome});
        h.show(new WizardView(h.store()));
        auto* rail = byObjectName<WizardRail>(h.window(), QStringLiteral("wizardRail"));
        const QList<QString> expected = {QStringLiteral("Done"), QStringLiteral("Current step"), QStringLiteral("Not done")};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* row = accessible(rail->rows()[std::size_t(i)]);
            QCOMPARE(row->text(QAccessible::Value), expected[i]);
            // Where the desktop's bridge carries it.
            QCOMPARE(row->text(QAccessible::Description), expected[i]);
            QCOMPARE(bool(row->state().selected), i == 1);
        }
        h.store().setStep(SetupStep::welcome);
        h.settle();
        QCOMPARE(accessible(rail->rows()[0])->text(QAccessible::Description), QStringLiteral("Current step"));
        QVERIFY(accessible(rail->rows()[0])->state().selected);
        QVERIFY(!accessible(rail->rows()[1])->state().selected);
    }

    // The account modes are radio buttons; every action assistive technology offers picks the
    // mode as a click does.
    void segmentsAreRadioButtonsThatPick_data() {
        QTest::addColumn<QString>("action");
        QTest::addRow("press") << QAccessibleActionInterface::pressAction();
        QTest::addRow("toggle") << QAccessibleActionInterface::toggleAction();
    }
    void segmentsAreRadioButtonsThatPick() {
        QFETCH(QString, action);
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setAccountMode(AccountMode::create);
        h.show(new AccountFormView(h.store()));
        auto* picker = byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"));
        QAccessibleInterface* create = accessible(picker->segment(0));
        QAccessibleInterface* signIn = accessible(picker->segment(1));
        QCOMPARE(create->role(), QAccessible::RadioButton);
        QCOMPARE(signIn->role(), QAccessible::RadioButton);
        QVERIFY(create->state().checked);
        QVERIFY(!signIn->state().checked);
        QVERIFY(signIn->actionInterface()->actionNames().contains(action));
        signIn->actionInterface()->doAction(action);
        h.settle();
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
        QVERIFY(!create->state().checked);
        QVERIFY(signIn->state().checked);
        // The same action on the chosen segment keeps it chosen.
        signIn->actionInterface()->doAction(action);
        h.settle();
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
        QVERIFY(signIn->state().checked);
    }

    // A screen reader's Press on the other mode while a control of this mode has the focus (a
    // control the other mode does not show): the focus goes to the first field of the mode
    // chosen, never stays on the hidden control.
    void theOtherModePressedFromItsFormKeepsTheFocusInTheForm_data() {
        QTest::addColumn<AccountMode>("from");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("destination");
        QTest::addRow("create: the name field") << AccountMode::create << QStringLiteral("Name") << QStringLiteral("Email");
        QTest::addRow("sign in: Forgot password?")
            << AccountMode::signIn << QStringLiteral("Forgot password?") << QStringLiteral("Name");
    }
    void theOtherModePressedFromItsFormKeepsTheFocusInTheForm() {
        QFETCH(AccountMode, from);
        QFETCH(QString, focused);
        QFETCH(QString, destination);
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setAccountMode(from);
        h.store().setCompleted({SetupStep::welcome});
        h.show(new WizardView(h.store()));
        activate(h.window());
        auto* view = h.window()->findChild<AccountFormView*>();
        QVERIFY(view);
        QWidget* control = focused == QLatin1String("Name") ? view->field(AccountFormView::Field::name)->input()
                                                            : byAccessibleName(view, focused);
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        auto* picker = byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"));
        QAccessibleInterface* other = accessible(picker->segment(from == AccountMode::create ? 1 : 0));
        other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        h.settle();
        QVERIFY(h.store().accountMode() != from);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->isVisible() && view->isAncestorOf(focus), qPrintable(names({focus})));
        QCOMPARE(focus->accessibleName(), destination);
    }

    // The account modes are one radio group, as every picker is: one Tab stop, the chosen mode;
    // the arrow keys move to the other mode and choose it.
    void accountModesAreOneTabStopAndArrowsChoose() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setAccountMode(AccountMode::signIn);
        h.show(new AccountFormView(h.store()));
        activate(h.window());
        auto* picker = byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"));
        QWidget* create = picker->segment(0);
        QWidget* signIn = picker->segment(1);
        const QList<QWidget*> seen = tabs(h.window(), 16);
        QVERIFY2(seen.contains(signIn) && !seen.contains(create), qPrintable(names(seen)));
        signIn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(signIn, Qt::Key_Left);
        h.settle();
        QCOMPARE(QApplication::focusWidget(), create);
        QCOMPARE(h.store().accountMode(), AccountMode::create);
        QVERIFY(ringIsAround(create));
        const QList<QWidget*> after = tabs(h.window(), 16);
        QVERIFY2(after.contains(create) && !after.contains(signIn), qPrintable(names(after)));
        create->setFocus(Qt::TabFocusReason);
        QTest::keyClick(create, Qt::Key_Right);
        h.settle();
        QCOMPARE(QApplication::focusWidget(), signIn);
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
        QVERIFY(ringIsAround(signIn));
        h.snapshot(QStringLiteral("wizard-account-mode-arrow"));
    }

    void havingTroubleIsADisclosure() {
        ScreenHarness h;
        const QString address = QStringLiteral("ada@example.com");
        h.store().setStep(SetupStep::account);
        h.store().setEmail(address);
        h.store().setAccountStage(AccountStage::confirmEmail(address));
        auto* view = new ConfirmEmailView(h.store(), address);
        h.show(view);
        QAccessibleInterface* trouble = accessible(view->troubleButton());
        QCOMPARE(trouble->role(), QAccessible::Button);
        QVERIFY(trouble->state().expandable);
        QVERIFY(!trouble->state().expanded);
        QVERIFY(!trouble->state().checkable);
        trouble->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        h.settle();
        QVERIFY(trouble->state().expanded);
        QVERIFY(view->troubleButton()->isChecked());
    }
};

QTEST_MAIN(KeyboardAccessTest)
#include "tst_KeyboardAccess.moc"
