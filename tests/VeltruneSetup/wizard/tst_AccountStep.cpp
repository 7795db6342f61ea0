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

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

class NoMailApp final : public MailAppLauncher {
public:
    QCoro::Task<std::optional<QString>> mailHandler() override { co_return std::nullopt; }
    bool open(const QString&) override { return false; }
};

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
    NoMailApp m_mail;

private Q_SLOTS:
    void init() { MailAppLauncher::install(&m_mail); }
    void cleanup() { MailAppLauncher::install(nullptr); }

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
