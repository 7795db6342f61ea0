// The account step's stage holder: a new stage makes its screen afresh, the same stage with a
// new payload updates the screen in place.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/AccountFormView.h"
#include "VeltruneSetup/wizard/AccountStep.h"
#include "VeltruneSetup/wizard/ConfirmEmailView.h"
#include "VeltruneSetup/wizard/MailAppLauncher.h"
#include "VeltruneSetup/wizard/PasskeyOfferView.h"
#include "VeltruneSetup/wizard/SecondFactorView.h"
#include "VeltruneSetup/wizard/WizardDisclosureButton.h"

#include "VeltruneSetup/components/VTInlineError.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Stands in as the mail launcher for every test here: it reports no mail handler and refuses to
// open anything, so a confirm-email screen built by the step finds no mail application.
class NoMailApp final : public MailAppLauncher {
public:
    QCoro::Task<std::optional<QString>> mailHandler() override { co_return std::nullopt; }
    bool open(const QString&) override { return false; }
};

// Builds a second-factor challenge that accepts a TOTP code or a recovery code; only the id
// differs between calls, so "c1" and "c2" give the same stage kind with a different payload.
LoginSecondFactorChallenge challenge(const QString& id) {
    LoginSecondFactorChallenge result;
    result.challengeId = id;
    result.requirement.accepted = {QStringLiteral("totp"), QStringLiteral("recovery_code")};
    return result;
}

} // namespace

class AccountStepTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object; init installs its address before each test and cleanup
    // uninstalls it, so no test leaves the launcher pointing at it.
    NoMailApp m_mail;

