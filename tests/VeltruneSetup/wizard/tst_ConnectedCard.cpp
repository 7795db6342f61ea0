// The connected card on the "Connect this Mac" step: its title and status, and renaming this Mac
// in place (opening, saving, failing, Escape, drafts the store would refuse).
#include "tests/VeltruneSetup/wizard/ThisMacTestData.h"
#include "tests/support/screens/ScreenMeasures.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/ConnectedCard.h"
#include "VeltruneSetup/wizard/ThisMacStep.h"
#include "VeltruneSetup/wizard/ThisMacStepPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::thismac;

namespace {

// The step and its current card; card is null when the current card is not a ConnectedCard, since
// it comes from qobject_cast.
struct Shown {
    ThisMacStep* step;
    ConnectedCard* card;
};

// The step, connected, in an active window (so focus and keys behave as for a person).
Shown showConnected(ScreenHarness& h, QSize size = QSize(980, 720)) {
    auto* step = new ThisMacStep(h.store());
    h.show(step, size);
    h.window()->activateWindow();
    // Only warns if activation fails, so the test goes on; focus checks later may then fail for
    // that reason.
    if (!QTest::qWaitForWindowActive(h.window())) {
        qWarning("the window did not become active");
    }
    // The cast gives null for any other card, so callers that need the card verify it first.
    return {step, qobject_cast<ConnectedCard*>(step->currentCard())};
}

// The helpers look widgets up by object name on every call, so after a card is replaced they find
// the new card's widgets.
QLineEdit* nameInput(QWidget* root) {
    return byObjectName<VTField>(root, QStringLiteral("computerNameField"))->input();
}
VTButton* renameButton(QWidget* root) {
    return byObjectName<VTButton>(root, QStringLiteral("renameButton"));
}
VTButton* saveButton(QWidget* root) {
    return byObjectName<VTButton>(root, QStringLiteral("saveNameButton"));
}
// The editor row and the display row take turns; tests check both to tell editing from showing the
// name.
bool editorShown(QWidget* root) {
    return isShown(byObjectName(root, QStringLiteral("editorRow")));
}
bool displayShown(QWidget* root) {
    return isShown(byObjectName(root, QStringLiteral("displayRow")));
}
bool errorShown(QWidget* root) {
    return isShown(byObjectName(root, QStringLiteral("enrollmentErrorBox")));
}
bool hintShown(QWidget* root) {
    return isShown(byObjectName(root, QStringLiteral("nameTooLongText")));
}

// Replaces the field's text the way typing would.
void retype(QWidget* root, const QString& text) {
    QLineEdit* input = nameInput(root);
    input->selectAll();
    typeText(input, text);
    QCOMPARE(input->text(), text);
}

// Only PATCH requests count as renames, because the machine-list fetch after a rename goes through
// the same transport.
std::size_t renameRequests(ScreenHarness& h) {
    std::size_t count = 0;
    for (const URLRequest& request : h.fixture.transport().requests()) {
        count += request.method == QStringLiteral("PATCH") ? 1 : 0;
    }
    return count;
}

} // namespace

class ConnectedCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titlePencilAndPill() {
        ScreenHarness h;
        connectedMac(h);
        auto [step, card] = showConnected(h);
        QVERIFY(card);
        auto* title = byObjectName<QLabel>(h.window(), QStringLiteral("connectedTitleLabel"));
        QCOMPARE(title->accessibleName(), QStringLiteral("This Mac is connected as Ada's MacBook Pro"));
        // The name is bold in the label's rich text, and either escaped or plain apostrophe is
        // accepted; the accessible name stays plain text.
        QVERIFY(title->text().contains(QStringLiteral("<b>Ada&#39;s MacBook Pro</b>")) ||
                title->text().contains(QStringLiteral("<b>Ada's MacBook Pro</b>")));
        QVERIFY(title->wordWrap());
        // The checkmark is decoration.
        auto* checkmark = byObjectName<VTSymbolView>(h.window(), QStringLiteral("connectedCheckmark"));
        QCOMPARE(checkmark->symbol(), QStringLiteral("checkmark.circle.fill"));
        QVERIFY(isHiddenFromAccessibility(checkmark));
        // The pencil speaks the name it renames.
        VTButton* pencil = renameButton(h.window());
        QCOMPARE(pencil->accessibleName(), QStringLiteral("Rename Ada's MacBook Pro"));
        QCOMPARE(pencil->toolTip(), QStringLiteral("Rename"));
        QCOMPARE(pencil->symbol(), QStringLiteral("pencil"));
        QVERIFY(pencil->isEnabled());
        auto* pill = byObjectName<VTStatusPill>(h.window(), QStringLiteral("thisMacStatusPill"));
        QCOMPARE(pill->status(), h.store().thisMacStatus());
        QVERIFY(!editorShown(h.window()));
        QVERIFY(!errorShown(h.window()));

