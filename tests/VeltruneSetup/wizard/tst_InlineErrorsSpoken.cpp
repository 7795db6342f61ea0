// The account step's failures as a keyboard and screen-reader user meets them: the error that
// appears is spoken once, at once, and the focus is in the field the error is about, so that
// what is typed next lands there.
#include "tests/support/Latch.h"
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/AccountStep.h"
#include "VeltruneSetup/wizard/ConfirmEmailView.h"
#include "VeltruneSetup/wizard/SecondFactorView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds a second-factor challenge that accepts "totp" and "recovery_code"; it is set as the
// account stage before AccountStep is built, so the step opens on its second-factor screen.
LoginSecondFactorChallenge secondFactorChallenge() {
    LoginSecondFactorChallenge challenge;
    challenge.code = QStringLiteral("second_factor_required");
    challenge.challengeId = QStringLiteral("challenge-1");
    challenge.requirement.required = true;
    challenge.requirement.accepted = {QStringLiteral("totp"), QStringLiteral("recovery_code")};
    return challenge;
}

// Canned service replies, each a status and code; only the wrong-password body also carries a
// "detail" text.
const QByteArray wrongPassword = "{\"status\":401,\"code\":\"invalid_credentials\",\"detail\":\"Wrong email or password.\"}";
const QByteArray serviceDown = "{\"status\":503,\"code\":\"service_unavailable\"}";
const QByteArray wrongCode = "{\"status\":401,\"code\":\"second_factor_invalid\"}";

// Focus checks go through QApplication::focusWidget(), which only reflects key focus once the
// window is active, so each case waits for activation first.
void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Gives a readable label for focus comparisons: the object name plus " (hidden)" or " (disabled)"
// markers, or "(nothing)" for null, so a failed QCOMPARE shows which widget held the focus.
QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    QString name = widget->objectName();
    // An unnamed widget takes its direct parent's name plus "/…"; the suffix makes the name
    // non-empty, so the loop runs at most once. Example: an unnamed input under "passwordField"
    // gives "passwordField/…".
    for (const QWidget* w = widget->parentWidget(); w && name.isEmpty(); w = w->parentWidget()) {
        name = w->objectName() + QStringLiteral("/…");
    }
    return name + (widget->isVisible() ? QString() : QStringLiteral(" (hidden)")) +
           (widget->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
}

// The input of the field named `name` on the current account screen.
QWidget* fieldInput(QWidget* root, const QString& name) {
    // Composite fields are unwrapped to their inner input, because that child, not the wrapper,
    // receives the focus; any other named widget is returned as it is, or null if none matches.
    if (auto* field = byObjectName<VTField>(root, name)) return field->input();
    if (auto* code = byObjectName<VTCodeField>(root, name)) return code->input();
    return byObjectName<QWidget>(root, name);
}

} // namespace

class InlineErrorsSpokenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case: how the account step is reached, what the person does (typing in a field and
    // Return, or a key on a button) and the field that has the focus once the error shows.
    void theErrorIsSpokenAndTheFocusStaysInItsField_data() {
        // "situation" is matched by exact text or by prefix and suffix in the test body to pick
        // the setup and the key pressed; "focusAfter" is the object name of the field expected to
        // hold the focus.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("focusAfter");
        QTest::addRow("wrong password") << QStringLiteral("wrong password") << QStringLiteral("passwordField");
        QTest::addRow("forgot password without an e-mail")
            << QStringLiteral("forgot password") << QStringLiteral("emailField");
        QTest::addRow("create account while the service is down")
            << QStringLiteral("service down") << QStringLiteral("passwordField");
        QTest::addRow("a wrong confirmation link")
            << QStringLiteral("wrong link") << QStringLiteral("confirmationLinkField");
        QTest::addRow("a wrong recovery code") << QStringLiteral("wrong recovery code") << QStringLiteral("recoveryField");
        QTest::addRow("a wrong recovery code, Confirm pressed")
            << QStringLiteral("wrong recovery code by Confirm") << QStringLiteral("recoveryField");
        QTest::addRow("a wrong authenticator code")
            << QStringLiteral("wrong code") << QStringLiteral("authenticatorCodeField");
    }
    void theErrorIsSpokenAndTheFocusStaysInItsField() {
        QFETCH(QString, situation);
        QFETCH(QString, focusAfter);
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setEmail(QStringLiteral("ada@example.com"));
        h.store().setPassword(QStringLiteral("correct horse battery"));
        h.store().setName(QStringLiteral("Ada Lovelace"));
        // Only the two password situations use sign-in mode; every other row runs in create mode.
        const bool signIn = situation == QLatin1String("wrong password") || situation == QLatin1String("forgot password");
        h.store().setAccountMode(signIn ? AccountMode::signIn : AccountMode::create);
        // Clearing the e-mail makes "Forgot password?" fail on the e-mail field, which is why that
        // row expects the focus in emailField.
        if (situation == QLatin1String("forgot password")) h.store().setEmail(QString());
        if (situation == QLatin1String("wrong link")) {
            // The stage is set before the step is constructed, so the step's first screen is
            // already the confirmation or second-factor one.
            h.store().setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.com")));
        } else if (situation.startsWith(QLatin1String("wrong code")) || situation.startsWith(QLatin1String("wrong recovery code"))) {
            h.store().setAccountStage(AccountStage::secondFactor(secondFactorChallenge()));
        }
        auto* step = new AccountStep(h.store());
        h.show(step);
        activate(h.window());
        // Kept so the end of the test can check that the error left the step on this same screen.
        QWidget* screen = step->currentScreen();
        // The service answers once the screen has shown that it is checking.
        Latch answer;

        if (situation == QLatin1String("wrong password")) {
            h.fixture.transport().replyWhen(answer, 401, wrongPassword);
            QWidget* input = fieldInput(screen, QStringLiteral("passwordField"));
            input->setFocus(Qt::TabFocusReason);
            // Cleared just before the key press so only the announcements caused by the failure
            // are counted below.
            h.ui().announcements().clear();
            pressKey(input, Qt::Key_Return);
        } else if (situation == QLatin1String("forgot password")) {
            // No reply is queued in this branch; the error is expected from the empty e-mail
            // alone.
            QWidget* forgot = byObjectName<QWidget>(screen, QStringLiteral("forgotPasswordButton"));
            forgot->setFocus(Qt::TabFocusReason);
            h.ui().announcements().clear();
            pressKey(forgot, Qt::Key_Space);
        } else if (situation == QLatin1String("service down")) {
            h.fixture.transport().replyWhen(answer, 503, serviceDown);
            QWidget* input = fieldInput(screen, QStringLiteral("passwordField"));
            input->setFocus(Qt::TabFocusReason);
            h.ui().announcements().clear();
            pressKey(input, Qt::Key_Return);
        } else if (situation == QLatin1String("wrong link")) {
            auto* view = qobject_cast<ConfirmEmailView*>(screen);
            QVERIFY(view);
            // The link field sits behind the "Having trouble?" disclosure; it is opened and
            // settled before its input is focused.
            pressKey(view->troubleButton(), Qt::Key_Space);
            h.settle();
            QWidget* input = view->linkField()->input();
            input->setFocus(Qt::TabFocusReason);
            typeText(input, QStringLiteral("https://example.com/nothing"));
            h.ui().announcements().clear();
            pressKey(input, Qt::Key_Return);
        } else if (situation.startsWith(QLatin1String("wrong recovery code"))) {
            QWidget* use = button(screen, QStringLiteral("Use a recovery code"));
            use->setFocus(Qt::TabFocusReason);
            pressKey(use, Qt::Key_Space);
            h.settle();
            QWidget* input = fieldInput(screen, QStringLiteral("recoveryField"));
            // Choosing a recovery code must already have moved the focus into the recovery field.
            QCOMPARE(describe(QApplication::focusWidget()), describe(input));
            typeText(input, QStringLiteral("abcd-efgh"));
            // The failing reply is queued only after the code is typed and just before submitting.
            h.fixture.transport().replyWhen(answer, 401, wrongCode);
            h.ui().announcements().clear();
            if (situation.endsWith(QLatin1String("by Confirm"))) {
                QWidget* confirm = byObjectName<QWidget>(screen, QStringLiteral("confirmRecoveryButton"));
                confirm->setFocus(Qt::TabFocusReason);
                pressKey(confirm, Qt::Key_Space);
            } else {
                pressKey(input, Qt::Key_Return);
            }
        } else if (situation == QLatin1String("wrong code")) {
            QWidget* input = fieldInput(screen, QStringLiteral("authenticatorCodeField"));
            // The second-factor screen is expected to open with the focus in the authenticator
            // code field.
            QCOMPARE(describe(QApplication::focusWidget()), describe(input));
            h.fixture.transport().replyWhen(answer, 401, wrongCode);
            h.ui().announcements().clear();
            // No key follows the typing, so the six digits alone must start the submission.
            typeText(input, QStringLiteral("654321"));
        }
        // First settle lets the checking state appear; the latch then releases the reply, and two
        // more settles let the error show and the focus move.
        h.settle();
        answer.open();
        h.settle();
        h.settle();

        // The failure must not move the step to another screen.
        QCOMPARE(step->currentScreen(), screen);
        auto* card = byObjectName<VTInlineError>(screen, QStringLiteral("VTInlineError"));
        QVERIFY2(isShown(card), qPrintable(situation));
        // Spoken once, as an error.
        QStringList spoken;
        // Every announcement that contains the card's title is collected; exactly one is allowed,
        // so a repeat counts as a failure.
        for (const Announcement& a : h.ui().announcements()) {
            if (a.text.contains(card->titleText()->text())) spoken << a.text;
        }
        QVERIFY2(spoken.size() == 1, qPrintable(QStringLiteral("%1 times").arg(spoken.size())));
        if (situation == QLatin1String("wrong code")) {
            QCOMPARE(spoken.first(), QStringLiteral("That code didn't work. Codes change every 30 seconds."));
        }
        // The match cannot miss, since spoken.first() was taken from this same list.
        const Announcement& said = *std::find_if(h.ui().announcements().begin(), h.ui().announcements().end(),
                                                 [&](const Announcement& a) { return a.text == spoken.first(); });
        // The error must be spoken at high priority, not queued behind other speech.
        QCOMPARE(said.priority, AnnouncementPriority::high);
        // A card with body text must have that text spoken in the same announcement.
        if (card->bodyText()) QVERIFY(said.text.contains(card->bodyText()->text()));
        // The focus is in the field the error is about, and typing lands there.
        QWidget* expected = fieldInput(screen, focusAfter);
        QVERIFY(expected);
        QCOMPARE(describe(QApplication::focusWidget()), describe(expected));
        QVERIFY(expected->isVisible() && expected->isEnabled());
        if (situation == QLatin1String("wrong code")) h.snapshot(QStringLiteral("wizard-second-factor-wrong-code-focus"));
        // For line edits, the cursor goes to the end without selecting, and one character is typed
        // into whatever holds the focus; the length growing by exactly one shows the keystroke
        // landed in the expected field.
        if (auto* line = qobject_cast<QLineEdit*>(expected)) {
            line->end(false);
            const QString before = line->text();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
            QCOMPARE(line->text().size(), before.size() + 1);
        }
    }
};

// Creates the QApplication and runs every slot, once for each data row.
QTEST_MAIN(InlineErrorsSpokenTest)
#include "tst_InlineErrorsSpoken.moc"
