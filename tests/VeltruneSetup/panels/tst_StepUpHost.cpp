// The step-up host: registration while its widget is on screen, the last registered host
// presenting, the dialog following the store's prompt, and which dismissals cancel.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/SheetDialog.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"
#include "VeltruneSetup/panels/VTStepUpSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The open step-up dialogs of the whole application.
QList<QDialog*> openStepUpDialogs() {
    // Every live widget is scanned, and a widget counts only if it is a QDialog named
    // "stepUpDialog" that is visible. A replaced dialog that was only hidden, not deleted,
    // therefore drops out of the count, and checks of exactly one open dialog hold either way.
    QList<QDialog*> open;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->objectName() == QStringLiteral("stepUpDialog") && dialog->isVisible()) {
            open.append(dialog);
        }
    }
    return open;
}

// The main window's host, shown.
VTStepUpHost* windowHost(ScreenHarness& h) {
    // The page has no parent until h.show takes it. The host is a child of the page, so deleting
    // or hiding the page takes the host with it. Later tests reach this page as
    // h.window()->findChild<QWidget*>().
    auto* page = new QWidget;
    auto* host = new VTStepUpHost(h.store(), page);
    h.show(page, QSize(800, 600));
    return host;
}

// A sheet over the window with a host of its own (as the keep-awake sheet has).
struct Sheet {
    SheetDialog* dialog;
    VTStepUpHost* host;
};

Sheet openSheet(ScreenHarness& h) {
    // The sheet is parented to the harness window. Its host is a child of the dialog, so deleting
    // the dialog destroys the host too. QDialog::open shows it window-modal.
    auto* dialog = new SheetDialog(h.window());
    dialog->resize(440, 300);
    auto* host = new VTStepUpHost(h.store(), dialog);
    dialog->open();
    // Events run here so that the sheet's host is shown, and registered, before the caller checks
    // the store.
    h.settle();
    return {dialog, host};
}

} // namespace

class StepUpHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Walks one host through its whole lifecycle. It is not registered while unshown, is listed on
    // show, removed on hide, listed again on re-show, and gone once its page is deleted.
    void registersWhileShown() {
        ScreenHarness h;
        auto* page = new QWidget;
        auto* host = new VTStepUpHost(h.store(), page);
        QVERIFY(!host->isRegistered());
        QVERIFY(h.store().stepUpHosts().isEmpty());
        h.show(page);
        QCOMPARE(h.store().stepUpHosts(), QList<QUuid>{host->id()});
        page->hide();
        h.settle();
        QVERIFY(h.store().stepUpHosts().isEmpty());
        page->show();
        h.settle();
        QCOMPARE(h.store().stepUpHosts(), QList<QUuid>{host->id()});
        // The id is copied first because deleting the page also deletes its child host, so
        // host->id() cannot be read afterwards.
        const QUuid id = host->id();
        delete page;
        h.settle();
        QVERIFY(!h.store().stepUpHosts().contains(id));
    }

    // A prompt set directly in the store, with no network involved, must produce a visible
    // window-modal dialog. The dialog's parent must be the page that holds the host.
    void aPromptOpensTheSheetOnTheWindow() {
        ScreenHarness h;
        auto* host = windowHost(h);
        QVERIFY(!host->dialog());
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        QVERIFY(host->dialog());
        QVERIFY(host->dialog()->isVisible());
        QCOMPARE(host->dialog()->windowModality(), Qt::WindowModal);
        QCOMPARE(host->dialog()->parentWidget(), h.window()->findChild<QWidget*>());
        QVERIFY(showsText(host->dialog(), QStringLiteral("Confirm it's you")));
        QVERIFY(showsText(host->dialog(), QStringLiteral("To remove a computer")));
        QCOMPARE(openStepUpDialogs().size(), 1);
    }

    // The three ways a user can dismiss the dialog. Each one must end the action in the same way.
    void cancelEndsTheActionSilently_data() {
        QTest::addColumn<QString>("how");
        QTest::addRow("Cancel button") << QStringLiteral("cancel");
        QTest::addRow("Escape") << QStringLiteral("escape");
        QTest::addRow("window closed") << QStringLiteral("close");
    }
    // QPointer is used because the dialog may be deleted when dismissed. Later checks then see
    // null instead of a dangling pointer.
    void cancelEndsTheActionSilently() {
        QFETCH(QString, how);
        ScreenHarness h;
        h.fixture.signIn();
        auto* host = windowHost(h);
        const auto outcome = startConfirmation(h, challengeJSON(QStringLiteral("ch-1")));
        QVERIFY(h.store().stepUp());
        QPointer<QDialog> dialog = host->dialog();
        QVERIFY(dialog);
        if (how == QStringLiteral("cancel")) {
            click(button(dialog, QStringLiteral("Cancel")));
        } else if (how == QStringLiteral("escape")) {
            // Escape goes to the password field's line edit, the focused control, rather than to
            // the dialog itself.
            pressKey(byObjectName<VTField>(dialog, QStringLiteral("passwordField"))->input(), Qt::Key_Escape);
        } else {
            dialog->close();
        }
        h.settle();
        QVERIFY(!h.store().stepUp());
        QVERIFY(outcome->done);
        // Whichever row ran, the waiting caller receives a Cancelled error and no receipt, and the
        // store has no pending step-up left.
        QVERIFY(outcome->error && outcome->error->is<HostedError::Cancelled>());
        QVERIFY(!host->dialog());
        QVERIFY(openStepUpDialogs().isEmpty());
    }

    // Escape in "Confirm it's you" over a window or a sheet whose button asked for it: the
    // focus is back on that button (busy a moment, then enabled again as the action ends), in the
    // window under the confirmation, never on nothing.
    void escapeGivesTheFocusBackToTheOpener_data() {
        // "busy" stands for an opener that is disabled while the confirmation is up. A disabled
        // widget cannot hold focus, so the focus has to come back once it is enabled again.
        QTest::addColumn<bool>("overSheet");
        QTest::addColumn<bool>("busy");
        QTest::addRow("over the window") << false << false;
        QTest::addRow("over a sheet") << true << false;
        QTest::addRow("over a sheet, the opener busy") << true << true;
    }
    void escapeGivesTheFocusBackToTheOpener() {
        QFETCH(bool, overSheet);
        QFETCH(bool, busy);
        ScreenHarness h;
        h.fixture.signIn();
        // The returned host is not needed. Creating it gives the window the page that findChild
        // finds below, and a registered host to present the dialog.
        windowHost(h);
        QWidget* surface = h.window();
        if (overSheet) {
            surface = openSheet(h).dialog;
            QVERIFY(QTest::qWaitForWindowActive(surface));
        } else {
            h.window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(h.window()));
        }
        // The opener and another control, on the page of the window or in the sheet.
        auto* layout = new QVBoxLayout(overSheet ? surface : h.window()->findChild<QWidget*>());
        auto* other = new VTButton(QStringLiteral("Other"));
        auto* opener = new VTButton(QStringLiteral("Create setup command"));
        layout->addWidget(other);
        layout->addWidget(opener);
        opener->show();
        other->show();
        // Focus is set explicitly and checked before the prompt opens. That gives the focus a
        // known opener to return to.
        opener->setFocus(Qt::TabFocusReason);
        h.settle();
        QCOMPARE(QApplication::focusWidget(), opener);
        if (busy) opener->setEnabled(false);
        const auto outcome = startConfirmation(h, challengeJSON(QStringLiteral("ch-1")));
        QDialog* dialog = openStepUpDialogs().value(0);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The key goes to whatever has focus inside the dialog. If nothing has focus, it goes to
        // the dialog itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        h.settle();
        QVERIFY(!h.store().stepUp());
        // The desktop gives the window under the closed confirmation the front again.
        surface->activateWindow();
        // Waiting for activation ensures that QApplication::focusWidget reflects the reactivated
        // window before focus is checked.
        QVERIFY(QTest::qWaitForWindowActive(surface));
        h.settle();
        // Re-enabling comes after reactivation. This covers the case where the focus can only land
        // once the busy opener accepts it again.
        if (busy) opener->setEnabled(true);
        h.settle();
        QWidget* focus = QApplication::focusWidget();
        // On failure, the message names the focused widget by object name plus accessible name, or
        // says "nothing".
        QVERIFY2(focus == opener, focus ? qPrintable(focus->objectName() + focus->accessibleName()) : "nothing");
    }

    void escapeCancelsAlsoWhileChecking() {
        ScreenHarness h;
        auto* host = windowHost(h);
        StepUpPrompt prompt = promptFor({QStringLiteral("password")});
        // While working is true, the dialog shows "Checking…". Escape must still cancel the
        // pending step-up then.
        prompt.working = true;
        h.store().setStepUp(prompt);
        h.settle();
        QVERIFY(showsText(host->dialog(), QStringLiteral("Checking\u2026")));
        pressKey(host->dialog(), Qt::Key_Escape);
        h.settle();
        QVERIFY(!h.store().stepUp());
    }

    void successClosesWithoutCancelling() {
        ScreenHarness h;
        h.fixture.signIn();
        auto* host = windowHost(h);
        const auto outcome = startConfirmation(h, challengeJSON(QStringLiteral("ch-1")));
        QVERIFY(host->dialog());
        // The reply is queued before the password is confirmed, so the completion request gets a
        // 200 with a receipt. The dialog must then close without reporting any error.
        h.fixture.transport().reply(200, receiptJSON(QStringLiteral("receipt-1")));
        auto* password = byObjectName<VTField>(host->dialog(), QStringLiteral("passwordField"));
        typeText(password->input(), QStringLiteral("correct horse"));
        click(byObjectName<VTButton>(host->dialog(), QStringLiteral("passwordConfirmButton")));
        h.settle();
        QVERIFY(outcome->done);
        QCOMPARE(outcome->receipt, std::optional(QStringLiteral("receipt-1")));
        QVERIFY(!outcome->error);
        QVERIFY(!host->dialog());
        QVERIFY(openStepUpDialogs().isEmpty());
    }

    // stepUpHosts lists hosts in registration order: the window's page first, then the sheet. Only
    // the last one presents, and its dialog is parented to the SheetDialog.
    void theLastRegisteredHostPresents() {
        ScreenHarness h;
        auto* window = windowHost(h);
        const Sheet sheet = openSheet(h);
        QCOMPARE(h.store().stepUpHosts(), (QList<QUuid>{window->id(), sheet.host->id()}));
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        QVERIFY(!window->dialog());
        QVERIFY(sheet.host->dialog());
        QCOMPARE(sheet.host->dialog()->parentWidget(), sheet.dialog);
        QCOMPARE(openStepUpDialogs().size(), 1);
    }

    void aHostThatGoesHandsThePromptOn() {
        ScreenHarness h;
        h.fixture.signIn();
        auto* window = windowHost(h);
        const Sheet sheet = openSheet(h);
        const auto outcome = startConfirmation(h, challengeJSON(QStringLiteral("ch-1")));
        QVERIFY(sheet.host->dialog());
        // Something typed on the sheet's confirmation does not travel with it.
        typeText(byObjectName<VTField>(sheet.host->dialog(), QStringLiteral("passwordField"))->input(),
                 QStringLiteral("half typed"));
        // Rejecting the sheet hides it, so its host leaves the list. The pending prompt must move
        // to the window's host without completing the action.
        sheet.dialog->reject();
        h.settle();
        QVERIFY(!outcome->done);
        QVERIFY(h.store().stepUp());
        QCOMPARE(h.store().stepUpHosts(), QList<QUuid>{window->id()});
        QVERIFY(window->dialog());
        QCOMPARE(openStepUpDialogs().size(), 1);
        // The window host builds a new dialog, so the text half typed on the sheet's dialog is not
        // carried over.
        QCOMPARE(byObjectName<VTField>(window->dialog(), QStringLiteral("passwordField"))->text(), QString());
        // The outcome completes only once the store's prompt is cancelled explicitly.
        h.store().cancelStepUp();
        h.settle();
        QVERIFY(outcome->done);
    }

    void anotherHostTakingOverCancelsNothing() {
        ScreenHarness h;
        auto* window = windowHost(h);
        const StepUpPrompt prompt = promptFor({QStringLiteral("password")});
        h.store().setStepUp(prompt);
        h.settle();
        QPointer<QDialog> first = window->dialog();
        QVERIFY(first);
        const Sheet sheet = openSheet(h);
        // The first dialog may be deleted (null QPointer) or merely hidden. Either way it is no
        // longer on screen.
        QVERIFY(!first || !first->isVisible());
        QVERIFY(!window->dialog());
        QVERIFY(sheet.host->dialog());
        // Moving the prompt to a newer host leaves the store's pending prompt exactly as it was
        // set.
        QCOMPARE(h.store().stepUp(), std::optional(prompt));
        QCOMPARE(openStepUpDialogs().size(), 1);
    }

    void aHostShownAgainPresents() {
        ScreenHarness h;
        auto* window = windowHost(h);
        const Sheet sheet = openSheet(h);
        // The window's content goes away and comes back: it is the most recent host again.
        QWidget* page = h.window()->findChild<QWidget*>();
        // Hiding and showing the page unregisters the window host and registers it again. That
        // puts it after the sheet's host in the list, so it presents.
        page->hide();
        h.settle();
        page->show();
        h.settle();
        QCOMPARE(h.store().stepUpHosts(), (QList<QUuid>{sheet.host->id(), window->id()}));
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        QVERIFY(window->dialog());
        QVERIFY(!sheet.host->dialog());
    }

    void theSameRequestUpdatesInPlace() {
        ScreenHarness h;
        auto* host = windowHost(h);
        StepUpPrompt prompt = promptFor({QStringLiteral("password")});
        h.store().setStepUp(prompt);
        h.settle();
        QPointer<QDialog> dialog = host->dialog();
        auto* field = byObjectName<VTField>(dialog, QStringLiteral("passwordField"));
        typeText(field->input(), QStringLiteral("still typing"));
        // Only the error differs from the prompt already shown. The dialog must be the same
        // object, show the error and keep the typed text.
        prompt.error = QStringLiteral("That password didn't work.");
        h.store().setStepUp(prompt);
        h.settle();
        QCOMPARE(host->dialog(), dialog.data());
        QVERIFY(showsText(dialog, QStringLiteral("That password didn't work.")));
        QCOMPARE(field->text(), QStringLiteral("still typing"));
    }

    void aNewRequestGetsAFreshSheet() {
        ScreenHarness h;
        auto* host = windowHost(h);
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        QPointer<QDialog> first = host->dialog();
        typeText(byObjectName<VTField>(first, QStringLiteral("passwordField"))->input(),
                 QStringLiteral("abc"));
        StepUpPrompt next = promptFor({QStringLiteral("password")});
        // A prompt with a different purpose counts as a new request. It gets a new dialog with an
        // empty password field, and the old dialog is gone or hidden.
        next.purpose = QStringLiteral("To sign out a device");
        h.store().setStepUp(next);
        h.settle();
        QVERIFY(host->dialog());
        QVERIFY(host->dialog() != first.data());
        QVERIFY(!first || !first->isVisible());
        QVERIFY(showsText(host->dialog(), QStringLiteral("To sign out a device")));
        QCOMPARE(byObjectName<VTField>(host->dialog(), QStringLiteral("passwordField"))->text(), QString());
        // Replacing the old dialog cancelled nothing.
        QCOMPARE(h.store().stepUp(), std::optional(next));
        QCOMPARE(openStepUpDialogs().size(), 1);
    }

    void noHostShowsNothingAndTheRequestWaits() {
        ScreenHarness h;
        auto* page = new QWidget;
        // The page is never shown, so the host stays unregistered. The prompt must wait in the
        // store without any dialog.
        auto* host = new VTStepUpHost(h.store(), page);
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        QVERIFY(!host->dialog());
        QVERIFY(openStepUpDialogs().isEmpty());
        h.show(page);
        // Checked straight after h.show with no extra settle. The pending prompt must already be
        // presented by the newly shown host.
        QVERIFY(host->dialog());
    }

    void destroyingTheHostLeavesTheRequestPending() {
        ScreenHarness h;
        auto* window = windowHost(h);
        const Sheet sheet = openSheet(h);
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        QVERIFY(sheet.host->dialog());
        // Deleting the SheetDialog destroys its child host while it presents. The prompt stays
        // pending and falls back to the window host.
        delete sheet.dialog;
        h.settle();
        QVERIFY(h.store().stepUp());
        QCOMPARE(h.store().stepUpHosts(), QList<QUuid>{window->id()});
        QVERIFY(window->dialog());
        QCOMPARE(openStepUpDialogs().size(), 1);
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test, with each _data slot
// feeding rows to the test of the same name.
QTEST_MAIN(StepUpHostTest)
#include "tst_StepUpHost.moc"
