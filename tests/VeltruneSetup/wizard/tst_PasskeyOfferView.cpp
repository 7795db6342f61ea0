// The passkey offer: "Create passkey" (the default action) with its busy state and failure,
// and "Not now".
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/wizard/PasskeyOfferView.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// JSON error body with status 400; aFailureLeavesTheOfferWithTheError queues it as the transport's
// reply, so the create request fails and the offer has to show the error.
const QByteArray refused = "{\"status\":400,\"code\":\"passkey_registration_failed\",\"detail\":\"No.\"}";

// Makes passkeys available and signs in, then sets the account step and passkeyOffer stage before
// building the view, because the view is built from the store. It waits for the window to become
// active so that pressKey reaches the view. A timeout only warns, so tests that never press a key
// still run.
PasskeyOfferView* showOffer(ScreenHarness& h) {
    h.fixture.passkeys->available = true;
    h.fixture.signIn();
    h.store().setStep(SetupStep::account);
    h.store().setAccountStage(AccountStage::passkeyOffer());
    auto* view = new PasskeyOfferView(h.store());
    h.show(view);
    h.window()->activateWindow();
    if (!QTest::qWaitForWindowActive(h.window())) {
        qWarning("the window did not become active");
    }
    return view;
}

// Looked up by object name on every call, so the tests fetch the button again after each settle
// instead of keeping a pointer.
WizardPrimaryButton* createButton(QWidget* root) {
    return byObjectName<WizardPrimaryButton>(root, QStringLiteral("createPasskeyButton"));
}

} // namespace

class PasskeyOfferViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The offer has no back button, and "Create passkey" starts out enabled.
    void texts() {
        ScreenHarness h;
        showOffer(h);
        QVERIFY(showsText(h.window(), QStringLiteral("Sign in faster")));
        QVERIFY(showsText(h.window(),
                          QStringLiteral("Use a passkey to sign in with Touch ID or your Mac password.")));
        QVERIFY(showsText(h.window(),
                          QStringLiteral("A passkey stays in your iCloud Keychain, works on your other "
                                         "Apple devices, and can't be phished.")));
        QVERIFY(!byObjectName<QWidget>(h.window(), QStringLiteral("backButton")));
        QVERIFY(createButton(h.window())->isEnabled());
    }

    // Return runs the default action. While the request is pending, both a second Return and a
    // direct click on the busy button must leave the request count at 1.
    void returnCreatesAndABusyButtonIgnoresMore() {
        ScreenHarness h;
        showOffer(h);
        // hang() leaves the next request unanswered, so the busy state lasts for the rest of the
        // test.
        h.fixture.transport().hang();
        pressKey(h.window(), Qt::Key_Return);
        h.settle();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        QVERIFY(h.store().isBusy(StoreActivity::passkeyAdd));
        WizardPrimaryButton* create = createButton(h.window());
        QVERIFY(create->isBusy());
        QVERIFY(isShown(create->spinner()));
        QVERIFY(!create->isEnabled());
        // Both the keyboard and the mouse are tried against the busy, disabled button.
        pressKey(h.window(), Qt::Key_Return);
        create->click();
        h.settle();
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        // "Not now" stays available meanwhile.
        QVERIFY(button(h.window(), QStringLiteral("Not now"))->isEnabled());
    }

    // A refused registration keeps the store on the PasskeyOffer stage and shows the error slot.
    // The button is enabled again and no longer busy, so the user can retry.
    void aFailureLeavesTheOfferWithTheError() {
        ScreenHarness h;
        showOffer(h);
        h.fixture.transport().reply(400, refused);
        click(createButton(h.window()));
        h.settle();
        QVERIFY(h.store().accountStage().is<AccountStage::PasskeyOffer>());
        QVERIFY(isShown(byObjectName<VTErrorSlot>(h.window(), QStringLiteral("errorSlot"))));
        QVERIFY(createButton(h.window())->isEnabled());
        QVERIFY(!createButton(h.window())->isBusy());
    }

    // "Not now" sets the passkeyOffered flag in defaults, marks the account step completed and
    // advances to thisMac, with no alert open.
    void notNowMovesOn() {
        ScreenHarness h;
        showOffer(h);
        click(button(h.window(), QStringLiteral("Not now")));
        h.settle();
        QVERIFY(h.fixture.defaults->flag(QStringLiteral("veltrune.setup.passkeyOffered")));
        QVERIFY(h.store().completed().contains(SetupStep::account));
        QCOMPARE(h.store().step(), SetupStep::thisMac);
        QVERIFY(h.alerts().open().isEmpty());
    }

    // The busy picture comes from setting the passkeyAdd activity directly on the store, so no
    // request or transport state is involved.
    void snapshots() {
        ScreenHarness h;
        showOffer(h);
        h.snapshot(QStringLiteral("wizard-passkey-offer"));
        h.store().setActivities({StoreActivity::passkeyAdd});
        h.settle();
        h.snapshot(QStringLiteral("wizard-passkey-offer-busy"));
    }
};

QTEST_MAIN(PasskeyOfferViewTest)
#include "tst_PasskeyOfferView.moc"
