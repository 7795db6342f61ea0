// The account form: its two modes, focus, readiness gating, the passkey block, the error area
// and the terms links.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/AccountFormPresenter.h"
#include "VeltruneSetup/wizard/AccountFormView.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardSegmentedPicker.h"

#include "hosted/local/VeltruneLinks.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Groups the harness with the view under test. Each accessor looks its widget up again on every
// call, so a test reads whatever the view holds at that moment. The name, email and password
// fields come from AccountFormView::field; the others are found by object name.
struct Form {
    ScreenHarness& h;
    AccountFormView* view;

    VTField* name() const { return view->field(AccountFormView::Field::name); }
    VTField* email() const { return view->field(AccountFormView::Field::email); }
    VTField* password() const { return view->field(AccountFormView::Field::password); }
    WizardPrimaryButton* primary() const {
        return byObjectName<WizardPrimaryButton>(view, QStringLiteral("primaryButton"));
    }
    VTButton* passkey() const { return byObjectName<VTButton>(view, QStringLiteral("passkeyButton")); }
    VTErrorSlot* error() const {
        return byObjectName<VTErrorSlot>(view, QStringLiteral("errorSlot"));
    }
    QString title() const { return byObjectName<VTText>(view, QStringLiteral("stepTitleText"))->text(); }
};

// Passkey availability, the step and the mode are all set before the view is built, so the view's
// first show is already in that mode with that passkey setting. focusOnShow depends on this to
// check where the focus lands on show.
Form showForm(ScreenHarness& h, AccountMode mode, bool passkeys = false) {
    h.fixture.passkeys->available = passkeys;
    h.store().setStep(SetupStep::account);
    h.store().setAccountMode(mode);
    auto* view = new AccountFormView(h.store());
    h.show(view);
    return Form{h, view};
}

// Because QVERIFY returns from the function it is in, a failure here ends only this helper. The
// calling test records the failure but keeps running.
void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Builds an errors map with a single entry, for the account area. The ErrorCopy's other fields
// keep their defaults, so it carries no fix. switchingModesClearsTheErrorAndKeepsTheTexts relies
// on this when it expects no fix button.
QHash<StoreArea, ErrorCopy> accountError(const QString& title, std::optional<QString> body = std::nullopt) {
    ErrorCopy copy;
    copy.title = title;
    copy.body = std::move(body);
    QHash<StoreArea, ErrorCopy> errors;
    errors.insert(StoreArea::account, copy);
    return errors;
}

} // namespace

class AccountFormViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two modes are mirror images. Create shows the name field and the terms but no "Forgot
    // password?", and sign in is the reverse. The showsName column also drives the password hint.
    void contentByMode_data() {
        QTest::addColumn<AccountMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("showsName");
        QTest::addColumn<bool>("showsTerms");
        QTest::addColumn<bool>("showsForgot");
        QTest::addRow("create") << AccountMode::create << QStringLiteral("Create your account")
                                << QStringLiteral("One account for this Mac, your phone and the web.")
                                << QStringLiteral("Create account") << true << true << false;
        QTest::addRow("sign in") << AccountMode::signIn << QStringLiteral("Welcome back")
                                 << QStringLiteral("Sign in to connect this Mac to your account.")
                                 << QStringLiteral("Sign in") << false << false << true;
    }
    // Each row builds a fresh harness and form. It checks the texts, which widgets are shown, and
    // that the mode picker's current segment matches the mode.
    void contentByMode() {
        QFETCH(AccountMode, mode);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, primary);
        QFETCH(bool, showsName);
        QFETCH(bool, showsTerms);
        QFETCH(bool, showsForgot);
        ScreenHarness h;
        Form form = showForm(h, mode);
        QCOMPARE(form.title(), title);
        QVERIFY(showsText(h.window(), subtitle));
        QCOMPARE(form.primary()->title(), primary);
        QCOMPARE(isShown(form.name()), showsName);
        QVERIFY(isShown(form.email()));
        QVERIFY(isShown(form.password()));
        QCOMPARE(isShown(form.view->termsLabel()), showsTerms);
        QCOMPARE(isShown(button(h.window(), QStringLiteral("Forgot password?"))), showsForgot);
        // The password's hint appears exactly when the name field does. That means only in create
        // mode, where a new password is being chosen.
        QCOMPARE(isShown(form.password()->hintText()), showsName);
        auto* picker = byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"));
        QCOMPARE(picker->accessibleName(), QStringLiteral("Account"));
        QCOMPARE(picker->segment(0)->text(), QStringLiteral("Create account"));
        QCOMPARE(picker->segment(1)->text(), QStringLiteral("Sign in"));
        // Segment 0 is "Create account" and segment 1 is "Sign in", so the mode maps to the index
        // as create→0 and signIn→1.
        QCOMPARE(picker->currentIndex(), mode == AccountMode::create ? 0 : 1);
    }

    void focusOnShow_data() {
        QTest::addColumn<AccountMode>("mode");
        QTest::addRow("create: the name") << AccountMode::create;
        QTest::addRow("sign in: the e-mail") << AccountMode::signIn;
    }
    // On show, create mode focuses the name input and sign in focuses the email input.
    void focusOnShow() {
        QFETCH(AccountMode, mode);
        ScreenHarness h;
        Form form = showForm(h, mode);
        QWidget* expected = mode == AccountMode::create ? form.name()->input() : form.email()->input();
        QCOMPARE(h.window()->focusWidget(), expected);
        if (mode == AccountMode::signIn) {
            // Switching the mode later does not move the focus (the e-mail field stays in both).
            click(byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"))->segment(0));
            h.settle();
            QCOMPARE(h.window()->focusWidget(), expected);
        }
    }

    // The typed email reaches the store right away, which the check before the mode switch shows.
    // After the switch, the store's account error is gone but the typed email and password stay in
    // their fields.
    void switchingModesClearsTheErrorAndKeepsTheTexts() {
        ScreenHarness h;
        Form form = showForm(h, AccountMode::create);
        typeText(form.email()->input(), QStringLiteral("ada@example.com"));
        typeText(form.password()->input(), QStringLiteral("correct horse"));
        QCOMPARE(h.store().email(), QStringLiteral("ada@example.com"));
        h.store().setErrors(accountError(QStringLiteral("That didn't work.")));
        h.settle();
        QVERIFY(isShown(form.error()));
        QVERIFY(!form.error()->card()->fixButton());

        click(byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"))->segment(1));
        h.settle();
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
        QVERIFY(!h.store().error(StoreArea::account));
        QVERIFY(!isShown(form.error()));
        QCOMPARE(form.title(), QStringLiteral("Welcome back"));
        QCOMPARE(form.email()->text(), QStringLiteral("ada@example.com"));
        QCOMPARE(form.password()->text(), QStringLiteral("correct horse"));
        QCOMPARE(form.primary()->title(), QStringLiteral("Sign in"));
    }

    // The password needs at least ten characters. With "123456789" (nine), the primary button is
    // disabled and Return sends no request. The stage stays the Form and the title is unchanged.
    void aNineCharacterPasswordSendsNothing() {
        ScreenHarness h;
        Form form = showForm(h, AccountMode::create);
        activate(h.window());
        typeText(form.name()->input(), QStringLiteral("Ada Lovelace"));
        typeText(form.email()->input(), QStringLiteral("ada@example.com"));
        typeText(form.password()->input(), QStringLiteral("123456789"));
        h.settle();
        QVERIFY(!form.primary()->isEnabled());
        pressKey(form.password()->input(), Qt::Key_Return);
        h.settle();
        QVERIFY(h.fixture.transport().requests().empty());
        QVERIFY(h.store().accountStage().is<AccountStage::Form>());
        QCOMPARE(form.title(), QStringLiteral("Create your account"));

        // The tenth character makes the form ready; Return in the field then creates the account.
        typeText(form.password()->input(), QStringLiteral("0"));
        h.settle();
        QVERIFY(form.primary()->isEnabled());
        // hang() is called before Return, so the create request, once sent, stays unanswered. That
        // keeps the store busy long enough to check the busy state and the disabled button.
        h.fixture.transport().hang();
        pressKey(form.password()->input(), Qt::Key_Return);
        h.settle();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        QVERIFY(h.store().isBusy(StoreActivity::createAccount));
        QVERIFY(form.primary()->isBusy());
        QVERIFY(!form.primary()->isEnabled());
        // A busy primary button ignores Return.
        pressKey(form.email()->input(), Qt::Key_Return);
        h.settle();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
    }

    // The create form is filled in a way that would otherwise be ready: a name, an email and a
    // ten-character password. Even so, a paused sign-up keeps the primary button disabled and
    // shows the notice. Sign in needs only the email and password, so after switching to it the
    // button is enabled and the notice is gone.
    void signUpPausedHoldsCreateBack() {
        ScreenHarness h;
        h.store().setSignUpAvailable(false);
        Form form = showForm(h, AccountMode::create);
        typeText(form.name()->input(), QStringLiteral("Ada Lovelace"));
        typeText(form.email()->input(), QStringLiteral("ada@example.com"));
        typeText(form.password()->input(), QStringLiteral("1234567890"));
        h.settle();
        QVERIFY(showsText(
            h.window(),
            QStringLiteral("Sign-up is paused right now. If you already have an account, sign in.")));
        QVERIFY(!form.primary()->isEnabled());
        click(byObjectName<WizardSegmentedPicker>(h.window(), QStringLiteral("modePicker"))->segment(1));
        h.settle();
        QVERIFY(!showsText(
            h.window(),
            QStringLiteral("Sign-up is paused right now. If you already have an account, sign in.")));
        QVERIFY(form.primary()->isEnabled());
    }

    // Two harnesses are used. The first, in its own scope, shows sign in with passkeys
    // unavailable: no passkey button and no "or" divider. The second shows sign in with passkeys
    // available.
    void passkeyBlockOnlyWhereAvailable() {
        {
            ScreenHarness h;
            Form form = showForm(h, AccountMode::signIn, false);
            QVERIFY(!isShown(form.passkey()));
            QVERIFY(!isShown(byObjectName<QWidget>(h.window(), QStringLiteral("orDivider"))));
        }
        ScreenHarness h;
        Form form = showForm(h, AccountMode::signIn, true);
        QVERIFY(isShown(form.passkey()));
        QVERIFY(isShown(byObjectName<QWidget>(h.window(), QStringLiteral("orDivider"))));
        // While passkeySignIn is among the store's activities, the passkey button is disabled and
        // shows its spinner. Clearing the activities restores both.
        h.store().setActivities({StoreActivity::passkeySignIn});
        h.settle();
        QVERIFY(!form.passkey()->isEnabled());
        QVERIFY(isShown(form.passkey()->findChild<VTSpinner*>()));
        h.store().setActivities({});
        h.settle();
        QVERIFY(form.passkey()->isEnabled());
        QVERIFY(!isShown(form.passkey()->findChild<VTSpinner*>()));
        // The create variant never shows it.
        h.store().setAccountMode(AccountMode::create);
        h.settle();
        QVERIFY(!isShown(form.passkey()));
    }

    // With no email typed, "Forgot password?" shows the store's error in the error slot and sends
    // no request.
    void forgotPasswordWithoutAnAddressShowsTheStoresError() {
        ScreenHarness h;
        Form form = showForm(h, AccountMode::signIn);
        click(button(h.window(), QStringLiteral("Forgot password?")));
        h.settle();
        QVERIFY(isShown(form.error()));
        QVERIFY(showsText(h.window(), QStringLiteral("Enter your email first.")));
        QVERIFY(h.fixture.transport().requests().empty());
    }

    // Links are emitted straight from the terms label. The opener records only the terms and
    // privacy URLs, in order, and the file URL never reaches it.
    void termsLinksOpenThroughTheStore() {
        ScreenHarness h;
        Form form = showForm(h, AccountMode::create);
        Q_EMIT form.view->termsLabel()->linkActivated(VeltruneLinks::terms().toString());
        Q_EMIT form.view->termsLabel()->linkActivated(VeltruneLinks::privacy().toString());
        // Only https links leave the app.
        Q_EMIT form.view->termsLabel()->linkActivated(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(h.fixture.opener.opened(),
                 (std::vector<QUrl>{VeltruneLinks::terms(), VeltruneLinks::privacy()}));
    }

    // The store drives the fields. Clearing the store's password empties a field that had text
    // typed into it, and a new stored email replaces the field's text.
    void storeChangesReachTheFields() {
        ScreenHarness h;
        Form form = showForm(h, AccountMode::signIn);
        typeText(form.password()->input(), QStringLiteral("secret-password"));
        h.store().setPassword(QString());
        h.store().setEmail(QStringLiteral("saved@example.com"));
        h.settle();
        QCOMPARE(form.password()->text(), QString());
        QCOMPARE(form.email()->text(), QStringLiteral("saved@example.com"));
    }

    // Takes two pictures. The first is the create form with a name and email typed. The second is
    // sign in with an account error that has both a title and a body.
    void snapshots() {
        ScreenHarness h;
        Form form = showForm(h, AccountMode::create);
        typeText(form.name()->input(), QStringLiteral("Ada Lovelace"));
        typeText(form.email()->input(), QStringLiteral("ada@example.com"));
        h.settle();
        h.snapshot(QStringLiteral("wizard-account-create"));
        h.store().setAccountMode(AccountMode::signIn);
        h.settle();
        h.store().setErrors(accountError(QStringLiteral("Email or password is wrong."),
                                         QStringLiteral("Check both and try again.")));
        h.settle();
        h.snapshot(QStringLiteral("wizard-account-signin"));
    }
};

// The test class is declared in this .cpp and uses Q_OBJECT, so its moc output must be included
// here.
QTEST_MAIN(AccountFormViewTest)
#include "tst_AccountFormView.moc"