        // A new name from the store shows in place.
        h.store().setMachine(thisMachine(QStringLiteral("Studio <Mac>")));
        h.settle();
        QCOMPARE(title->accessibleName(), QStringLiteral("This Mac is connected as Studio <Mac>"));
        QVERIFY(title->text().contains(QStringLiteral("Studio &lt;Mac&gt;")));
        QCOMPARE(pencil->accessibleName(), QStringLiteral("Rename Studio <Mac>"));
    }

    // While the hosted service does not list this Mac, it cannot be renamed.
    void pencilDisabledWithoutMachine() {
        ScreenHarness h;
        connectedMac(h);
        // With no machine from the service the pencil is disabled, and its name falls back to the
        // name the fixture gives this computer.
        h.store().setMachine(std::nullopt);
        showConnected(h);
        QVERIFY(!renameButton(h.window())->isEnabled());
        // The name is this computer's own until the service lists it.
        QCOMPARE(renameButton(h.window())->accessibleName(), QStringLiteral("Rename Test Mac"));
        h.store().setMachine(thisMachine());
        h.settle();
        QVERIFY(renameButton(h.window())->isEnabled());
    }

    // Opening the editor hides the display row, fills the field with the current name, focuses it,
    // and enables Save because that name is not blank.
    void openingPrefillsAndFocuses() {
        ScreenHarness h;
        connectedMac(h);
        showConnected(h);
        click(renameButton(h.window()));
        QVERIFY(editorShown(h.window()));
        QVERIFY(!displayShown(h.window()));
        QLineEdit* input = nameInput(h.window());
        QCOMPARE(input->text(), macName);
        QCOMPARE(byObjectName<VTField>(h.window(), QStringLiteral("computerNameField"))->prompt(), QStringLiteral("Computer name"));
        QCOMPARE(QApplication::focusWidget(), input);
        QVERIFY(saveButton(h.window())->isEnabled());
        QVERIFY(button(h.window(), QStringLiteral("Cancel")));
    }

    // Save is enabled only for a draft that is not blank after trimming, and never while a rename
    // is running.
    void saveEnablement_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("a name") << QStringLiteral("Studio") << false << true;
        QTest::addRow("a name among spaces") << QStringLiteral("  Studio \t") << false << true;
        QTest::addRow("empty") << QString() << false << false;
        QTest::addRow("spaces only") << QStringLiteral("   ") << false << false;
        QTest::addRow("spaces and tabs") << QStringLiteral(" \t ") << false << false;
        QTest::addRow("renaming") << QStringLiteral("Studio") << true << false;
    }
    void saveEnablement() {
        QFETCH(QString, draft);
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        // Checks the free function against the trimming rule separately from whether the row
        // expects Save enabled, which also depends on busy.
        QCOMPARE(renameDraftSavable(draft), !draft.trimmed().isEmpty());
        ScreenHarness h;
        connectedMac(h);
        showConnected(h);
        click(renameButton(h.window()));
        nameInput(h.window())->setText(draft);
        if (busy) {
            // Marking the store busy with a rename must disable Save even for a valid draft.
            h.store().setActivities({StoreActivity::rename});
        }
        h.settle();
        QCOMPARE(saveButton(h.window())->isEnabled(), enabled);
    }

    // Replies are queued in order: "{}" for the PATCH, then a machine list carrying the new name,
    // which the store reads back.
    void renames() {
        ScreenHarness h;
        connectedMac(h);
        h.fixture.transport().reply(200, "{}");
        h.fixture.transport().reply(200, machineListJSON(QStringLiteral("Studio 2")));
        showConnected(h);
        click(renameButton(h.window()));
        retype(h.window(), QStringLiteral("Studio 2"));
        click(saveButton(h.window()));
        h.settle();
        QCOMPARE(renameRequests(h), std::size_t(1));
        // The first recorded request is the rename: a PATCH to this machine's path with the new
        // name in its JSON body.
        const URLRequest& patch = h.fixture.transport().requests().front();
        QCOMPARE(patch.url.path(), QStringLiteral("/v1/machines/machine-1"));
        QVERIFY(patch.body && patch.body->contains("\"name\":\"Studio 2\""));
        QVERIFY(!editorShown(h.window()));
        QCOMPARE(byObjectName<QLabel>(h.window(), QStringLiteral("connectedTitleLabel"))->accessibleName(),
                 QStringLiteral("This Mac is connected as Studio 2"));
        // Renaming does not advance the wizard; the step stays on this Mac.
        QCOMPARE(h.store().step(), SetupStep::thisMac);
    }

    // Return in the field saves and goes no further: "Continue" stays put.
    void returnOnSpacesCallsTheStoreAndCloses() {
        // Return on a blank draft goes to the store anyway, which sends nothing and closes the
        // editor; the step is neither left nor marked completed.
        ScreenHarness h;
        connectedMac(h);
        showConnected(h);
        click(renameButton(h.window()));
        retype(h.window(), QStringLiteral("   "));
        QVERIFY(!saveButton(h.window())->isEnabled());
        pressKey(nameInput(h.window()), Qt::Key_Return);
        h.settle();
        QCOMPARE(renameRequests(h), std::size_t(0));
        QVERIFY(!editorShown(h.window()));
        QVERIFY(displayShown(h.window()));
        QCOMPARE(h.store().step(), SetupStep::thisMac);
        QVERIFY(!h.store().completed().contains(SetupStep::thisMac));
    }

    // A draft equal to the current name once trimmed sends no PATCH and closes the editor, by Save
    // or by Return.
    void unchangedNameCloses_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("byReturn");
        QTest::addRow("same name, Save") << macName << false;
        QTest::addRow("same name among spaces, Return")
            << QStringLiteral("  ") + macName + QStringLiteral(" ") << true;
    }
    void unchangedNameCloses() {
        QFETCH(QString, draft);
        QFETCH(bool, byReturn);
        ScreenHarness h;
        connectedMac(h);
        showConnected(h);
        click(renameButton(h.window()));
        retype(h.window(), draft);
        if (byReturn) {
            pressKey(nameInput(h.window()), Qt::Key_Return);
        } else {
            click(saveButton(h.window()));
        }
        h.settle();
        QCOMPARE(renameRequests(h), std::size_t(0));
        QVERIFY(!editorShown(h.window()));
    }

    // A 500 reply makes the store set an enrollment error; the editor stays open with the draft,
    // and the error shows in the box below.
    void failedRenameKeepsTheEditorOpen() {
        ScreenHarness h;
        connectedMac(h);
        h.fixture.transport().reply(500, "{\"code\":\"server_error\"}");
        showConnected(h);
        click(renameButton(h.window()));
        retype(h.window(), QStringLiteral("Studio 2"));
        click(saveButton(h.window()));
        h.settle();
        QCOMPARE(renameRequests(h), std::size_t(1));
        const std::optional<ErrorCopy> error = h.store().error(StoreArea::enrollment);
        QVERIFY(error);
        // The editor stays, with what was typed, and the error shows under it without a fix.
        QVERIFY(editorShown(h.window()));
        QCOMPARE(nameInput(h.window())->text(), QStringLiteral("Studio 2"));
        QVERIFY(errorShown(h.window()));
        auto* slot = byObjectName<VTErrorSlot>(h.window(), QStringLiteral("errorSlot"));
        QCOMPARE(slot->copy(), error);
        // This error copy offers no fix, so the error card has no fix button.
        QVERIFY(!slot->card()->fixButton());
        QVERIFY(showsText(h.window(), error->title));
        // 12 points below the row.
        QWidget* box = byObjectName(h.window(), QStringLiteral("enrollmentErrorBox"));
        // The error slot sits 12 px below the top of the error box's contents.
        QCOMPARE(slot->geometry().top() - box->contentsRect().top(), 12);

        // Escape closes the editor; the error stays under the display row.
        pressKey(nameInput(h.window()), Qt::Key_Escape);
        h.settle();
        QVERIFY(!editorShown(h.window()));
        QVERIFY(displayShown(h.window()));
        QVERIFY(errorShown(h.window()));
        QCOMPARE(h.store().step(), SetupStep::thisMac);
    }

    // A draft the service would not keep is not sent: the editor says why and stays open.
    void tooLongDraftIsNotSent_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<bool>("tooLong");
        const QString accented = QStringLiteral("e\u0301");
        QTest::addRow("121 characters, Save") << QString(121, QLatin1Char('x')) << false << true;
        QTest::addRow("121 characters, Return") << QString(121, QLatin1Char('x')) << true << true;
        QTest::addRow("121 combined characters") << accented.repeated(121) << false << true;
        QTest::addRow("120 combined characters") << accented.repeated(120) << false << false;
        QTest::addRow("120 characters among spaces")
            << QStringLiteral("  ") + QString(120, QLatin1Char('x')) + QStringLiteral(" ") << false << false;
    }
    void tooLongDraftIsNotSent() {
        QFETCH(QString, draft);
        QFETCH(bool, byReturn);
        QFETCH(bool, tooLong);
        QCOMPARE(renameDraftTooLong(draft), tooLong);
        ScreenHarness h;
        connectedMac(h);
        h.fixture.transport().reply(200, "{}");
        // Replies are queued for both cases but used only when the draft fits; the list reply
        // names the trimmed draft, as the store would send it.
        h.fixture.transport().reply(200, machineListJSON(draft.trimmed()));
        showConnected(h);
        click(renameButton(h.window()));
        nameInput(h.window())->setText(draft);
        if (byReturn) {
            pressKey(nameInput(h.window()), Qt::Key_Return);
        } else {
            click(saveButton(h.window()));
        }
        h.settle();
        // A too-long draft sends no PATCH and keeps the editor open with the hint; a fitting one
        // is saved and closes the editor.
        QCOMPARE(renameRequests(h), tooLong ? std::size_t(0) : std::size_t(1));
        QCOMPARE(editorShown(h.window()), tooLong);
        QCOMPARE(hintShown(h.window()), tooLong);
        if (!tooLong) {
            return;
        }
        QVERIFY(showsText(h.window(), QStringLiteral("Use 120 characters or fewer.")));
        QCOMPARE(nameInput(h.window())->text(), draft);
        QCOMPARE(h.store().step(), SetupStep::thisMac);
        // The hint goes once the draft fits.
        nameInput(h.window())->setText(draft.left(draft.size() - (draft.endsWith(QChar(0x301)) ? 2 : 1)));
        h.settle();
        QVERIFY(!hintShown(h.window()));
        QVERIFY(editorShown(h.window()));
    }

    // "Cancel" closes without the store; the draft is replaced by the name at the next opening.
    void cancelKeepsNothing() {
        ScreenHarness h;
        connectedMac(h);
        showConnected(h);
        click(renameButton(h.window()));
        retype(h.window(), QStringLiteral("Half typed"));
        click(button(h.window(), QStringLiteral("Cancel")));
        QVERIFY(!editorShown(h.window()));
        QCOMPARE(renameRequests(h), std::size_t(0));
        click(renameButton(h.window()));
        QCOMPARE(nameInput(h.window())->text(), macName);
    }

    // The store's redraws leave the editor alone; only a new card starts afresh.
    void editorSurvivesRedrawsUntilTheCardGoes() {
        ScreenHarness h;
        connectedMac(h);
        auto [step, card] = showConnected(h);
        click(renameButton(h.window()));
        retype(h.window(), QStringLiteral("Studio 2"));
        // A new status and a new completed set make the store redraw, yet the same card stays with
        // its editor, draft and focus.
        h.store().setMachine(thisMachine(macName, QStringLiteral("offline")));
        h.store().setCompleted({SetupStep::thisMac});
        h.settle();
        QCOMPARE(step->currentCard(), card);
        QVERIFY(card->isEditing());
        QCOMPARE(nameInput(h.window())->text(), QStringLiteral("Studio 2"));
        QCOMPARE(QApplication::focusWidget(), nameInput(h.window()));

        // The problem card takes its place; coming back, the card starts afresh.
        h.store().setLocal(enrolledLocal(QStringLiteral("credential_unavailable")));
        h.settle();
        QCOMPARE(step->currentCard()->objectName(), QStringLiteral("connectionProblemCard"));
        h.store().setLocal(enrolledLocal());
        h.settle();
        auto* fresh = qobject_cast<ConnectedCard*>(step->currentCard());
        QVERIFY(fresh);
        QVERIFY(!fresh->isEditing());
        QVERIFY(fresh->draft().isEmpty());
    }

    // "This Mac is connected as" and the name wrap onto as many lines as they need, never cut,
    // at the step's width in the wizard's window and in a wider one; the pencil and the pill stay
    // in the card.
    void longNamesWrapWhole_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        // Eight rows: each of four name lengths at the wizard's 744 px width and at a wider 980
        // px.
        for (int width : {744, 980}) {
            for (int length : {17, 40, 93, 120}) {
                QTest::addRow("%d characters, %d wide", length, width) << length << width;
            }
        }
    }
    void longNamesWrapWhole() {
        QFETCH(int, length);
        QFETCH(int, width);
        ScreenHarness h;
        connectedMac(h);
        const QString name = longName(length);
        h.store().setMachine(thisMachine(name));
        auto [step, card] = showConnected(h, QSize(width, 620));
        QVERIFY(card);
        auto* title = byObjectName<QLabel>(card, QStringLiteral("connectedTitleLabel"));
        QCOMPARE(title->accessibleName(), QStringLiteral("This Mac is connected as ") + name);
        // No text in the card may be shown cut off.
        QCOMPARE(cutTexts(card), QStringList());
        // The label must be at least as tall as its text needs at its own width, so no wrapped
        // line is clipped; the message gives both heights.
        QVERIFY2(title->height() >= title->heightForWidth(title->width()),
                 qPrintable(QStringLiteral("%1 px for %2 px of text").arg(title->height()).arg(title->heightForWidth(title->width()))));
        const QRect inside = card->rect();
        // The pencil, the status pill and the title, each mapped into the card's coordinates, must
        // lie wholly inside the card.
        for (QWidget* part : {static_cast<QWidget*>(renameButton(card)),
                              byObjectName<QWidget>(card, QStringLiteral("thisMacStatusPill")), static_cast<QWidget*>(title)}) {
            const QRect placed(part->mapTo(card, QPoint(0, 0)), part->size());
            QVERIFY2(inside.contains(placed), qPrintable(part->objectName()));
        }
        // Nothing under the card is covered by it.
        auto* privacy = byObjectName<QWidget>(h.window(), QStringLiteral("privacyRow"));
        // The card's bottom edge must not pass the top of the privacy row below it.
        QVERIFY(card->mapTo(h.window(), QPoint(0, card->height())).y() <= privacy->mapTo(h.window(), QPoint(0, 0)).y());
    }

    void longAndShortNameSnapshots() {
        for (int length : {17, 93}) {
            ScreenHarness h;
            connectedMac(h);
            h.store().setCompleted({SetupStep::welcome, SetupStep::account});
            h.store().setMachine(thisMachine(longName(length)));
            showConnected(h, QSize(744, 620));
            // One snapshot per length, at the wizard's 744 px width; each must produce a non-empty
            // result.
            QVERIFY(!h.snapshot(QStringLiteral("wizard-this-mac-connected-name-%1").arg(length)).isEmpty());
        }
    }

    void snapshots() {
        ScreenHarness h;
        connectedMac(h);
        h.store().setCompleted({SetupStep::welcome, SetupStep::account});
        showConnected(h, QSize(744, 620));
        click(renameButton(h.window()));
        retype(h.window(), QStringLiteral("Ada's Studio"));
        h.snapshot(QStringLiteral("wizard-this-mac-editing"));

        // A 500 reply makes the save fail, so the second snapshot shows the open editor with the
        // error under it.
        h.fixture.transport().reply(500, "{\"code\":\"server_error\"}");
        click(saveButton(h.window()));
        h.settle();
        h.snapshot(QStringLiteral("wizard-this-mac-rename-failed"));

        // 130 characters are over the 120 limit, so Save sends nothing and the last snapshot shows
        // the length hint.
        nameInput(h.window())->setText(QString(130, QLatin1Char('x')));
        click(saveButton(h.window()));
        h.settle();
        h.snapshot(QStringLiteral("wizard-this-mac-name-too-long"));
    }
};

QTEST_MAIN(ConnectedCardTest)
#include "tst_ConnectedCard.moc"
