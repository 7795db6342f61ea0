// What a screen reader gets from the wizard over AT-SPI: the rail rows' state, the account
// form's segmented picker and the "Having trouble?" disclosure. The screens are shown in a real
// window on a virtual display; the bus is read from a process of its own
// (tests/VeltruneSetup/components/support/AtspiTree.h).
#include "tests/VeltruneSetup/components/support/AtspiTree.h"
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/panels/PairingPanel.h"
#include "VeltruneSetup/wizard/AccountFormView.h"
#include "VeltruneSetup/wizard/ConfirmEmailView.h"
#include "VeltruneSetup/wizard/WizardDisclosureButton.h"
#include "VeltruneSetup/wizard/WizardView.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// How long a key may take to reach its widget on a busy machine; each wait ends as soon as the
// key has done its work.
constexpr int busyMachineMs = 20000;

QString accessibleNameOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

bool isExpanded(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible && accessible->state().expanded;
}

// The account form in "Create account" mode, shown, as the bus reads it.
QList<AtspiElement> showCreateAccountForm(ScreenHarness& h) {
    h.store().setStep(SetupStep::account);
    h.store().setAccountMode(AccountMode::create);
    h.show(new AccountFormView(h.store()));
    return atspiShownUnder(h.window(), QStringLiteral("Account form"));
}

} // namespace

class WizardAccessibilityBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString reason = atspiUnavailableReason();
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
    }

    // Each row says whether it is the current step, done or not done (as its description, where
    // the bridge carries it), and the current row is selected.
    void railRowsSayTheirState() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setCompleted({SetupStep::welcome});
        h.show(new WizardView(h.store()));
        const QList<AtspiElement> elements = atspiShownUnder(h.window(), QStringLiteral("Wizard"));
        const AtspiElement* welcome = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Welcome, step 1 of 8"));
        const AtspiElement* account = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Account, step 2 of 8"));
        const AtspiElement* thisMac = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("This Mac, step 3 of 8"));
        QVERIFY2(welcome && account && thisMac, qPrintable(atspiDump(elements)));
        QCOMPARE(welcome->description, QStringLiteral("Done"));
        QCOMPARE(account->description, QStringLiteral("Current step"));
        QCOMPARE(thisMac->description, QStringLiteral("Not done"));
        QVERIFY2(account->has(QStringLiteral("selected")), qPrintable(atspiDump(elements)));
        QVERIFY2(!welcome->has(QStringLiteral("selected")) && !thisMac->has(QStringLiteral("selected")),
                 qPrintable(atspiDump(elements)));
    }

    void accountModesAreRadioButtons() {
        ScreenHarness h;
        const QList<AtspiElement> elements = showCreateAccountForm(h);
        const AtspiElement* create = atspiFind(elements, QStringLiteral("radio button"), QStringLiteral("Create account"));
        const AtspiElement* signIn = atspiFind(elements, QStringLiteral("radio button"), QStringLiteral("Sign in"));
        QVERIFY2(create && signIn, qPrintable(atspiDump(elements)));
        QVERIFY2(create->has(QStringLiteral("checked")) && !signIn->has(QStringLiteral("checked")), qPrintable(atspiDump(elements)));
    }

    void havingTroubleIsADisclosure() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setEmail(QStringLiteral("ada@example.com"));
        h.store().setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.com")));
        auto* view = new ConfirmEmailView(h.store(), QStringLiteral("ada@example.com"));
        h.show(view);
        QList<AtspiElement> elements = atspiShownUnder(h.window(), QStringLiteral("Check your email"));
        const AtspiElement* trouble = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Having trouble?"));
        QVERIFY2(trouble && trouble->has(QStringLiteral("expandable")) && !trouble->has(QStringLiteral("expanded")),
                 qPrintable(atspiDump(elements)));
        view->troubleButton()->click();
        h.settle();
        elements = atspiBelow(atspiTree(), QStringLiteral("Check your email"));
        trouble = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Having trouble?"));
        QVERIFY2(trouble && trouble->has(QStringLiteral("expanded")), qPrintable(atspiDump(elements)));
    }

    // Space on "Having trouble?" is heard: the push button reports its expanded state as it
    // changes, not only a checked state a push button does not have.
    void havingTroubleAnnouncesExpanded() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setEmail(QStringLiteral("ada@example.com"));
        h.store().setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.com")));
        auto* view = new ConfirmEmailView(h.store(), QStringLiteral("ada@example.com"));
        h.show(view);
        atspiShownUnder(h.window(), QStringLiteral("Check your email"));
        const QString events = atspiEventsDuring({QStringLiteral("object:state-changed")}, [&] {
            // While a screen reader listens, Qt's bridge hands every key to the accessibility
            // registry and delivers it only once the registry answers: each key is waited for.
            view->troubleButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(view->troubleButton(), Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(isExpanded(view->troubleButton()), busyMachineMs);
            h.settle();
            atspiSpin(1000);
            QTest::keyClick(view->troubleButton(), Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(!isExpanded(view->troubleButton()), busyMachineMs);
            h.settle();
        });
        QVERIFY2(events.contains(QStringLiteral("object:state-changed:expanded\t1\tpush button\tHaving trouble?\t")), qPrintable(events));
        QVERIFY2(events.contains(QStringLiteral("object:state-changed:expanded\t0\tpush button\tHaving trouble?\t")), qPrintable(events));
    }

    // The phone picker's segments do over the bus what a click does: Toggle on "I need the app"
    // shows the download codes, not only its check mark; both segments can take the focus.
    void phonePickerActionsDoWhatAClickDoes() {
        ScreenHarness h;
        h.fixture.signIn();
        auto* panel = new PairingPanel(h.store(), true);
        h.show(panel, QSize(760, 420));
        const QList<AtspiElement> elements = atspiShownUnder(h.window(), QStringLiteral("Phone picker"));
        const AtspiElement* have = atspiFind(elements, QStringLiteral("radio button"), QStringLiteral("I have the app"));
        const AtspiElement* need = atspiFind(elements, QStringLiteral("radio button"), QStringLiteral("I need the app"));
        QVERIFY2(have && need, qPrintable(atspiDump(elements)));
        QVERIFY2(have->has(QStringLiteral("checked")) && have->has(QStringLiteral("focusable")), qPrintable(atspiDump(elements)));
        QVERIFY2(!need->has(QStringLiteral("checked")) && need->has(QStringLiteral("focusable")), qPrintable(atspiDump(elements)));
        QVERIFY(atspiAct(QStringLiteral("radio button"), QStringLiteral("I need the app"), QStringLiteral("Toggle")));
        h.settle();
        QVERIFY(panel->needsApp());
        QCOMPARE(panel->card(), PairingCard::download);
        QVERIFY(atspiAct(QStringLiteral("radio button"), QStringLiteral("I have the app"), QStringLiteral("Press")));
        h.settle();
        QVERIFY(!panel->needsApp());
        QVERIFY(atspiAct(QStringLiteral("radio button"), QStringLiteral("I need the app"), QStringLiteral("focus")));
        h.settle();
        QCOMPARE(h.window()->focusWidget(), panel->findChild<QWidget*>(QStringLiteral("needAppSegment")));
    }

    // Show/Hide password and an error's Details change the focused button's name: the bus
    // carries the new name as it changes, so that a screen reader says it.
    void aButtonThatRenamesItselfSaysItsNewName() {
        ScreenHarness h;
        showCreateAccountForm(h);
        auto* reveal = qobject_cast<QAbstractButton*>(byAccessibleName(h.window(), QStringLiteral("Show password")));
        QVERIFY(reveal);
        h.store().setErrors({{StoreArea::account, ErrorCopy{QStringLiteral("Couldn't create your account."), std::nullopt,
                                                            ErrorCopy::Fix::none, QStringLiteral("server_error"), false}}});
        h.settle();
        auto* details = qobject_cast<QAbstractButton*>(byAccessibleName(h.window(), QStringLiteral("Show error details")));
        QVERIFY(details);
        atspiShownUnder(h.window(), QStringLiteral("Account form"));
        const QString events = atspiEventsDuring({QStringLiteral("object:property-change:accessible-name")}, [&] {
            // Each key has done its work before the focus moves on: a button that loses the
            // focus between Space's press and its release (held by the bridge until the
            // registry answers) is not clicked.
            for (QAbstractButton* button : {reveal, details}) {
                const QString before = accessibleNameOf(button);
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key_Space);
                QTRY_VERIFY_WITH_TIMEOUT(accessibleNameOf(button) != before, busyMachineMs);
                h.settle();
            }
        });
        QVERIFY2(events.contains(QStringLiteral("\tHide password\t")), qPrintable(events));
        QVERIFY2(events.contains(QStringLiteral("\tHide error details\t")), qPrintable(events));
    }

    // The screen reader's own Press on "Sign in" while the name field (which sign-in does not
    // show) has the focus: the focus goes to the e-mail field, never stays on the hidden field.
    void pressingSignInOverTheBusKeepsTheFocusInTheForm() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setCompleted({SetupStep::welcome});
        h.store().setAccountMode(AccountMode::create);
        h.show(new WizardView(h.store()));
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        auto* form = h.window()->findChild<AccountFormView*>();
        QVERIFY(form);
        form->field(AccountFormView::Field::name)->input()->setFocus(Qt::TabFocusReason);
        atspiShownUnder(h.window(), QStringLiteral("Create your account"));
        QVERIFY(atspiAct(QStringLiteral("radio button"), QStringLiteral("Sign in"), QStringLiteral("Press")));
        h.settle();
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && focus->isVisible());
        QCOMPARE(focus, form->field(AccountFormView::Field::email)->input());
    }

    // A field's example text is no description; the Password field is described by its hint; a
    // button's description does not repeat its name.
    void accountFormDescriptions() {
        ScreenHarness h;
        const QList<AtspiElement> elements = showCreateAccountForm(h);
        const AtspiElement* name = atspiFind(elements, QStringLiteral("text"), QStringLiteral("Name"));
        const AtspiElement* email = atspiFind(elements, QStringLiteral("text"), QStringLiteral("Email"));
        const AtspiElement* password = atspiFind(elements, QStringLiteral("password text"), QStringLiteral("Password"));
        if (!password) password = atspiFind(elements, QStringLiteral("text"), QStringLiteral("Password"));
        const AtspiElement* reveal = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Show password"));
        QVERIFY2(name && email && password && reveal, qPrintable(atspiDump(elements)));
        QCOMPARE(name->description, QString());
        QCOMPARE(email->description, QString());
        QCOMPARE(password->description, QStringLiteral("At least 10 characters"));
        QCOMPARE(reveal->description, QString());
        for (const AtspiElement& e : elements) {
            QVERIFY2(e.description.isEmpty() || e.description != e.name, qPrintable(atspiDump(elements)));
        }
    }
};

QTEST_MAIN(WizardAccessibilityBusTest)
#include "tst_AccessibilityBus.moc"