private Q_SLOTS:
    void init() { MailAppLauncher::install(&m_mail); }
    void cleanup() { MailAppLauncher::install(nullptr); }

    // A screen of the step that comes in (by the store, or by a key on a control of the screen
    // before it) has the focus on its first control and its title spoken, and shows no error of
    // the screen before.
    void anArrivingScreenSpeaksItsTitle_data() {
        // Columns: the stage on screen first, the label of the button pressed to leave it (empty
        // means the store changes the stage itself), the stage expected after, the text expected
        // as the last announcement, and the name of the control expected to hold focus.
        QTest::addColumn<AccountStage>("from");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<AccountStage>("to");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("focused");
        QTest::addRow("sign-in asks for a second factor")
            << AccountStage::form() << QString() << AccountStage::secondFactor(challenge(QStringLiteral("c1")))
            << QStringLiteral("Confirm it's you") << QStringLiteral("codeLineEdit");
        QTest::addRow("back from the second factor")
            << AccountStage::secondFactor(challenge(QStringLiteral("c1"))) << QStringLiteral("Back")
            << AccountStage::form() << QStringLiteral("Welcome back") << QStringLiteral("Email");
        // The confirm-email row starts in create mode, so the form it returns to is titled "Create
        // your account" and focuses "Name"; the sign-in rows expect "Welcome back" and "Email".
        QTest::addRow("change email after a wrong link")
            << AccountStage::confirmEmail(QStringLiteral("ada@example.com")) << QStringLiteral("Change email")
            << AccountStage::form() << QStringLiteral("Create your account") << QStringLiteral("Name");
    }
    void anArrivingScreenSpeaksItsTitle() {
        QFETCH(AccountStage, from);
        QFETCH(QString, pressed);
        QFETCH(AccountStage, to);
        QFETCH(QString, title);
        QFETCH(QString, focused);
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        // The starting stage picks the mode, and the mode picks the form's title and first field
        // that the rows expect.
        h.store().setAccountMode(from.is<AccountStage::ConfirmEmail>() ? AccountMode::create : AccountMode::signIn);
        h.store().setEmail(QStringLiteral("ada@example.com"));
        h.store().setAccountStage(from);
        auto* step = new AccountStep(h.store());
        h.show(step);
        // Focus checks need a really active window; if activation times out the row fails here
        // instead of at a confusing focus comparison.
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        // Only this row puts an account error on screen before leaving, so the final check can
        // show that the arriving screen does not carry that error over.
        if (from.is<AccountStage::ConfirmEmail>()) {
            h.store().setErrors({{StoreArea::account,
                                  ErrorCopy{QStringLiteral("That isn't a Veltrune confirmation link."),
                                            QStringLiteral("Copy the whole link from the email and paste it here."),
                                            ErrorCopy::Fix::none, std::nullopt, false}}});
            h.settle();
        }
        // Cleared so that last() below is what the arriving screen said, not anything announced
        // while the first screen settled.
        h.ui().announcements().clear();
        if (pressed.isEmpty()) {
            h.store().setAccountStage(to);
        } else {
            // The keyboard path: the button on the leaving screen gets tab focus and Space, so the
            // focused control belongs to the screen that is replaced.
            QAbstractButton* control = button(step->currentScreen(), pressed);
            QVERIFY(control);
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_Space);
        }
        h.settle();
        // Compared through stageIdentity rather than the stages themselves, so a row passes when
        // the store reached the right kind of stage.
        QCOMPARE(AccountStep::stageIdentity(h.store().accountStage()), AccountStep::stageIdentity(to));
        // The window's focus: the offscreen platform takes the window's activation away when
        // the focused control is deleted, which a desktop does not.
        QWidget* focus = h.window()->focusWidget();
        QVERIFY(focus && step->currentScreen()->isAncestorOf(focus));
        // The second-factor code input is matched by its object name, and every other control by
        // its accessible name, since that is what the focused column holds for each row.
        const QString focusName = focus->objectName() == QLatin1String("codeLineEdit")
                                      ? focus->objectName()
                                      : focus->accessibleName();
        QCOMPARE(focusName, focused);
        QVERIFY(!h.ui().announcements().isEmpty());
        QCOMPARE(h.ui().announcements().last().text, title);
        QVERIFY(!isShown(step->currentScreen()->findChild<VTInlineError*>()));
    }

    // Maps each of the four stages to the object name of the screen the step shows for it when
    // built with that stage already set.
    void eachStageHasItsScreen_data() {
        QTest::addColumn<AccountStage>("stage");
        QTest::addColumn<QString>("screen");
        QTest::addRow("form") << AccountStage::form() << QStringLiteral("accountFormView");
        QTest::addRow("confirm e-mail") << AccountStage::confirmEmail(QStringLiteral("ada@example.com"))
                                        << QStringLiteral("confirmEmailView");
        QTest::addRow("second factor") << AccountStage::secondFactor(challenge(QStringLiteral("c1")))
                                       << QStringLiteral("secondFactorView");
        QTest::addRow("passkey offer") << AccountStage::passkeyOffer() << QStringLiteral("passkeyOfferView");
    }
    void eachStageHasItsScreen() {
        QFETCH(AccountStage, stage);
        QFETCH(QString, screen);
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setAccountStage(stage);
        auto* step = new AccountStep(h.store());
        h.show(step);
        QCOMPARE(step->currentScreen()->objectName(), screen);
    }

    void aNewStageMakesItsScreenAfresh() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        auto* step = new AccountStep(h.store());
        h.show(step);
        // A QPointer turns null when its widget is deleted, so checking it after the stage change
        // proves the form was destroyed, not hidden.
        QPointer<QWidget> form = step->currentScreen();
        QVERIFY(qobject_cast<AccountFormView*>(form.data()));

        h.store().setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.com")));
        h.settle();
        QVERIFY(form.isNull());
        auto* confirm = qobject_cast<ConfirmEmailView*>(step->currentScreen());
        QVERIFY(confirm);
        // Its view-local state starts afresh: the link empty, "Having trouble?" closed.
        QCOMPARE(confirm->linkField()->text(), QString());
        QVERIFY(!confirm->troubleButton()->isChecked());

        // The same stage with another address keeps the screen and what was typed in it.
        click(confirm->troubleButton());
        typeText(confirm->linkField()->input(), QStringLiteral("half a link"));
        // Same stage kind with only the address changed: the screen, its typed link and its open
        // section stay, and only the address in the text changes.
        h.store().setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.org")));
        h.settle();
        QCOMPARE(step->currentScreen(), confirm);
        QCOMPARE(confirm->linkField()->text(), QStringLiteral("half a link"));
        QVERIFY(showsText(
            h.window(),
            QStringLiteral("We sent a link to ada@example.org. Open it on any device to confirm.")));

        h.store().setAccountStage(AccountStage::form());
        h.settle();
        QVERIFY(qobject_cast<AccountFormView*>(step->currentScreen()));
        // Three screens were made: the first form, the confirm-email screen and the new form; the
        // in-place address update adds none.
        QCOMPARE(step->stageHolder()->generation(), 3);
    }

    void aSecondChallengeUpdatesInPlace() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setAccountStage(AccountStage::secondFactor(challenge(QStringLiteral("c1"))));
        auto* step = new AccountStep(h.store());
        h.show(step);
        auto* screen = qobject_cast<SecondFactorView*>(step->currentScreen());
        QVERIFY(screen);
        typeText(screen->codeField()->input(), QStringLiteral("123"));
        click(button(h.window(), QStringLiteral("Use a recovery code")));
        typeText(screen->recoveryField()->input(), QStringLiteral("abcd"));

        // Same stage kind, new challenge id: the view takes the new challenge but keeps recovery
        // mode, the recovery text and the typed code, and the holder's generation stays at 1 from
        // the first screen.
        h.store().setAccountStage(AccountStage::secondFactor(challenge(QStringLiteral("c2"))));
        h.settle();
        QCOMPARE(step->currentScreen(), screen);
        QCOMPARE(screen->challenge().challengeId, QStringLiteral("c2"));
        QVERIFY(screen->usesRecovery());
        QCOMPARE(screen->recoveryField()->text(), QStringLiteral("abcd"));
        QCOMPARE(screen->codeField()->code(), QStringLiteral("123"));
        QCOMPARE(step->stageHolder()->generation(), 1);

        // Back to the form and on to a second factor again: a fresh screen, recovery entry off.
        h.store().setAccountStage(AccountStage::form());
        h.settle();
        h.store().setAccountStage(AccountStage::secondFactor(challenge(QStringLiteral("c3"))));
        h.settle();
        auto* fresh = qobject_cast<SecondFactorView*>(step->currentScreen());
        QVERIFY(fresh);
        QVERIFY(!fresh->usesRecovery());
        QCOMPARE(fresh->codeField()->code(), QString());
    }

    // In sign-in mode the form's first field is Email, and coming back from the second factor must
    // put focus on its input even though the focused Back button was deleted.
    void returningToTheFormSetsItsFocusAfresh() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setAccountMode(AccountMode::signIn);
        h.store().setAccountStage(AccountStage::secondFactor(challenge(QStringLiteral("c1"))));
        auto* step = new AccountStep(h.store());
        h.show(step);
        click(button(h.window(), QStringLiteral("Back")));
        h.settle();
        auto* form = qobject_cast<AccountFormView*>(step->currentScreen());
        QVERIFY(form);
        QCOMPARE(h.window()->focusWidget(), form->field(AccountFormView::Field::email)->input());
    }
};

QTEST_MAIN(AccountStepTest)
#include "tst_AccountStep.moc"
