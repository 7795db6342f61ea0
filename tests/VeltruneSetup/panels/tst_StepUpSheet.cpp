// "Confirm it's you": the ways offered for a challenge and their order, what each way sends,
// clearing and keeping typed text, the error line and its announcement, and the busy state.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/StepUpFactors.h"
#include "VeltruneSetup/panels/VTStepUpSheet.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace veltrune;
using namespace veltrune::test;

using Factors = std::vector<StepUpFactor>;
// The metatype registration lets std::vector<StepUpFactor> be a QTest data column and be compared
// by QCOMPARE.
Q_DECLARE_METATYPE(Factors)

namespace {

// Both lastProof and completions match requests on this path alone; the host and query are
// ignored.
const QString completePath = QStringLiteral("/v1/account/step-up/complete");

// The sheet for `prompt`, pending in the store, shown in a window.
VTStepUpSheet* showSheet(ScreenHarness& h, const StepUpPrompt& prompt) {
    h.fixture.signIn();
    // The prompt is put in the store before the sheet is built. Store-side results, such as an
    // error after a failed proof or a cleared prompt after Cancel or success, can then be read
    // back from h.store().stepUp().
    h.store().setStepUp(prompt);
    // The sheet is shown bare, with no host or dialog around it. Tests push later prompt states
    // into it by hand with setPrompt.
    auto* sheet = new VTStepUpSheet(h.store(), prompt);
    h.show(sheet, QSize(400, 640));
    return sheet;
}

// The window fitted to the sheet's own height, as its dialog is.
void fit(ScreenHarness& h) {
    // The window is shrunk or grown to the height the sheet asks for at the current width.
    // Snapshots then show the sheet's natural height instead of the 640 it was shown at.
    h.window()->resize(h.window()->width(), h.window()->heightForWidth(h.window()->width()));
    h.settle();
}

// The proof of the last request to complete the step-up.
QJsonObject lastProof(ScreenHarness& h) {
    // The search runs newest first, so the most recent completion with a body wins. If there is
    // none, an empty object comes back, and value() then yields empty strings that fail the
    // comparisons instead of crashing.
    for (auto it = h.fixture.transport().requests().rbegin(); it != h.fixture.transport().requests().rend();
         ++it) {
        if (it->url.path() == completePath && it->body) {
            return QJsonDocument::fromJson(*it->body).object().value(QStringLiteral("proof")).toObject();
        }
    }
    return {};
}

int completions(ScreenHarness& h) {
    int count = 0;
    for (const URLRequest& request : h.fixture.transport().requests()) {
        // Every request to the completion path counts, with or without a body. A count of 0 after
        // input therefore proves nothing was sent.
        count += request.url.path() == completePath ? 1 : 0;
    }
    return count;
}

QByteArray problem(const QString& code) {
    // The error body holds only a code field. It is paired with 401 replies to make the store
    // report a failed proof.
    return JSONValue::object({{QStringLiteral("code"), code}}).data();
}

// The y position of a way's view inside the sheet, for ordering.
int topOf(QWidget* sheet, QWidget* widget) {
    // Maps the widget's origin into the sheet's coordinates. A smaller y means the way sits higher
    // in the sheet.
    return widget->mapTo(sheet, QPoint(0, 0)).y();
}

} // namespace

class StepUpSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void factorsFollowTheChallenge_data() {
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<bool>("passkeyOffered");
        QTest::addColumn<bool>("recoveryAccepted");
        QTest::addColumn<Factors>("expected");
        using F = StepUpFactor;
        // The rows pin down the rules. Order follows the accepted list ("password", "totp" stays
        // in that order). "passkey" needs passkeyOffered and "recovery_code" needs
        // recoveryAccepted. Unknown codes such as "sms" or "webauthn", and the camel-case
        // "recoveryCode", are dropped. A duplicate is kept twice.
        QTest::addRow("all four") << QStringList{"passkey", "totp", "recovery_code", "password"} << true
                                  << true << Factors{F::passkey, F::totp, F::recoveryCode, F::password};
        QTest::addRow("service order kept")
            << QStringList{"password", "totp"} << false << false << Factors{F::password, F::totp};
        QTest::addRow("passkey not offered")
            << QStringList{"passkey", "password"} << false << true << Factors{F::password};
        QTest::addRow("recovery not accepted")
            << QStringList{"recovery_code", "totp"} << false << false << Factors{F::totp};
        QTest::addRow("unknown codes dropped")
            << QStringList{"sms", "totp", "webauthn"} << true << true << Factors{F::totp};
        QTest::addRow("the app's own spelling is no code")
            << QStringList{"recoveryCode"} << true << true << Factors{};
        QTest::addRow("nothing usable") << QStringList{"passkey"} << false << true << Factors{};
        QTest::addRow("named twice") << QStringList{"totp", "totp"} << false << false
                                     << Factors{F::totp, F::totp};
    }
    void factorsFollowTheChallenge() {
        QFETCH(QStringList, accepted);
        QFETCH(bool, passkeyOffered);
        QFETCH(bool, recoveryAccepted);
        QFETCH(Factors, expected);
        // stepUpFactors is checked as a plain function of the prompt, with no widgets involved.
        QCOMPARE(stepUpFactors(promptFor(accepted, passkeyOffered, recoveryAccepted)), expected);
    }

    void recoveryCodesAreNormalised_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // The expected outputs show upper-casing and the removal of spaces, dots, slashes and
        // underscores, with hyphens kept. For example, " abcd efgh " becomes "ABCDEFGH" and
        // "ab.cd/12_34" becomes "ABCD1234". In the "straße-1" row, ß becomes "SS", so the result
        // can be longer than the input.
        QTest::addRow("lower case, spaces") << QStringLiteral(" abcd efgh ") << QStringLiteral("ABCDEFGH");
        QTest::addRow("hyphen kept") << QStringLiteral("abcd-1234") << QStringLiteral("ABCD-1234");
        QTest::addRow("dots and slashes go") << QStringLiteral("ab.cd/12_34") << QStringLiteral("ABCD1234");
        QTest::addRow("letters of other scripts stay")
            << QStringLiteral("straße-1") << QStringLiteral("STRASSE-1");
        QTest::addRow("empty") << QString() << QString();
    }
    void recoveryCodesAreNormalised() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(normalizedRecoveryCode(typed), sent);
    }

    void codeLength_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("length");
        // A digits value of -1 stands for a challenge with no digit count, passed as nullopt. Only
        // 6 and 8 come back unchanged; 0 and 4000 fall back to 6.
        QTest::addRow("no record") << -1 << 6;
        QTest::addRow("six") << 6 << 6;
        QTest::addRow("eight") << 8 << 8;
        QTest::addRow("zero") << 0 << 6;
        QTest::addRow("absurd") << 4000 << 6;
    }
    void codeLength() {
        QFETCH(int, digits);
        QFETCH(int, length);
        const StepUpPrompt prompt =
            promptFor({QStringLiteral("totp")}, false, false,
                      digits < 0 ? std::nullopt : std::optional<std::int64_t>(digits));
        QCOMPARE(stepUpCodeLength(prompt.challenge), length);
    }

    void allFourWaysInOrderNothingOpen() {
        ScreenHarness h;
        // With every way usable, the sheet must list passkey, authenticator code, recovery code
        // and password from top to bottom. Nothing is expanded, the code and recovery fields are
        // hidden, and the password input does not have the focus.
        auto* sheet = showSheet(h, promptFor({"passkey", "totp", "recovery_code", "password"}, true, true));
        auto* passkey = button(sheet, QStringLiteral("Use passkey"));
        auto* totp = button(sheet, QStringLiteral("Use authenticator code"));
        auto* recovery = button(sheet, QStringLiteral("Use a recovery code"));
        auto* password = sheet->passwordField();
        QVERIFY(isShown(passkey) && isShown(totp) && isShown(recovery) && isShown(password));
        QVERIFY(topOf(sheet, passkey) < topOf(sheet, totp));
        QVERIFY(topOf(sheet, totp) < topOf(sheet, recovery));
        QVERIFY(topOf(sheet, recovery) < topOf(sheet, password));
        QVERIFY(!sheet->expanded());
        QVERIFY(!isShown(sheet->codeField()));
        QVERIFY(!isShown(sheet->recoveryField()));
        QVERIFY(h.window()->focusWidget() != password->input());
        QVERIFY(showsText(sheet, QStringLiteral("Add a passkey in Account so this is one click next time.")));
        fit(h);
        h.snapshot(QStringLiteral("panels-stepup-all-ways"));
    }

    void passkeyHintOnlyWherePasskeysWork() {
        ScreenHarness h;
        // The fake passkey support is marked unavailable. The hint about adding a passkey must
        // then be absent even though the sheet shows normally.
        h.fixture.passkeys->available = false;
        auto* sheet = showSheet(h, promptFor({"password"}));
        QVERIFY(isShown(sheet->passwordField()));
        QVERIFY(
            !showsText(sheet, QStringLiteral("Add a passkey in Account so this is one click next time.")));
    }

    void passkeyButtonAsksTheStore() {
        ScreenHarness h;
        // The fake answers exactly one assertion. The prompt also carries passkeyOptions, and the
        // 200 reply is queued before the click, so a single click runs the whole passkey flow to a
        // cleared store.
        h.fixture.passkeys->answerAssertion(PasskeyAssertion{QStringLiteral("cred"), QStringLiteral("cdj"),
                                                             QStringLiteral("ad"), QStringLiteral("sig"),
                                                             std::nullopt});
        StepUpPrompt prompt = promptFor({"passkey", "password"}, true);
        prompt.challenge.passkeyOptions = PasskeyAuthenticationOptions{};
        auto* sheet = showSheet(h, prompt);
        h.fixture.transport().reply(200, receiptJSON(QStringLiteral("r-1")));
        click(button(sheet, QStringLiteral("Use passkey")));
        h.settle();
        QCOMPARE(h.fixture.passkeys->assertionRequests().size(), std::size_t(1));
        QCOMPARE(lastProof(h).value(QStringLiteral("kind")).toString(), QStringLiteral("passkey"));
        QVERIFY(!h.store().stepUp());
    }

    void firstCodeOpensAtOnce() {
        ScreenHarness h;
        // When totp comes first, its code field opens at once with 6 boxes, and its "Use
        // authenticator code" button is hidden. It sits above the password field.
        auto* sheet = showSheet(h, promptFor({"totp", "password"}));
        QCOMPARE(sheet->expanded(), std::optional(StepUpFactor::totp));
        QVERIFY(isShown(sheet->codeField()));
        QCOMPARE(sheet->codeField()->length(), 6);
        QVERIFY(!isShown(button(sheet, QStringLiteral("Use authenticator code"))));
        QVERIFY(topOf(sheet, sheet->codeField()) < topOf(sheet, sheet->passwordField()));
        QVERIFY(showsText(sheet, QStringLiteral("Enter the code from your authenticator app")));
        fit(h);
        h.snapshot(QStringLiteral("panels-stepup-code"));
    }

    void eightDigitCodeIsSentOnTheEighthDigit() {
        ScreenHarness h;
        // With 8 digits recorded, typing "1234567" sends nothing. The eighth digit sends
        // "12345678" with no Confirm press.
        auto* sheet = showSheet(h, promptFor({"totp"}, false, false, 8));
        QCOMPARE(sheet->codeField()->length(), 8);
        h.fixture.transport().reply(200, receiptJSON(QStringLiteral("r-1")));
        typeText(sheet->codeField()->input(), QStringLiteral("1234567"));
        h.settle();
        QCOMPARE(completions(h), 0);
        typeText(sheet->codeField()->input(), QStringLiteral("8"));
        h.settle();
        QCOMPARE(completions(h), 1);
        QCOMPARE(lastProof(h).value(QStringLiteral("kind")).toString(), QStringLiteral("totp"));
        QCOMPARE(lastProof(h).value(QStringLiteral("code")).toString(), QStringLiteral("12345678"));
    }

    void firstPasswordHasTheFocus() {
        ScreenHarness h;
        // When password comes first, it gets the focus and nothing is expanded. Clicking the
        // authenticator link opens the code field while the password field stays shown.
        auto* sheet = showSheet(h, promptFor({"password", "totp"}));
        QCOMPARE(h.window()->focusWidget(), sheet->passwordField()->input());
        QVERIFY(!sheet->expanded());
        auto* link = button(sheet, QStringLiteral("Use authenticator code"));
        QVERIFY(topOf(sheet, sheet->passwordField()) < topOf(sheet, link));
        click(link);
        QCOMPARE(sheet->expanded(), std::optional(StepUpFactor::totp));
        QVERIFY(isShown(sheet->codeField()));
        QVERIFY(isShown(sheet->passwordField()));
        fit(h);
        h.snapshot(QStringLiteral("panels-stepup-password"));
    }

    void noUsableWay_data() {
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<bool>("passkeyOffered");
        QTest::addColumn<bool>("recoveryAccepted");
        // By the rules in factorsFollowTheChallenge, each row leaves no usable way. The sheet must
        // show only the fallback text and Cancel.
        QTest::addRow("passkey not offered") << QStringList{"passkey"} << false << true;
        QTest::addRow("recovery not accepted") << QStringList{"recovery_code"} << true << false;
        QTest::addRow("unknown") << QStringList{"sms"} << true << true;
    }
    void noUsableWay() {
        QFETCH(QStringList, accepted);
        QFETCH(bool, passkeyOffered);
        QFETCH(bool, recoveryAccepted);
        ScreenHarness h;
        auto* sheet = showSheet(h, promptFor(accepted, passkeyOffered, recoveryAccepted));
        QVERIFY(showsText(
            sheet,
            QStringLiteral(
                "None of the ways you confirm are available on this Mac. Use your phone to do this.")));
        QVERIFY(isShown(button(sheet, QStringLiteral("Cancel"))));
        QVERIFY(!isShown(sheet->passwordField()));
        QVERIFY(!isShown(button(sheet, QStringLiteral("Use passkey"))));
    }

    void recoveryOpensAndTheCodeCollapses() {
        ScreenHarness h;
        // Opening the recovery way closes the code field and brings back its button. The recovery
        // input must take the focus and be flagged as sensitive data.
        auto* sheet = showSheet(h, promptFor({"totp", "recovery_code"}));
        QCOMPARE(sheet->expanded(), std::optional(StepUpFactor::totp));
        click(button(sheet, QStringLiteral("Use a recovery code")));
        QCOMPARE(sheet->expanded(), std::optional(StepUpFactor::recoveryCode));
        QVERIFY(!isShown(sheet->codeField()));
        QVERIFY(isShown(button(sheet, QStringLiteral("Use authenticator code"))));
        QVERIFY(isShown(sheet->recoveryField()));
        QCOMPARE(h.window()->focusWidget(), sheet->recoveryField()->input());
        QVERIFY(sheet->recoveryField()->input()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
        fit(h);
        h.snapshot(QStringLiteral("panels-stepup-recovery"));
    }

    void recoveryCodeIsSentNormalised() {
        ScreenHarness h;
        auto* sheet = showSheet(h, promptFor({"recovery_code"}));
        auto* confirm = byObjectName<VTButton>(sheet, QStringLiteral("recoveryConfirmButton"));
        QLineEdit* input = sheet->recoveryField()->input();
        // "ab cd-ef" normalises to "ABCD-EF". That leaves Confirm disabled and makes Return send
        // nothing. Appending " g" gives "ABCD-EFG", which enables it.
        typeText(input, QStringLiteral("ab cd-ef"));
        QVERIFY(!confirm->isEnabled());
        pressKey(input, Qt::Key_Return);
        h.settle();
        QCOMPARE(completions(h), 0);
        typeText(input, QStringLiteral(" g"));
        QVERIFY(confirm->isEnabled());
        h.fixture.transport().reply(200, receiptJSON(QStringLiteral("r-1")));
        pressKey(input, Qt::Key_Return);
        h.settle();
        QCOMPARE(completions(h), 1);
        QCOMPARE(lastProof(h).value(QStringLiteral("kind")).toString(), QStringLiteral("recovery_code"));
        QCOMPARE(lastProof(h).value(QStringLiteral("code")).toString(), QStringLiteral("ABCD-EFG"));
        // The field keeps what was typed.
        QCOMPARE(input->text(), QStringLiteral("ab cd-ef g"));
    }

    void passwordIsSentAsTypedAndClearedAtOnce() {
        ScreenHarness h;
        auto* sheet = showSheet(h, promptFor({"password"}));
        auto* confirm = byObjectName<VTButton>(sheet, QStringLiteral("passwordConfirmButton"));
        QVERIFY(!confirm->isEnabled());
        // The 401 is queued before typing. The password must go out with its leading and trailing
        // spaces intact, yet the field must already be empty right after the click, before any
        // reply is handled.
        h.fixture.transport().reply(401, problem(QStringLiteral("second_factor_invalid")));
        typeText(sheet->passwordField()->input(), QStringLiteral("  spaced secret "));
        QVERIFY(confirm->isEnabled());
        click(confirm);
        // Cleared before any answer.
        QCOMPARE(sheet->passwordField()->text(), QString());
        h.settle();
        QCOMPARE(lastProof(h).value(QStringLiteral("password")).toString(),
                 QStringLiteral("  spaced secret "));
        QCOMPARE(h.store().stepUp()->error, std::optional(QStringLiteral("That password didn't work.")));
        // The sheet is not hosted, so the store's failed state is copied in by hand. The error
        // line must show, and the cleared field must stay empty.
        sheet->setPrompt(*h.store().stepUp());
        QCOMPARE(sheet->passwordField()->text(), QString());
        QVERIFY(showsText(sheet, QStringLiteral("That password didn't work.")));
    }

    void returnIsThePasswordsConfirm() {
        ScreenHarness h;
        auto* sheet = showSheet(h, promptFor({"password", "recovery_code"}));
        h.fixture.transport().reply(200, receiptJSON(QStringLiteral("r-1")));
        typeText(sheet->passwordField()->input(), QStringLiteral("secret"));
        // Return in the password field sends a password proof even though a recovery code is also
        // accepted.
        pressKey(sheet->passwordField()->input(), Qt::Key_Return);
        h.settle();
        QCOMPARE(completions(h), 1);
        QCOMPARE(lastProof(h).value(QStringLiteral("kind")).toString(), QStringLiteral("password"));
    }

    void aWrongCodeEmptiesTheBoxesAndIsAnnounced() {
        ScreenHarness h;
        auto* sheet = showSheet(h, promptFor({"totp"}));
        h.fixture.transport().reply(401, problem(QStringLiteral("second_factor_invalid")));
        // Six digits send the code right away. The queued 401 turns into the store's error, which
        // setPrompt then passes to the sheet.
        typeText(sheet->codeField()->input(), QStringLiteral("111111"));
        h.settle();
        sheet->setPrompt(*h.store().stepUp());
        const QString wrong = QStringLiteral("That code didn't work. Codes change every 30 seconds.");
        QVERIFY(showsText(sheet, wrong));
        QCOMPARE(sheet->codeField()->code(), QString());
        // The wrong-code message must be announced with priority 90 and the boxes emptied. The
        // next full code, "222222", then goes out as the second completion.
        QVERIFY(h.ui().announcements().contains(Announcement{wrong, 90}));
        fit(h);
        h.snapshot(QStringLiteral("panels-stepup-code-error"));
        // The next complete code goes at once.
        h.fixture.transport().reply(200, receiptJSON(QStringLiteral("r-1")));
        typeText(sheet->codeField()->input(), QStringLiteral("222222"));
        h.settle();
        QCOMPARE(completions(h), 2);
        QCOMPARE(lastProof(h).value(QStringLiteral("code")).toString(), QStringLiteral("222222"));
    }

    // While a proof is checked the ways are disabled (Qt drops the focus then); a wrong one
    // leaves the focus in the way's field again, so that the next code typed lands there.
    void aWrongProofLeavesTheFocusInItsField_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("byConfirm");
        QTest::addRow("authenticator code") << QStringLiteral("totp") << false;
        QTest::addRow("recovery code") << QStringLiteral("recovery_code") << false;
        QTest::addRow("recovery code, Confirm pressed") << QStringLiteral("recovery_code") << true;
        QTest::addRow("password") << QStringLiteral("password") << false;
        QTest::addRow("password, Confirm pressed") << QStringLiteral("password") << true;
    }
    void aWrongProofLeavesTheFocusInItsField() {
        QFETCH(QString, way);
        QFETCH(bool, byConfirm);
        ScreenHarness h;
        StepUpPrompt prompt = promptFor({way});
        auto* sheet = showSheet(h, prompt);
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        // Picks the line edit of the way under test. The checks that follow require it to be
        // focused before anything is typed.
        QLineEdit* input = way == QLatin1String("totp")            ? sheet->codeField()->input()
                           : way == QLatin1String("recovery_code") ? sheet->recoveryField()->input()
                                                                   : sheet->passwordField()->input();
        QCOMPARE(QApplication::focusWidget(), input);
        // With the transport hanging, no answer arrives. The working state and then the error are
        // fed in by hand with setPrompt, in that order.
        h.fixture.transport().hang();
        // A code sends itself once "111111" is complete. The recovery and password ways use
        // "abcd-efgh" and are sent either by Return or by Space on the focused Confirm button.
        typeText(input, way == QLatin1String("totp") ? QStringLiteral("111111") : QStringLiteral("abcd-efgh"));
        if (byConfirm) {
            auto* confirm = byObjectName<QAbstractButton>(
                sheet, way == QLatin1String("password") ? QStringLiteral("passwordConfirmButton")
                                                        : QStringLiteral("recoveryConfirmButton"));
            confirm->setFocus(Qt::TabFocusReason);
            QTest::keyClick(confirm, Qt::Key_Space);
        } else if (way != QLatin1String("totp")) {
            pressKey(input, Qt::Key_Return);
        }
        prompt.working = true;
        sheet->setPrompt(prompt);
        h.settle();
        prompt.working = false;
        prompt.error = QStringLiteral("That code didn't work. Codes change every 30 seconds.");
        sheet->setPrompt(prompt);
        h.settle();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus == input, focus ? qPrintable(focus->objectName()) : "nothing focused");
        // The cursor moves to the end so the extra "2" is appended. A length increase of one then
        // proves that keys reach the way's input.
        input->end(false);
        const qsizetype before = input->text().size();
        QTest::keyClicks(focus, QStringLiteral("2"));
        QCOMPARE(input->text().size(), before + 1);
        if (way == QLatin1String("totp")) {
            fit(h);
            h.snapshot(QStringLiteral("panels-stepup-wrong-code-focus"));
        }
    }

    void aReplacedErrorIsNotAnnouncedAgain() {
        ScreenHarness h;
        StepUpPrompt prompt = promptFor({"passkey", "totp"}, true);
        // The first error is shown when the sheet opens. Swapping it for a different error while
        // one is still on screen must add no announcement.
        prompt.error = QStringLiteral("Your passkey didn't work. Try again, or use another way.");
        auto* sheet = showSheet(h, prompt);
        const qsizetype before = h.ui().announcements().size();
        prompt.error = QStringLiteral("This confirmation timed out. Try again.");
        sheet->setPrompt(prompt);
        QVERIFY(showsText(sheet, QStringLiteral("This confirmation timed out. Try again.")));
        QCOMPARE(h.ui().announcements().size(), before);
        // Gone and back: announced.
        prompt.error.reset();
        // The error is cleared while working, then a new one is set. A new error after an empty
        // gap must be announced once, at priority 90.
        prompt.working = true;
        sheet->setPrompt(prompt);
        prompt.working = false;
        prompt.error = QStringLiteral("Too many tries. Wait a minute and try again.");
        sheet->setPrompt(prompt);
        QCOMPARE(h.ui().announcements().size(), before + 1);
        QCOMPARE(h.ui().announcements().last().priority, 90);
    }

    void checkingDisablesTheWaysButNotCancel() {
        ScreenHarness h;
        // While working, the passkey button and the password input are disabled. Cancel stays
        // enabled, and clicking it clears the store's pending step-up.
        StepUpPrompt prompt = promptFor({"passkey", "password"}, true);
        auto* sheet = showSheet(h, prompt);
        QVERIFY(!showsText(sheet, QStringLiteral("Checking\u2026")));
        prompt.working = true;
        sheet->setPrompt(prompt);
        h.settle();
        QVERIFY(showsText(sheet, QStringLiteral("Checking\u2026")));
        QVERIFY(!button(sheet, QStringLiteral("Use passkey"))->isEnabled());
        QVERIFY(!sheet->passwordField()->input()->isEnabled());
        QVERIFY(button(sheet, QStringLiteral("Cancel"))->isEnabled());
        fit(h);
        h.snapshot(QStringLiteral("panels-stepup-checking"));
        click(button(sheet, QStringLiteral("Cancel")));
        QVERIFY(!h.store().stepUp());
    }

    void aFreshChallengeKeepsTheOpenWay() {
        ScreenHarness h;
        StepUpPrompt prompt = promptFor({"totp", "recovery_code", "password"});
        auto* sheet = showSheet(h, prompt);
        click(button(sheet, QStringLiteral("Use a recovery code")));
        typeText(sheet->recoveryField()->input(), QStringLiteral("abcd"));
        // The new challenge id comes with a smaller accepted list. The open recovery way and its
        // typed "abcd" must survive, the authenticator button must vanish, and password must now
        // sit above recovery, following the new accepted order.
        prompt.challenge.challengeId = QStringLiteral("challenge-2");
        prompt.challenge.accepted = {QStringLiteral("password"), QStringLiteral("recovery_code")};
        sheet->setPrompt(prompt);
        QCOMPARE(sheet->expanded(), std::optional(StepUpFactor::recoveryCode));
        QCOMPARE(sheet->recoveryField()->text(), QStringLiteral("abcd"));
        QVERIFY(!isShown(button(sheet, QStringLiteral("Use authenticator code"))));
        QVERIFY(topOf(sheet, sheet->passwordField()) < topOf(sheet, sheet->recoveryField()));
    }
};

// Same harness entry as the host tests: one QApplication, and each private slot run as a test
// function.
QTEST_MAIN(StepUpSheetTest)
#include "tst_StepUpSheet.moc"
