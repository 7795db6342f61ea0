// The second-factor screen: which factors it offers, the six digits that submit by themselves,
// the recovery code's normalisation and entry, and Back.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/wizard/SecondFactorPresenter.h"
#include "VeltruneSetup/wizard/SecondFactorView.h"

#include <QLineEdit>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Copies the accepted kinds into the requirement in order. Passkey options, with a challenge and
// rpId, are attached only on request. The "passkey without options" row shows a passkey is not
// offered without them, even when accepted.
LoginSecondFactorChallenge challengeFor(const QStringList& accepted, bool passkeyOptions = false) {
    LoginSecondFactorChallenge challenge;
    challenge.code = QStringLiteral("second_factor_required");
    challenge.challengeId = QStringLiteral("challenge-1");
    challenge.requirement.required = true;
    for (const QString& kind : accepted) {
        challenge.requirement.accepted.push_back(kind);
    }
    if (passkeyOptions) {
        PasskeyAuthenticationOptions options;
        options.challenge = QStringLiteral("Y2hhbGxlbmdl");
        options.rpId = QStringLiteral("veltrune.com");
        challenge.passkeyOptions = options;
    }
    return challenge;
}

// Error body that aWrongCodeBlanksTheBoxes queues as the reply to a submitted code.
const QByteArray wrongCode =
    "{\"status\":400,\"code\":\"invalid_second_factor\",\"detail\":\"That code didn't work.\"}";

// Holds the harness by reference and the view by pointer, so a Screen must not outlive its
// harness. Each accessor looks its widget up again on every call, so it reflects the widget tree
// after a settle.
struct Screen {
    ScreenHarness& h;
    SecondFactorView* view;

    QAbstractButton* passkey() const {
        return byObjectName<QAbstractButton>(view, QStringLiteral("usePasskeyButton"));
    }
    QWidget* codeSection() const { return byObjectName<QWidget>(view, QStringLiteral("codeSection")); }
    QWidget* recoverySection() const {
        return byObjectName<QWidget>(view, QStringLiteral("recoverySection"));
    }
    QAbstractButton* useRecovery() const { return button(view, QStringLiteral("Use a recovery code")); }
    QAbstractButton* confirm() const {
        return byObjectName<QAbstractButton>(view, QStringLiteral("confirmRecoveryButton"));
    }
    QLineEdit* recoveryInput() const { return view->recoveryField()->input(); }
};

// Sets passkey availability and puts the store in the second-factor stage of sign-in, with an
// email, before building the view from the same challenge. The email is set so the Back test can
// check it survives.
Screen showScreen(ScreenHarness& h, const LoginSecondFactorChallenge& challenge, bool passkeys = false) {
    h.fixture.passkeys->available = passkeys;
    h.store().setStep(SetupStep::account);
    h.store().setAccountMode(AccountMode::signIn);
    h.store().setEmail(QStringLiteral("ada@example.com"));
    h.store().setAccountStage(AccountStage::secondFactor(challenge));
    auto* view = new SecondFactorView(h.store(), challenge);
    h.show(view);
    return Screen{h, view};
}

// Classifies the last request's body by substring: "totp" comes first, then either spelling of the
// recovery key, otherwise "other". It returns an empty string when there is no request or the
// request has no body. A body holding both keys reports "totp".
QString sentProofKind(ScreenHarness& h) {
    const auto& requests = h.fixture.transport().requests();
    if (requests.empty() || !requests.back().body)
        return {};
    const QByteArray body = *requests.back().body;
    if (body.contains("\"totp\""))
        return QStringLiteral("totp");
    if (body.contains("\"recoveryCode\"") || body.contains("\"recovery_code\""))
        return QStringLiteral("recovery");
    return QStringLiteral("other");
}

} // namespace

class SecondFactorViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whitespace of any kind is dropped, letters are uppercased, hyphens kept, and other
    // punctuation and symbols removed; digits of any script stay. "abc defg" becomes seven
    // characters and is not submittable, while "abc-defg" keeps its hyphen and is.
    void recoveryNormalisation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("submittable");
        QTest::addRow("two groups with spaces")
            << QStringLiteral("  abcd efgh ") << QStringLiteral("ABCDEFGH") << true;
        QTest::addRow("hyphen stays") << QStringLiteral("abcd-efgh") << QStringLiteral("ABCD-EFGH") << true;
        QTest::addRow("seven letters and a space")
            << QStringLiteral("abc defg") << QStringLiteral("ABCDEFG") << false;
        QTest::addRow("seven letters and a hyphen")
            << QStringLiteral("abc-defg") << QStringLiteral("ABC-DEFG") << true;
        QTest::addRow("punctuation and symbols dropped")
            << QStringLiteral("ab.cd_ef/gh+€") << QStringLiteral("ABCDEFGH") << true;
        QTest::addRow("digits of any script")
            << QStringLiteral("1234 ٥٦٧٨") << QStringLiteral("1234٥٦٧٨") << true;
        QTest::addRow("line breaks and tabs")
            << QStringLiteral("abcd\n\tefgh") << QStringLiteral("ABCDEFGH") << true;
        QTest::addRow("empty") << QString() << QString() << false;
    }
    void recoveryNormalisation() {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QFETCH(bool, submittable);
        QCOMPARE(normalizedRecovery(typed), normalized);
        // Submittability is checked on the normalised form, as the view would check it.
        QCOMPARE(recoveryCodeSubmittable(normalizedRecovery(typed)), submittable);
    }

    // Passkey needs the kind accepted, options attached and passkeys available. Choosing recovery
    // replaces code and recoveryLink with recoveryEntry but keeps passkey. Unknown kinds offer
    // nothing, giving an empty string.
    void offeredFactors_data() {
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<bool>("options");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("usesRecovery");
        QTest::addColumn<QString>("offer");
        const QStringList all{QStringLiteral("passkey"), QStringLiteral("totp"),
                              QStringLiteral("recovery_code")};
        QTest::addRow("totp only") << QStringList{QStringLiteral("totp")} << false << true << false
                                   << QStringLiteral("code");
        QTest::addRow("all, passkeys unavailable")
            << all << true << false << false << QStringLiteral("code recoveryLink");
        QTest::addRow("all, passkeys available")
            << all << true << true << false << QStringLiteral("passkey code recoveryLink");
        QTest::addRow("passkey without options")
            << all << false << true << false << QStringLiteral("code recoveryLink");
        QTest::addRow("recovery chosen")
            << all << true << true << true << QStringLiteral("passkey recoveryEntry");
        QTest::addRow("unknown kinds ignored")
            << QStringList{QStringLiteral("sms")} << false << true << false << QString();
    }
    void offeredFactors() {
        QFETCH(QStringList, accepted);
        QFETCH(bool, options);
        QFETCH(bool, available);
        QFETCH(bool, usesRecovery);
        QFETCH(QString, offer);
        const SecondFactorOffer result =
            secondFactorOffer(challengeFor(accepted, options), available, usesRecovery);
        QStringList parts;
        if (result.passkey)
            parts << QStringLiteral("passkey");
        if (result.authenticatorCode)
            parts << QStringLiteral("code");
        if (result.recoveryLink)
            parts << QStringLiteral("recoveryLink");
        if (result.recoveryEntry)
            parts << QStringLiteral("recoveryEntry");
        // Parts join in a fixed order, for example "passkey code recoveryLink".
        QCOMPARE(parts.join(QLatin1Char(' ')), offer);
    }

    // Five digits send nothing. The sixth submits one totp request carrying all six digits, with
    // no button pressed. hang() keeps it pending so the disabled field and the Checking label can
    // be seen.
    void sixDigitsSubmitWithoutAPress() {
        ScreenHarness h;
        Screen screen = showScreen(h, challengeFor({QStringLiteral("totp")}));
        QVERIFY(isShown(screen.codeSection()));
        QVERIFY(!isShown(screen.passkey()));
        QVERIFY(!isShown(screen.useRecovery()));
        QVERIFY(!isShown(screen.recoverySection()));
        h.fixture.transport().hang();
        typeText(screen.view->codeField()->input(), QStringLiteral("12345"));
        h.settle();
        QVERIFY(h.fixture.transport().requests().empty());
        typeText(screen.view->codeField()->input(), QStringLiteral("6"));
        h.settle();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        QCOMPARE(sentProofKind(h), QStringLiteral("totp"));
        QVERIFY(h.fixture.transport().requests().back().body->contains("123456"));
        // While the check runs: the boxes are disabled and "Checking…" shows.
        QVERIFY(!screen.view->codeField()->isEnabled());
        QVERIFY(isShown(byObjectName<VTPendingLabel>(h.window(), QStringLiteral("checkingLabel"))));
        QVERIFY(showsText(h.window(), QStringLiteral("Checking…")));
    }

    // After the 400 reply, the account area holds an error, the boxes are blank and enabled again,
    // and the error slot is shown. The checking label is gone entirely, because the lookup returns
    // null.
    void aWrongCodeBlanksTheBoxes() {
        ScreenHarness h;
        Screen screen = showScreen(h, challengeFor({QStringLiteral("totp")}));
        h.fixture.transport().reply(400, wrongCode);
        typeText(screen.view->codeField()->input(), QStringLiteral("654321"));
        h.settle();
        QVERIFY(h.store().error(StoreArea::account));
        QCOMPARE(screen.view->codeField()->code(), QString());
        QVERIFY(screen.view->codeField()->isEnabled());
        QVERIFY(isShown(byObjectName<VTErrorSlot>(h.window(), QStringLiteral("errorSlot"))));
        QVERIFY(!byObjectName<VTPendingLabel>(h.window(), QStringLiteral("checkingLabel")));
    }

    // The recovery link swaps the code section for the recovery entry. "abc defg" normalises to
    // seven characters, so confirm stays disabled and Return changes nothing. Adding "h" makes
    // "ABCDEFGH", which enables confirm; Return then clears the field before any reply and sends
    // the normalised code.
    void recoveryEntryReplacesTheBoxes() {
        ScreenHarness h;
        Screen screen =
            showScreen(h, challengeFor({QStringLiteral("totp"), QStringLiteral("recovery_code")}));
        QVERIFY(isShown(screen.codeSection()));
        click(screen.useRecovery());
        h.settle();
        QVERIFY(screen.view->usesRecovery());
        QVERIFY(!isShown(screen.codeSection()));
        QVERIFY(!isShown(screen.useRecovery()));
        QVERIFY(isShown(screen.recoverySection()));
        QCOMPARE(screen.view->recoveryField()->prompt(), QStringLiteral("xxxx-xxxx"));

        typeText(screen.recoveryInput(), QStringLiteral("abc defg"));
        QVERIFY(!screen.confirm()->isEnabled());
        // Return with a too-short code does nothing.
        pressKey(screen.recoveryInput(), Qt::Key_Return);
        h.settle();
        QVERIFY(h.fixture.transport().requests().empty());
        QCOMPARE(screen.recoveryInput()->text(), QStringLiteral("abc defg"));

        typeText(screen.recoveryInput(), QStringLiteral("h"));
        QVERIFY(screen.confirm()->isEnabled());
        h.fixture.transport().hang();
        pressKey(screen.recoveryInput(), Qt::Key_Return);
        // The field empties at once, before any answer.
        QCOMPARE(screen.recoveryInput()->text(), QString());
        h.settle();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        QCOMPARE(sentProofKind(h), QStringLiteral("recovery"));
        QVERIFY(h.fixture.transport().requests().back().body->contains("ABCDEFGH"));
    }

    // While the secondFactor activity is set, confirm is disabled and Return sends nothing, so the
    // typed text stays. Clearing the activities enables confirm again.
    void returnWhileCheckingKeepsTheTypedCode() {
        ScreenHarness h;
        Screen screen = showScreen(h, challengeFor({QStringLiteral("recovery_code")}));
        click(screen.useRecovery());
        h.settle();
        typeText(screen.recoveryInput(), QStringLiteral("abcd-efgh"));
        h.store().setActivities({StoreActivity::secondFactor});
        h.settle();
        QVERIFY(!screen.confirm()->isEnabled());
        pressKey(screen.recoveryInput(), Qt::Key_Return);
        h.settle();
        // The store would ignore it: nothing is sent, and what was typed stays.
        QVERIFY(h.fixture.transport().requests().empty());
        QCOMPARE(screen.recoveryInput()->text(), QStringLiteral("abcd-efgh"));
        h.store().setActivities({});
        h.settle();
        QVERIFY(screen.confirm()->isEnabled());
    }

    // The first harness lives in its own block, so it is destroyed before the second one is built.
    // The passkey button appears only when passkeys are available.
    void passkeyOnlyWhereItWorks() {
        {
            ScreenHarness h;
            Screen screen =
                showScreen(h, challengeFor({QStringLiteral("passkey"), QStringLiteral("totp")}, true), false);
            QVERIFY(!isShown(screen.passkey()));
        }
        ScreenHarness h;
        Screen screen =
            showScreen(h, challengeFor({QStringLiteral("passkey"), QStringLiteral("totp")}, true), true);
        QVERIFY(isShown(screen.passkey()));
        QCOMPARE(screen.passkey()->text(), QStringLiteral("Use passkey"));
        h.store().setActivities({StoreActivity::secondFactor});
        h.settle();
        // Never disabled.
        QVERIFY(screen.passkey()->isEnabled());
    }

    // Back returns to the Form stage with the email and sign-in mode unchanged.
    void backReturnsToTheFormWithTheAddress() {
        ScreenHarness h;
        showScreen(h, challengeFor({QStringLiteral("totp")}));
        click(button(h.window(), QStringLiteral("Back")));
        h.settle();
        QVERIFY(h.store().accountStage().is<AccountStage::Form>());
        QCOMPARE(h.store().email(), QStringLiteral("ada@example.com"));
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
    }

    // First picture: three digits typed into the boxes. Second: recovery entry with a partial code
    // and an error placed straight into the store's account area, with no request made.
    void snapshots() {
        ScreenHarness h;
        Screen screen = showScreen(
            h,
            challengeFor({QStringLiteral("passkey"), QStringLiteral("totp"), QStringLiteral("recovery_code")},
                         true),
            true);
        typeText(screen.view->codeField()->input(), QStringLiteral("123"));
        h.snapshot(QStringLiteral("wizard-second-factor"));
        click(screen.useRecovery());
        typeText(screen.recoveryInput(), QStringLiteral("abcd-ef"));
        h.store().setErrors({{StoreArea::account, ErrorCopy{QStringLiteral("That code didn't work."),
                                                            QStringLiteral("Try another recovery code."),
                                                            ErrorCopy::Fix::tryAgain, std::nullopt, false}}});
        h.settle();
        h.snapshot(QStringLiteral("wizard-second-factor-recovery"));
    }
};

QTEST_MAIN(SecondFactorViewTest)
#include "tst_SecondFactorView.moc"
