// The phone pairing panel: which card shows for the store's pairing state and the picker, the
// code card's parts, the copy action, the scanned announcement, errors, and handing the code
// back when the panel leaves.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"
#include "tests/support/screens/ScreenMeasures.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/PairingCardChoice.h"
#include "VeltruneSetup/panels/PairingPanel.h"

#include "hosted/local/VeltruneLinks.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

// Registers PairingCard with Qt's meta-type system, so addColumn and QFETCH can carry it in data
// rows.
Q_DECLARE_METATYPE(veltrune::PairingCard)

namespace {

// Only POSTs to this path count as pairing requests in pairingRequests.
const QString pairingPath = QStringLiteral("/v1/account/phone-pairings");
// The link the store hands to the panel. Tests compare it in full with what the QR code and the
// clipboard hold.
const QString pairingLink =
    QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=K7QF-93XD-PLMA");

// Builds a pairing state. The defaults are no expiry, not scanned and no connected device.
PairingState pairingWith(bool visible, std::optional<QString> link, std::optional<QDateTime> expiresAt = {},
                         bool scanned = false, std::optional<QString> device = {}) {
    PairingState state;
    state.visible = visible;
    state.link = std::move(link);
    state.expiresAt = std::move(expiresAt);
    state.scanned = scanned;
    state.connectedDevice = std::move(device);
    return state;
}

// The components' clock stands at 2025-03-04 05:06:07 UTC.
QDateTime inFiveMinutes() {
    // Five minutes after the components' clock, so a fresh countdown reads 5:00.
    return QDateTime(QDate(2025, 3, 4), QTime(5, 11, 7), Qt::UTC);
}

PairingPanel* showPanel(ScreenHarness& h, bool showsDownload, const PairingState& state = {}) {
    // Signs in and installs the pairing state before the panel is built, so the panel's first card
    // already reflects it.
    h.fixture.signIn();
    h.store().setPairing(state);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The panel sits in a page with 24-point margins, which is the space it is measured against.
    layout->setContentsMargins(24, 24, 24, 24);
    auto* panel = new PairingPanel(h.store(), showsDownload);
    layout->addWidget(panel);
    // The window is taller when showsDownload adds the phone picker.
    h.show(page, QSize(760, showsDownload ? 420 : 380));
    return panel;
}

int pairingRequests(ScreenHarness& h) {
    int count = 0;
    for (const URLRequest& request : h.fixture.transport().requests()) {
        // Only POSTs to the pairing path count. Other methods on the same path are not counted.
        count += request.url.path() == pairingPath && request.method == QStringLiteral("POST") ? 1 : 0;
    }
    return count;
}

// Reply body to a pairing request: the claim code, and an expiry five minutes after the clock.
QByteArray claimJSON() {
    return JSONValue::object({{QStringLiteral("claim"), QStringLiteral("K7QF-93XD-PLMA")},
                              {QStringLiteral("expiresAt"), QStringLiteral("2025-03-04T05:11:07Z")}})
        .data();
}

bool shown(ScreenHarness& h, const char* name) {
    // Returns false both for a missing widget and for a hidden one.
    QWidget* widget = byObjectName<QWidget>(h.window(), QString::fromLatin1(name));
    return widget && isShown(widget);
}

// A pairing error that offers "Try again". anErrorWithoutAFixOffersNone changes only the fix.
ErrorCopy pairingFailure() {
    return ErrorCopy{QStringLiteral("Couldn't make a pairing code."),
                     QStringLiteral("Check your connection."), ErrorCopy::Fix::tryAgain,
                     QStringLiteral("rate_limited"), false};
}

} // namespace

class PairingPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cardChoice_data() {
        QTest::addColumn<bool>("needsApp");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<PairingCard>("card");
        // Nothing visible and nothing connected gives the start card.
        QTest::addRow("nothing wanted") << false << false << false << PairingCard::start;
        QTest::addRow("code wanted") << false << true << false << PairingCard::code;
        QTest::addRow("phone connected") << false << false << true << PairingCard::connected;
        // A connected device outranks a visible code.
        QTest::addRow("connected wins over a code") << false << true << true << PairingCard::connected;
        // Needing the app outranks both a code and a connected phone.
        QTest::addRow("needs the app, code shown") << true << true << false << PairingCard::download;
        QTest::addRow("needs the app, connected") << true << false << true << PairingCard::download;
    }
    void cardChoice() {
        QFETCH(bool, needsApp);
        QFETCH(bool, visible);
        QFETCH(bool, connected);
        QFETCH(PairingCard, card);
        const PairingState state =
            pairingWith(visible, std::nullopt, std::nullopt, false,
                        connected ? std::optional(QStringLiteral("Ada's iPhone")) : std::nullopt);
        // pairingCard takes only the picker flag and the state, so the rows are checked without
        // any widgets.
        QCOMPARE(pairingCard(needsApp, state), card);
    }

    void startCardAsksForACode() {
        ScreenHarness h;
        // The reply is queued so the POST from the button is answered during settle.
        h.fixture.transport().reply(200, claimJSON());
        auto* panel = showPanel(h, false);
        // Without showsDownload there is no phone picker.
        QVERIFY(!shown(h, "phonePicker"));
        QCOMPARE(panel->card(), PairingCard::start);
        QVERIFY(showsText(h.window(), QStringLiteral("Sign in on a phone")));
        auto* show = byObjectName<VTButton>(h.window(), QStringLiteral("showPairingButton"));
        // The tooltip names the keyboard shortcut for showing the code.
        QCOMPARE(show->toolTip(), QStringLiteral("Show Pairing Code (Ctrl+Shift+P)"));
        h.snapshot(QStringLiteral("panels-pairing-start"));
        click(show);
        h.settle();
        // One click sends exactly one POST.
        QCOMPARE(pairingRequests(h), 1);
        QCOMPARE(panel->card(), PairingCard::code);
        QVERIFY(shown(h, "pairingQRCode"));
        // Only the prefix is compared, because the code comes from the claim reply.
        QVERIFY(byObjectName<VTQRCode>(h.window(), QStringLiteral("pairingQRCode"))
                    ->text()
                    .startsWith(QStringLiteral("veltrune://pair?v=2&s=")));
    }

    void preparingShowsThePlaceholder() {
        ScreenHarness h;
        // Visible without a link means the code is still being prepared.
        showPanel(h, false, pairingWith(true, std::nullopt));
        QVERIFY(shown(h, "pairingPlaceholder"));
        // The placeholder is 220 by 220 points and has an accessible name, so the wait is
        // announced rather than silent.
        QCOMPARE(byObjectName<QWidget>(h.window(), QStringLiteral("pairingPlaceholder"))->size(),
                 QSize(220, 220));
        QCOMPARE(byObjectName<QWidget>(h.window(), QStringLiteral("pairingPlaceholder"))->accessibleName(),
                 QStringLiteral("Preparing a pairing code"));
        QVERIFY(!shown(h, "pairingQRCode"));
        // Copy and the countdown stay hidden while there is no link to copy or time.
        QVERIFY(!shown(h, "copyLinkButton"));
        QVERIFY(!shown(h, "pairingCountdown"));
        QVERIFY(shown(h, "hideButton"));
        QVERIFY(shown(h, "webAppLink"));
        QVERIFY(showsText(h.window(), QStringLiteral("Waiting for your phone\u2026")));
        h.snapshot(QStringLiteral("panels-pairing-preparing"));
    }

    void theCodeWithItsExpiry() {
        ScreenHarness h;
        showPanel(h, false, pairingWith(true, pairingLink, inFiveMinutes()));
        auto* code = byObjectName<VTQRCode>(h.window(), QStringLiteral("pairingQRCode"));
        QCOMPARE(code->text(), pairingLink);
        // The code is drawn at 196 points.
        QCOMPARE(code->codeSize(), 196.0);
        QCOMPARE(code->accessibleName(), QStringLiteral("Pairing code. Scan it with your phone's camera."));
        auto* countdown = byObjectName<VTCountdown>(h.window(), QStringLiteral("pairingCountdown"));
        QVERIFY(isShown(countdown));
        // inFiveMinutes makes the countdown read 5:00.
        QCOMPARE(countdown->text()->text(), QStringLiteral("Code expires in 5:00"));
        QVERIFY(shown(h, "copyLinkButton"));
        QVERIFY(showsText(h.window(),
                          QStringLiteral("Open the Camera or Veltrune on your phone and scan this code.")));
        // Only the host of the web app link is shown as text.
        QVERIFY(showsText(h.window(), VeltruneLinks::webApp().host()));
        h.snapshot(QStringLiteral("panels-pairing-code"));
        click(byObjectName<VTButton>(h.window(), QStringLiteral("webAppLink")));
        // The link opens through the UI layer, which records it.
        QCOMPARE(h.ui().openedUrls().value(0), VeltruneLinks::webApp());
    }

    void aLinkWithoutExpiryHasNoCountdown() {
        ScreenHarness h;
        // Without an expiry there is no countdown, but copying is still offered.
        showPanel(h, false, pairingWith(true, pairingLink));
        QVERIFY(shown(h, "pairingQRCode"));
        QVERIFY(shown(h, "copyLinkButton"));
        QVERIFY(!shown(h, "pairingCountdown"));
        // The store replaces the code: the QR code follows.
        const QString next =
            QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=NEXT-CODE");
        // When the store replaces the link, the QR code follows after settle.
        h.store().setPairing(pairingWith(true, next));
        h.settle();
        QCOMPARE(byObjectName<VTQRCode>(h.window(), QStringLiteral("pairingQRCode"))->text(), next);
    }

    void copyingTheLinkIsSensitiveAndCleared() {
        ScreenHarness h;
        showPanel(h, false, pairingWith(true, pairingLink, inFiveMinutes()));
        click(button(h.window(), QStringLiteral("Copy pairing link")));
        // The link is copied as sensitive, and the button switches to its confirming state.
        QCOMPARE(h.ui().clipboard().text(), pairingLink);
        QVERIFY(h.ui().clipboard().sensitive());
        QVERIFY(byObjectName<VTCopyButton>(h.window(), QStringLiteral("copyLinkButton"))->isConfirming());
        // A rotated code: the button copies the new link.
        const QString next =
            QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=NEXT-CODE");
        h.store().setPairing(pairingWith(true, next, inFiveMinutes()));
        h.settle();
        // A minute later the clipboard is empty, so the old link does not linger after the code
        // rotated.
        h.advance(60);
        QCOMPARE(h.ui().clipboard().text(), QString());
        // Copying again puts the new link on the clipboard.
        click(button(h.window(), QStringLiteral("Copy pairing link")));
        QCOMPARE(h.ui().clipboard().text(), next);
    }

    void hideGoesBackToTheStartCard() {
        ScreenHarness h;
        auto* panel = showPanel(h, false, pairingWith(true, pairingLink, inFiveMinutes()));
        click(byObjectName<VTButton>(h.window(), QStringLiteral("hideButton")));
        // Hide clears visible and the link in the store at once, before any settle.
        QVERIFY(!h.store().pairing().visible);
        QVERIFY(!h.store().pairing().link);
        h.settle();
        // After settle, the panel is back on the start card.
        QCOMPARE(panel->card(), PairingCard::start);
    }

    void scannedIsAnnouncedEachTimeItComesIntoView() {
        ScreenHarness h;
        auto* panel = showPanel(h, true, pairingWith(true, pairingLink, inFiveMinutes()));
        // Announcements are compared by text and priority together, here priority 50.
        const Announcement scanned{QStringLiteral("Code scanned. Finish signing in on your phone."), 50};
        QCOMPARE(h.ui().announcements().count(scanned), 0);
        // The store marks the code as scanned.
        h.store().setPairing(pairingWith(true, pairingLink, inFiveMinutes(), true));
        h.settle();
        QVERIFY(shown(h, "scannedLine"));
        QVERIFY(!shown(h, "waitingLine"));
        // The scanned line replaces the waiting line and is announced once.
        QCOMPARE(h.ui().announcements().count(scanned), 1);
        h.snapshot(QStringLiteral("panels-pairing-scanned"));
        // A change elsewhere does not repeat it.
        h.store().setToast(VTToastMessage(QStringLiteral("x"), QStringLiteral("checkmark"), VTRole::info));
        h.settle();
        QCOMPARE(h.ui().announcements().count(scanned), 1);
        // Switching to download hides the code card, and switching back brings it into view again.
        click(byObjectName<QAbstractButton>(h.window(), QStringLiteral("needAppSegment")));
        QCOMPARE(panel->card(), PairingCard::download);
        click(byObjectName<QAbstractButton>(h.window(), QStringLiteral("haveAppSegment")));
        QCOMPARE(panel->card(), PairingCard::code);
        // Coming back into view repeats the announcement, so the count reaches 2.
        QCOMPARE(h.ui().announcements().count(scanned), 2);
    }

    // The phone picker's segments are radio buttons; every action assistive technology offers
    // does what a click does (the panel switches with the check mark), and the unchosen segment
    // can take the focus from it too.
    void pickerActionsDoWhatAClickDoes_data() {
        QTest::addColumn<QString>("action");
        QTest::addRow("press") << QAccessibleActionInterface::pressAction();
        QTest::addRow("toggle") << QAccessibleActionInterface::toggleAction();
    }
    void pickerActionsDoWhatAClickDoes() {
        QFETCH(QString, action);
        ScreenHarness h;
        // showsDownload adds the phone picker.
        auto* panel = showPanel(h, true, pairingWith(true, pairingLink, inFiveMinutes()));
        auto* have = byObjectName<QAbstractButton>(h.window(), QStringLiteral("haveAppSegment"));
        auto* need = byObjectName<QAbstractButton>(h.window(), QStringLiteral("needAppSegment"));
        QAccessibleInterface* haveApp = QAccessible::queryAccessibleInterface(have);
        QAccessibleInterface* needApp = QAccessible::queryAccessibleInterface(need);
        QCOMPARE(needApp->role(), QAccessible::RadioButton);
        QCOMPARE(needApp->text(QAccessible::Name), QStringLiteral("I need the app"));
        QVERIFY(needApp->state().focusable);
        // Both segments report being focusable.
        QVERIFY(haveApp->state().focusable);
        // The action under test must be among those the segment offers.
        QVERIFY(needApp->actionInterface()->actionNames().contains(action));
        needApp->actionInterface()->doAction(action);
        h.settle();
        // The action checks the segment and switches the panel to the download card.
        QVERIFY(needApp->state().checked);
        QVERIFY(panel->needsApp());
        QCOMPARE(panel->card(), PairingCard::download);
        // The segment that lost its check stays focusable.
        QVERIFY(haveApp->state().focusable);
        haveApp->actionInterface()->doAction(action);
        h.settle();
        QVERIFY(!panel->needsApp());
        QCOMPARE(panel->card(), PairingCard::code);
        // The focus action reaches a segment that is no Tab stop.
        needApp->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(QApplication::focusWidget(), need);
    }

    // The picker is one Tab stop, its chosen segment; the arrow keys move and choose.
    void pickerIsOneTabStopAndArrowsChoose() {
        ScreenHarness h;
        auto* panel = showPanel(h, true, pairingWith(true, pairingLink, inFiveMinutes()));
        auto* have = byObjectName<QAbstractButton>(h.window(), QStringLiteral("haveAppSegment"));
        auto* need = byObjectName<QAbstractButton>(h.window(), QStringLiteral("needAppSegment"));
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        QVERIFY(have->focusPolicy() & Qt::TabFocus);
        // Only the checked segment is a Tab stop.
        QVERIFY(!(need->focusPolicy() & Qt::TabFocus));
        have->setFocus(Qt::TabFocusReason);
        QTest::keyClick(have, Qt::Key_Right);
        h.settle();
        QCOMPARE(QApplication::focusWidget(), need);
        QVERIFY(panel->needsApp());
        QVERIFY(need->focusPolicy() & Qt::TabFocus);
        // The Tab stop follows the choice.
        QVERIFY(!(have->focusPolicy() & Qt::TabFocus));
        QTest::keyClick(need, Qt::Key_Left);
        h.settle();
        // The Left arrow moves the focus and the choice back.
        QCOMPARE(QApplication::focusWidget(), have);
        QVERIFY(!panel->needsApp());
    }

    void thePickerTouchesNothingInTheStore() {
        ScreenHarness h;
        auto* panel = showPanel(h, true, pairingWith(true, pairingLink, inFiveMinutes()));
        const PairingState before = h.store().pairing();
        // The request count is kept, so the picker can be shown to send nothing.
        const std::size_t requests = h.fixture.transport().requests().size();
        QVERIFY(shown(h, "phonePicker"));
        QCOMPARE(byObjectName<QWidget>(h.window(), QStringLiteral("phonePicker"))->accessibleName(),
                 QStringLiteral("Phone"));
        click(button(h.window(), QStringLiteral("I need the app")));
        QCOMPARE(panel->card(), PairingCard::download);
        QVERIFY(showsText(h.window(), QStringLiteral("Get Veltrune for your phone")));
        auto* download = byObjectName<VTQRCode>(h.window(), QStringLiteral("downloadQRCode"));
        // The download QR encodes the download link at 160 points, smaller than the 196 of the
        // pairing code.
        QCOMPARE(download->text(), VeltruneLinks::download().toString());
        QCOMPARE(download->codeSize(), 160.0);
        h.snapshot(QStringLiteral("panels-pairing-download"));
        click(button(h.window(), QStringLiteral("Download for iPhone")));
        click(button(h.window(), QStringLiteral("Download for Android")));
        // Both download buttons open their links in click order.
        QCOMPARE(h.ui().openedUrls(),
                 (QList<QUrl>{VeltruneLinks::downloadIPhone(), VeltruneLinks::downloadAndroid()}));
        click(button(h.window(), QStringLiteral("I have the app")));
        QCOMPARE(panel->card(), PairingCard::code);
        // Switching back and forth leaves both the pairing state and the request list unchanged.
        QCOMPARE(h.store().pairing(), before);
        QCOMPARE(h.fixture.transport().requests().size(), requests);
    }

    void aConnectedPhoneStaysUntilAnotherIsPaired() {
        ScreenHarness h;
        // The reply is queued for "Pair another phone".
        h.fixture.transport().reply(200, claimJSON());
        // Not visible but with a named device, the panel shows the connected card.
        auto* panel = showPanel(
            h, true, pairingWith(false, std::nullopt, std::nullopt, false, QStringLiteral("Ada's iPhone")));
        QCOMPARE(panel->card(), PairingCard::connected);
        QVERIFY(showsText(h.window(), QStringLiteral("Ada's iPhone connected")));
        QVERIFY(showsText(h.window(), QStringLiteral("It can now use this Mac.")));
        h.snapshot(QStringLiteral("panels-pairing-connected"));
        // "I need the app" shows the download card over it, and back.
        click(button(h.window(), QStringLiteral("I need the app")));
        QCOMPARE(panel->card(), PairingCard::download);
        click(button(h.window(), QStringLiteral("I have the app")));
        QCOMPARE(panel->card(), PairingCard::connected);
        // "Pair another phone" sends one POST and leaves the connected card for the code card.
        click(button(h.window(), QStringLiteral("Pair another phone")));
        h.settle();
        QCOMPARE(pairingRequests(h), 1);
        QCOMPARE(panel->card(), PairingCard::code);
    }

    // The connected card is one element: its name says both lines, and neither line nor the
    // checkmark is read again inside it; "Pair another phone" stays a button of its own.
    void connectedCardIsOneElement() {
        ScreenHarness h;
        showPanel(h, false, pairingWith(false, std::nullopt, std::nullopt, false, QStringLiteral("Ada's iPhone")));
        auto* card = byObjectName<QWidget>(h.window(), QStringLiteral("connectedCard"));
        // The card's accessible name joins both lines.
        QCOMPARE(card->accessibleName(), QStringLiteral("Ada's iPhone connected. It can now use this Mac."));
        const QStringList inside = accessibleNamesBelow(card);
        QVERIFY2(!inside.contains(QStringLiteral("Ada's iPhone connected")), qPrintable(inside.join(QLatin1Char('|'))));
        QVERIFY2(!inside.contains(QStringLiteral("It can now use this Mac.")), qPrintable(inside.join(QLatin1Char('|'))));
        QVERIFY(inside.contains(QStringLiteral("Pair another phone")));
        // The checkmark is hidden from accessibility, so it is not read inside the card.
        QVERIFY(isHiddenFromAccessibility(byObjectName<QWidget>(card, QStringLiteral("connectedCheckmark"))));
        // A new phone renames it.
        h.store().setPairing(pairingWith(false, std::nullopt, std::nullopt, false, QStringLiteral("Ada's Pixel")));
        h.settle();
        QCOMPARE(card->accessibleName(), QStringLiteral("Ada's Pixel connected. It can now use this Mac."));
    }

    // A long phone name wraps whole in the connected card, the button beside it.
    void longPhoneNamesWrapWhole_data() {
        QTest::addColumn<int>("length");
        QTest::addRow("short") << 12;
        QTest::addRow("60 characters") << 60;
        QTest::addRow("120 characters") << 120;
    }
    void longPhoneNamesWrapWhole() {
        QFETCH(int, length);
        ScreenHarness h;
        showPanel(h, true, pairingWith(false, std::nullopt, std::nullopt, false, longName(length)));
        auto* card = byObjectName<QWidget>(h.window(), QStringLiteral("connectedCard"));
        // No text in the card is cut.
        QCOMPARE(cutTexts(card), QStringList());
        QWidget* again = button(card, QStringLiteral("Pair another phone"));
        // The button's rectangle, mapped into the card, lies wholly inside it.
        QVERIFY(card->rect().contains(QRect(again->mapTo(card, QPoint(0, 0)), again->size())));
        // The 60-character row only checks the geometry and saves no picture.
        if (length != 60) {
            QVERIFY(!h.snapshot(QStringLiteral("panels-pairing-connected-name-%1").arg(length)).isEmpty());
        }
    }

    void errorsShowBelowAnyCard_data() {
        QTest::addColumn<bool>("needsApp");
        QTest::addColumn<bool>("connected");
        QTest::addRow("start card") << false << false;
        QTest::addRow("connected card") << false << true;
        QTest::addRow("download card") << true << false;
    }
    void errorsShowBelowAnyCard() {
        QFETCH(bool, needsApp);
        QFETCH(bool, connected);
        ScreenHarness h;
        auto* panel =
            showPanel(h, true,
                      pairingWith(false, std::nullopt, std::nullopt, false,
                                  connected ? std::optional(QStringLiteral("Ada's Pixel")) : std::nullopt));
        // Setting the picker directly selects the download card for that row.
        panel->setNeedsApp(needsApp);
        h.store().setErrors({{StoreArea::pairing, pairingFailure()}});
        h.settle();
        QVERIFY(showsText(h.window(), QStringLiteral("Couldn't make a pairing code.")));
        auto* slot = byObjectName<VTErrorSlot>(h.window(), QStringLiteral("pairingErrorSlot"));
        // The error card offers "Try again" on every card.
        QVERIFY(slot->card() && slot->card()->fixButton());
        QCOMPARE(slot->card()->fixButton()->title(), QStringLiteral("Try again"));
        if (!needsApp && !connected) {
            h.snapshot(QStringLiteral("panels-pairing-error"));
        }
        // The fix asks for a fresh code.
        h.fixture.transport().reply(200, claimJSON());
        // The fix sends one POST and clears the pairing error.
        click(slot->card()->fixButton());
        h.settle();
        QCOMPARE(pairingRequests(h), 1);
        QVERIFY(!h.store().error(StoreArea::pairing));
    }

    void anErrorWithoutAFixOffersNone() {
        ScreenHarness h;
        showPanel(h, false);
        ErrorCopy copy = pairingFailure();
        // With no fix, the error card shows no button.
        copy.fix = ErrorCopy::Fix::none;
        h.store().setErrors({{StoreArea::pairing, copy}});
        h.settle();
        auto* slot = byObjectName<VTErrorSlot>(h.window(), QStringLiteral("pairingErrorSlot"));
        QVERIFY(slot->card());
        QVERIFY(!slot->card()->fixButton());
    }

    void leavingTheScreenHidesTheCode_data() {
        QTest::addColumn<bool>("destroy");
        QTest::addRow("hidden") << false;
        QTest::addRow("destroyed") << true;
    }
    void leavingTheScreenHidesTheCode() {
        QFETCH(bool, destroy);
        ScreenHarness h;
        auto* panel = showPanel(h, false, pairingWith(true, pairingLink, inFiveMinutes()));
        if (destroy) {
            // Closing the harness destroys the panel. The other row only hides it.
            h.close();
        } else {
            panel->hide();
            h.settle();
        }
        // Either way, the store's code is withdrawn: visible and the link are cleared.
        QVERIFY(!h.store().pairing().visible);
        QVERIFY(!h.store().pairing().link);
    }

    void aPhoneThatConnectedStaysNamedAfterHide() {
        ScreenHarness h;
        auto* panel = showPanel(
            h, false, pairingWith(false, std::nullopt, std::nullopt, false, QStringLiteral("Ada's Pixel")));
        panel->hide();
        h.settle();
        // Hiding keeps the connected phone's name.
        QCOMPARE(h.store().pairing().connectedDevice, std::optional(QStringLiteral("Ada's Pixel")));
    }

    void showingItStartsNoPairing() {
        ScreenHarness h;
        showPanel(h, true);
        // Showing the panel sends no request and leaves the code hidden.
        QCOMPARE(pairingRequests(h), 0);
        QVERIFY(!h.store().pairing().visible);
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test.
QTEST_MAIN(PairingPanelTest)
#include "tst_PairingPanel.moc"
