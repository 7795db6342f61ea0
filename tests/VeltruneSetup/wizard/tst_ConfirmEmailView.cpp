// The e-mail confirmation screen: the status card, the resend countdown, the pasted link, the
// re-check on activation and "Open Mail".
#include "tests/support/screens/ScreenHarness.h"
#include "tests/support/Latch.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/wizard/ConfirmEmailPresenter.h"
#include "VeltruneSetup/wizard/ConfirmEmailView.h"
#include "VeltruneSetup/wizard/MailAppLauncher.h"
#include "VeltruneSetup/wizard/WizardDisclosureButton.h"

#include <QLineEdit>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A mail launcher that names a fixed handler (or none) and records what it opens.
class FakeMailAppLauncher final : public MailAppLauncher {
public:
    // The handler that mailHandler reports; std::nullopt means the desktop has no mail
    // application.
    std::optional<QString> handler;
    QStringList opened;
    // Counts mailHandler calls; showing one confirm-email screen is expected to ask exactly once.
    int queries = 0;

    QCoro::Task<std::optional<QString>> mailHandler() override {
        ++queries;
        co_return std::optional<QString>(handler);
    }
    // Records each handler asked to open and always reports success, so tests can check what was
    // opened without launching anything.
    bool open(const QString& which) override {
        opened.append(which);
        return true;
    }
};

// Installs a fake mail launcher for the test's lifetime.
struct MailScope {
    // Tests declare this before the ScreenHarness, so by C++ destruction order the harness and its
    // screens go first and the launcher is uninstalled after them.
    FakeMailAppLauncher fake;
    explicit MailScope(std::optional<QString> handler = std::nullopt) {
        fake.handler = std::move(handler);
        MailAppLauncher::install(&fake);
    }
    ~MailScope() { MailAppLauncher::install(nullptr); }
};

const QString address = QStringLiteral("ada@example.com");
// The token is 40 'a' characters, so finding "aaaaaaaa" in a request body shows the token from the
// pasted link was sent.
const QString validLink =
    QStringLiteral("https://veltrune.com/verify-email?token=") + QString(40, QLatin1Char('a'));

// Sets the step, the e-mail and the confirm-email stage with the same address, then builds the
// view for that address on its own, outside AccountStep.
ConfirmEmailView* showScreen(ScreenHarness& h) {
    h.store().setStep(SetupStep::account);
    h.store().setEmail(address);
    h.store().setAccountStage(AccountStage::confirmEmail(address));
    auto* view = new ConfirmEmailView(h.store(), address);
    h.show(view);
    return view;
}

// The UI scheduler's clock, which h.advance moves; the store's fixture clock is separate and is
// synced by hand where a test needs both to agree.
QDateTime uiNow(ScreenHarness& h) {
    return h.ui().scheduler().now();
}

QAbstractButton* confirmButton(QWidget* root) {
    return byObjectName<QAbstractButton>(root, QStringLiteral("confirmLinkButton"));
}

} // namespace

class ConfirmEmailViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Remaining time rounds up to whole seconds: 59.2 s reads "Resend in 60 s" and 0.4 s reads
    // "Resend in 1 s"; zero or negative time reads "Resend"; a resend in progress disables the
    // button whatever the label says.
    void resendLabels_data() {
        QTest::addColumn<bool>("cooldown");
        QTest::addColumn<double>("secondsLeft");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("no cooldown") << false << 0.0 << false << QStringLiteral("Resend") << true;
        QTest::addRow("no cooldown, resending") << false << 0.0 << true << QStringLiteral("Resend") << false;
        QTest::addRow("60 s") << true << 60.0 << false << QStringLiteral("Resend in 60 s") << false;
        QTest::addRow("59.2 s rounds up")
            << true << 59.2 << false << QStringLiteral("Resend in 60 s") << false;
        QTest::addRow("0.4 s rounds up") << true << 0.4 << false << QStringLiteral("Resend in 1 s") << false;
        QTest::addRow("just over") << true << 0.0 << false << QStringLiteral("Resend") << true;
        QTest::addRow("long over, resending") << true << -3600.0 << true << QStringLiteral("Resend") << false;
    }
    void resendLabels() {
        QFETCH(bool, cooldown);
        QFETCH(double, secondsLeft);
        QFETCH(bool, busy);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        // A fixed instant, so each row depends only on its own offset and not on the wall clock.
        const QDateTime now = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
        std::optional<QDateTime> available;
        if (cooldown) {
            // Seconds become milliseconds for addMSecs: 59.2 gives 59200 ms after now.
            available = now.addMSecs(qint64(secondsLeft * 1000));
        }
        QCOMPARE(resendButtonState(available, now, busy), (ResendButtonState{title, enabled}));
    }

    void countdownTicksEverySecond() {
        MailScope mail;
        ScreenHarness h;
        h.store().setResendAvailableAt(uiNow(h).addSecs(60));
        ConfirmEmailView* view = showScreen(h);
        QCOMPARE(view->resendButton()->title(), QStringLiteral("Resend in 60 s"));
        QVERIFY(!view->resendButton()->isEnabled());
        // One second takes 60 to 59, another 58 take it to 1, and the last second ends the
        // cooldown: the label becomes "Resend" and the button enables.
        h.advance(1);
        QCOMPARE(view->resendButton()->title(), QStringLiteral("Resend in 59 s"));
        h.advance(58);
        QCOMPARE(view->resendButton()->title(), QStringLiteral("Resend in 1 s"));
        h.advance(1);
        QCOMPARE(view->resendButton()->title(), QStringLiteral("Resend"));
        QVERIFY(view->resendButton()->isEnabled());
        // The store reads its own clock; in the app both are the system's.
        h.fixture.clock.set(uiNow(h));

        // Resending disables it while it runs, then the store's new cooldown starts the count again.
        h.fixture.transport().hang();
        click(view->resendButton());
        h.settle();
        QVERIFY(h.store().isBusy(StoreActivity::resendEmail));
        QVERIFY(!view->resendButton()->isEnabled());
        // Clearing the activities and setting a cooldown 60 s from UI time plays the store
        // finishing the resend, and the label must start counting from 60 again.
        h.store().setActivities({});
        h.store().setResendAvailableAt(uiNow(h).addSecs(60));
        h.settle();
        QCOMPARE(view->resendButton()->title(), QStringLiteral("Resend in 60 s"));
    }

    void texts() {
        MailScope mail;
        ScreenHarness h;
        ConfirmEmailView* view = showScreen(h);
        QVERIFY(showsText(h.window(), QStringLiteral("Check your email")));
        QVERIFY(showsText(
            h.window(),
            QStringLiteral("We sent a link to ada@example.com. Open it on any device to confirm.")));
        QVERIFY(showsText(h.window(), QStringLiteral("Waiting for you to confirm…")));
        QVERIFY(showsText(h.window(), QStringLiteral("The next step starts as soon as you confirm.")));
        auto* card = byObjectName<VTCard>(h.window(), QStringLiteral("statusCard"));
        // The card's accessible name joins its title and its status line with a comma, so a screen
        // reader hears both.
        QCOMPARE(card->accessibleName(),
                 QStringLiteral("Waiting for you to confirm…, This page moves on by itself."));
        // "Having trouble?" starts closed.
        QVERIFY(!isShown(view->linkField()));
        // Confirmation swaps the card's title and replaces the accessible name with the title
        // alone.
        h.store().setEmailConfirmed(true);
        h.settle();
        QVERIFY(showsText(h.window(), QStringLiteral("Email confirmed")));
        QVERIFY(!showsText(h.window(), QStringLiteral("Waiting for you to confirm…")));
        QCOMPARE(card->accessibleName(), QStringLiteral("Email confirmed"));
    }

    // Spaces and tabs alone keep Confirm disabled, but a lone line break counts as content and
    // enables it; a verification in progress always disables it.
    void confirmEnablement_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("empty") << QString() << false << false;
        QTest::addRow("spaces and tabs") << QStringLiteral("  \t ") << false << false;
        QTest::addRow("a line break counts") << QStringLiteral("\n") << false << true;
        QTest::addRow("a link") << validLink << false << true;
        QTest::addRow("a link, verifying") << validLink << true << false;
    }
    void confirmEnablement() {
        QFETCH(QString, link);
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        QCOMPARE(confirmLinkEnabled(link, busy), enabled);
    }

    void pastedLinks() {
        MailScope mail;
        ScreenHarness h;
        h.fixture.signIn();
        ConfirmEmailView* view = showScreen(h);
        click(view->troubleButton());
        QVERIFY(isShown(view->linkField()));
        QVERIFY(!confirmButton(h.window())->isEnabled());
        // Three typed spaces leave the button disabled, matching the "spaces and tabs" rule.
        typeText(view->linkField()->input(), QStringLiteral("   "));
        QVERIFY(!confirmButton(h.window())->isEnabled());

        // Not a link: the store's error, and the text stays for correction.
        view->linkField()->setText(QString());
        typeText(view->linkField()->input(), QStringLiteral("hello"));
        QVERIFY(confirmButton(h.window())->isEnabled());
        click(confirmButton(h.window()));
        h.settle();
        // "hello" gets the store's own rejection text, and the field keeps it so the person can
        // correct it.
        QVERIFY(showsText(h.window(), QStringLiteral("That isn't a Veltrune confirmation link.")));
        QCOMPARE(view->linkField()->text(), QStringLiteral("hello"));

        // A link that works: the field empties.
        view->linkField()->setText(validLink);
        // Queued before Return, so the verification request that Return starts gets a 200.
        h.fixture.transport().reply(200, "{}");
        pressKey(view->linkField()->input(), Qt::Key_Return);
        h.settle();
        QVERIFY(!h.store().error(StoreArea::account));
        QCOMPARE(view->linkField()->text(), QString());
        // The last request is the verification, and its body carries the pasted token.
        QVERIFY(h.fixture.transport().requests().back().body->contains("aaaaaaaa"));
    }

    // Return bypasses the button's enablement and still asks the store, which rejects the blank
    // link with its error and sends no request.
    void returnInABlankLinkFieldStillAsksTheStore() {
        MailScope mail;
        ScreenHarness h;
        ConfirmEmailView* view = showScreen(h);
        click(view->troubleButton());
        pressKey(view->linkField()->input(), Qt::Key_Return);
        h.settle();
        QVERIFY(showsText(h.window(), QStringLiteral("That isn't a Veltrune confirmation link.")));
        QVERIFY(h.fixture.transport().requests().empty());
    }

    // Each activation of the window re-checks the confirmation with the stored e-mail and
    // password, but not while a check is already waiting for its answer.
    void everyActivationChecksTheConfirmation() {
        MailScope mail;
        ScreenHarness h;
        h.store().setPassword(QStringLiteral("correct horse battery"));
        showScreen(h);
        QVERIFY(h.fixture.transport().requests().empty());
        Latch answered;
        // The first check's 403 reply is held until the latch opens, so the second activation
        // below happens while that check is still running.
        h.fixture.transport().replyWhen(answered, 403, "{\"code\":\"email_verification_required\"}");
        h.fixture.transport().hang();
        h.activate();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        // While that check runs, another activation waits for its answer instead of asking again.
        h.activate();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        answered.open();
        h.settle();
        // Once the held answer settles, a new activation sends a second check, whose body carries
        // the address.
        h.activate();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(2));
        QVERIFY(h.fixture.transport().requests()[1].body->contains("ada@example.com"));
        // Gone, the screen checks nothing.
        h.close();
        h.activate();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(2));
    }

    // "Change email" from a sign-in flow switches the mode to create as well as returning the
    // stage to the form.
    void changeEmailReturnsToTheCreateForm() {
        MailScope mail;
        ScreenHarness h;
        h.store().setAccountMode(AccountMode::signIn);
        showScreen(h);
        click(button(h.window(), QStringLiteral("Change email")));
        h.settle();
        QVERIFY(h.store().accountStage().is<AccountStage::Form>());
        QCOMPARE(h.store().accountMode(), AccountMode::create);
    }

    void openMailFollowsTheDesktopsHandler_data() {
        QTest::addColumn<std::optional<QString>>("handler");
        QTest::addRow("a mail application") << std::optional<QString>(QStringLiteral("thunderbird.desktop"));
        QTest::addRow("none") << std::optional<QString>();
    }
    void openMailFollowsTheDesktopsHandler() {
        QFETCH(std::optional<QString>, handler);
        MailScope mail(handler);
        ScreenHarness h;
        ConfirmEmailView* view = showScreen(h);
        // The screen asks the launcher once when shown, and shows "Open Mail" only when a handler
        // came back.
        QCOMPARE(mail.fake.queries, 1);
        QCOMPARE(isShown(view->openMailButton()), handler.has_value());
        if (handler) {
            QCOMPARE(view->openMailButton()->accessibleName(), QStringLiteral("Open Mail"));
            click(view->openMailButton());
            // The click opens exactly the reported handler, once.
            QCOMPARE(mail.fake.opened, QStringList{*handler});
            // Nothing is composed, and nothing else happens.
            QVERIFY(h.fixture.transport().requests().empty());
        }
    }

    void snapshots() {
        MailScope mail(QStringLiteral("thunderbird.desktop"));
        ScreenHarness h;
        // A 42 s cooldown makes the first snapshot show a countdown label rather than plain
        // "Resend".
        h.store().setResendAvailableAt(uiNow(h).addSecs(42));
        ConfirmEmailView* view = showScreen(h);
        h.snapshot(QStringLiteral("wizard-confirm-email"));
        click(view->troubleButton());
        typeText(view->linkField()->input(), QStringLiteral("hello"));
        click(confirmButton(h.window()));
        h.settle();
        h.snapshot(QStringLiteral("wizard-confirm-email-trouble"));
        h.store().setEmailConfirmed(true);
        h.settle();
        h.snapshot(QStringLiteral("wizard-confirm-email-confirmed"));
    }
};

QTEST_MAIN(ConfirmEmailViewTest)
#include "tst_ConfirmEmailView.moc"
