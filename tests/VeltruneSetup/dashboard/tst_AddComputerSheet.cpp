// The add-computer sheet: its two faces, what "Create setup command" sends, the command's states,
// the leave confirmation and the keys.
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"
#include "tests/support/screens/ScreenMeasures.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/SegmentedPicker.h"

#include "hosted/local/VeltruneLinks.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

// The default expiry is 14 min 59 s after the reference time; leavingWhilePendingAsks sees it in
// the alert as 05:21, and escapeAsksAndRevokes passes the unparsable "whenever" to get the alert
// without a time.
MintedSetupCommand minted(const QString& expiresAt = VTTime::iso(referenceNow().addSecs(14 * 60 + 59))) {
    return MintedSetupCommand{QStringLiteral("t1"),
                              QStringLiteral("curl -fsSL https://veltrune.com/install.sh | sh -s -- --token vt_8f3kQ2"),
                              expiresAt, QStringLiteral("r1")};
}

// The sheet over an empty page, with the store's answers under the test's control.
struct Sheet {
    // Fresh harness per Sheet; the sheet is opened only by open, so a test can set the store up
    // first, as opensOnAStillMintedCommand and redeemedAndUnknownStates do.
    GatedHarness g;
    QWidget* host = nullptr;
    // A QPointer, because closing the sheet may also delete it: tests check "!s.sheet ||
    // !s.sheet->isVisible()" after it goes away.
    QPointer<AddComputerSheet> sheet;
    // Taken after g, since members initialise in order; it lives as long as the Sheet, so the gate
    // on the tokens path holds for the whole test.
    Latch tokens = g.gate(tokensPath);

    // The host is shown first and becomes the sheet's parent, so the sheet opens over a real
    // window; settle lets the open finish before any check.
    void open() {
        host = new QWidget;
        g.h.show(host, QSize(760, 720));
        sheet = new AddComputerSheet(g.store(), host);
        sheet->open();
        g.h.settle();
    }
    // Finds a control inside the sheet by object name, for those without an accessor, such as
    // linuxInstallLink.
    VTButton* button(const char* name) { return byObjectName<VTButton>(sheet, QString::fromLatin1(name)); }

    // Pictures of the sheet itself (a window of its own) in light and dark, beside the screens'.
    void snapshot(const QString& name) {
        // The harness's own pictures are of the host window; they are taken only to learn the
        // folder and are then removed, so only the sheet's pictures remain there.
        const QStringList hostPaths = g.h.snapshot(name + QStringLiteral("-host"));
        const QString folder = QFileInfo(hostPaths.first()).absolutePath();
        for (const QString& path : hostPaths) {
            QFile::remove(path);
        }
        // The scheme in force is kept and set back afterwards, so later checks in the same test
        // run in the scheme they started with.
        const ColorScheme before = g.h.ui().env().colorScheme();
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            g.h.ui().setScheme(scheme);
            g.h.settle();
            // adjustSize before each grab so the picture matches the sheet's content in that
            // scheme; files are named with -light.png or -dark.png.
            sheet->adjustSize();
            const QString suffix = scheme == ColorScheme::light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png");
            QVERIFY(sheet->grab().save(folder + QLatin1Char('/') + name + suffix));
        }
        g.h.ui().setScheme(before);
        g.h.settle();
    }
};

} // namespace

class AddComputerSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The segments are radio buttons; each action assistive technology offers chooses the
    // segment as a click does. The sheet's titles are headings.
    void segmentsAreRadioButtonsThatChoose_data() {
        // One row per accessible action, so the choosing check runs once for press and once for
        // toggle.
        QTest::addColumn<QString>("action");
        QTest::addRow("press") << QAccessibleActionInterface::pressAction();
        QTest::addRow("toggle") << QAccessibleActionInterface::toggleAction();
    }
    // The picker is built on its own, without a sheet: segment 1 (Linux) is chosen through the
    // action, which must emit currentChanged exactly once and leave segment 0 unchecked.
    void segmentsAreRadioButtonsThatChoose() {
        QFETCH(QString, action);
        SegmentedPicker picker(QStringLiteral("System"), {QStringLiteral("macOS"), QStringLiteral("Linux")});
        QSignalSpy changes(&picker, &SegmentedPicker::currentChanged);
        QAccessibleInterface* second = QAccessible::queryAccessibleInterface(picker.segment(1));
        QCOMPARE(second->role(), QAccessible::RadioButton);
        QVERIFY(!second->state().checked);
        QVERIFY(second->actionInterface()->actionNames().contains(action));
        second->actionInterface()->doAction(action);
        QCOMPARE(picker.current(), 1);
        QCOMPARE(changes.count(), 1);
        QVERIFY(second->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(picker.segment(0))->state().checked);
    }

    // Each picker is one Tab stop, entered on its chosen segment ("15 min" for the expiry); the
    // arrow keys move and choose, round the ends.
    void pickersAreOneTabStopOnTheirChoice() {
        // Records where the focus lands after each of 24 Tab presses; each press starts from the
        // focused widget, or from the sheet while nothing has focus.
        Sheet s;
        s.open();
        auto* minutes = byObjectName<SegmentedPicker>(s.sheet, QStringLiteral("minutesPicker"));
        QVERIFY(minutes);
        QCOMPARE(minutes->current(), 2);
        QList<QWidget*> seen;
        for (int i = 0; i < 24; ++i) {
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : s.sheet.data();
            QTest::keyClick(from, Qt::Key_Tab);
            seen.append(QApplication::focusWidget());
        }
        // Only the chosen segment 2 is ever a Tab stop; segments 0 and 1 never take the focus by
        // Tab.
        QVERIFY(seen.contains(minutes->segment(2)));
        QVERIFY(!seen.contains(minutes->segment(0)));
        QVERIFY(!seen.contains(minutes->segment(1)));
        minutes->segment(2)->setFocus(Qt::TabFocusReason);
        // Worked case: Left from segment 2 moves the focus to 1 and chooses it; Up from 1 moves to
        // 0, and Left from 0 wraps round to the last segment, 2, choosing it again.
        QTest::keyClick(minutes->segment(2), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), minutes->segment(1));
        QCOMPARE(minutes->current(), 1);
        QTest::keyClick(minutes->segment(1), Qt::Key_Up);
        QTest::keyClick(minutes->segment(0), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), minutes->segment(2));
        QCOMPARE(minutes->current(), 2);
        s.sheet->reject();
    }

    // The two "Not sure" choices say which question they answer.
    void sameNamedChoicesSayTheirGroup() {
        // Both "Not sure" choices are found by accessible name, and their descriptions must name
        // System and then Runs as, in that order.
        Sheet s;
        s.open();
        QStringList groups;
        for (QWidget* choice : allByAccessibleName(s.sheet, QStringLiteral("Not sure"))) {
            groups << QAccessible::queryAccessibleInterface(choice)->text(QAccessible::Description);
        }
        QCOMPARE(groups, (QStringList{QStringLiteral("System"), QStringLiteral("Runs as")}));
        s.sheet->reject();
    }

    // Collects the names of shown children whose accessible role is Heading; the failure message
    // joins them with "|".
    void titlesAreHeadings() {
        Sheet s;
        s.open();
        QStringList headings;
        for (QWidget* widget : s.sheet->findChildren<QWidget*>()) {
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
            if (spoken && spoken->role() == QAccessible::Heading && isShown(widget)) {
                headings.append(spoken->text(QAccessible::Name));
            }
        }
        QVERIFY2(headings.contains(QStringLiteral("Add a computer")), qPrintable(headings.join(QLatin1Char('|'))));
    }

    // Opens window-modal and 520 wide on the form, with "Linux server" and index 2 (15 min) as
    // defaults and Create enabled.
    void formFirstThenTheCommand() {
        Sheet s;
        s.open();
        QVERIFY(s.sheet->isVisible());
        QCOMPARE(s.sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(s.sheet->width(), 520);
        QVERIFY(isShown(s.sheet->form()));
        QVERIFY(!isShown(s.sheet->commandView()));
        QCOMPARE(s.sheet->nameField()->text(), QStringLiteral("Linux server"));
        QCOMPARE(s.sheet->minutesPicker()->current(), 2);
        QVERIFY(s.sheet->createButton()->isEnabled());
        s.snapshot(QStringLiteral("dashboard-add-computer-form"));

        // A minted command that the list does not hold yet counts as pending: countdown and Close
        // are shown, Done is hidden and Copy is prominent.
        s.g.store().setMintedCommand(minted());
        s.g.h.settle();
        QVERIFY(!isShown(s.sheet->form()));
        QVERIFY(isShown(s.sheet->commandView()));
        // Not listed yet: pending.
        QVERIFY(isShown(s.sheet->countdown()));
        QVERIFY(isShown(s.sheet->closeButton()));
        QVERIFY(!isShown(s.sheet->doneButton()));
        QCOMPARE(s.sheet->copyButton()->buttonStyle(), VTButton::Style::borderedProminent);
        QCOMPARE(s.sheet->commandText()->accessibleName(), QStringLiteral("Setup command"));
        QVERIFY(showsText(s.sheet, QStringLiteral("Waiting for the computer…")));
        s.snapshot(QStringLiteral("dashboard-add-computer-command"));
        // Copy puts the minted command on the harness clipboard; the install link goes through the
        // fixture's opener, which records the URL.
        click(s.sheet->copyButton());
        QCOMPARE(s.g.h.ui().clipboard().text(), minted().command);
        click(s.button("linuxInstallLink"));
        QCOMPARE(s.g.h.fixture.opener.opened(), std::vector<QUrl>{VeltruneLinks::linuxInstall()});
    }

    void opensOnAStillMintedCommand() {
        Sheet s;
        s.g.store().setMintedCommand(minted());
        s.open();
        QVERIFY(isShown(s.sheet->commandView()));
    }

    // Create depends on the trimmed name and on the store not being busy.
    void nameOfSpacesDisablesCreate() {
        Sheet s;
        s.open();
        // Only spaces: Create is off.
        s.sheet->nameField()->setText(QStringLiteral("   "));
        s.g.h.settle();
        QVERIFY(!s.sheet->createButton()->isEnabled());
        // White space of any kind, as the store trims it.
        s.sheet->nameField()->setText(QStringLiteral("\u00a0\u3000 "));
        s.g.h.settle();
        QVERIFY(!s.sheet->createButton()->isEnabled());
        // The non-breaking and ideographic spaces round "box" are trimmed away, which leaves a
        // name and enables Create.
        s.sheet->nameField()->setText(QStringLiteral("\u00a0box\u3000"));
        s.g.h.settle();
        QVERIFY(s.sheet->createButton()->isEnabled());
        // While setupCommand is busy, Create stays off even with a valid name.
        s.g.store().setActivities({StoreActivity::setupCommand});
        s.sheet->nameField()->setText(QStringLiteral("box"));
        s.g.h.settle();
        QVERIFY(!s.sheet->createButton()->isEnabled());
    }

    // Segment indices for each picker and what the body must carry: for example system 1, runs as
    // 1 and minutes 0 send "wsl", "container" and a ttl of 300 seconds; "Not sure" sends an empty
    // platform, and index 3 on runs as an empty supervisor.
    void createSendsTheChoices_data() {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("runsAs");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("supervisor");
        QTest::addColumn<int>("ttl");
        QTest::addRow("defaults") << 0 << 0 << 2 << "linux" << "systemd" << 900;
        QTest::addRow("wsl, docker, 5 min") << 1 << 1 << 0 << "wsl" << "container" << 300;
        QTest::addRow("not sure, terminal") << 2 << 2 << 1 << "" << "foreground" << 600;
        QTest::addRow("not sure twice") << 2 << 3 << 2 << "" << "" << 900;
    }
    void createSendsTheChoices() {
        QFETCH(int, system);
        QFETCH(int, runsAs);
        QFETCH(int, minutes);
        QFETCH(QString, platform);
        QFETCH(QString, supervisor);
        QFETCH(int, ttl);
        Sheet s;
        s.open();
        s.sheet->nameField()->setText(QStringLiteral("  build box  "));
        click(s.sheet->systemPicker()->segment(system));
        click(s.sheet->runsAsPicker()->segment(runsAs));
        click(s.sheet->minutesPicker()->segment(minutes));
        click(s.sheet->createButton());
        s.g.h.settle();
        // The body is taken at the same index as the POST in paths, so the two lists are read as
        // lining up entry by entry.
        const qsizetype index = s.g.hosted->paths.indexOf("POST " + tokensPath);
        QVERIFY(index >= 0);
        const QJsonObject body = QJsonDocument::fromJson(s.g.hosted->bodies.at(index)).object();
        const QByteArray sent = s.g.hosted->bodies.at(index);
        // The name and ttl are only looked for in the raw bytes, leaving their field names and
        // form open; platform and supervisor are compared as JSON strings, where a missing field
        // reads as empty.
        QVERIFY2(sent.contains("build box"), sent.constData());
        QCOMPARE(body.value(QStringLiteral("platform")).toString(), platform);
        QCOMPARE(body.value(QStringLiteral("supervisor")).toString(), supervisor);
        QVERIFY2(sent.contains(QByteArray::number(ttl)), sent.constData());
    }

    // A form error with a try-again fix still shows no fix button on the form.
    void formShowsTheErrorWithoutAButton() {
        Sheet s;
        s.open();
        ErrorCopy copy;
        copy.title = QStringLiteral("Couldn't create a setup command");
        copy.fix = ErrorCopy::Fix::tryAgain;
        s.g.store().setErrors({{StoreArea::setupCommand, copy}});
        s.g.h.settle();
        QVERIFY(isShown(s.sheet->formError()));
        QVERIFY(!s.sheet->formError()->card()->fixButton());
    }

    // Listed as redeemed, the command reads "build-server connected", Done takes Close's place and
    // Copy drops to bordered; once paused, the waiting text is back but Done stays.
    void redeemedAndUnknownStates() {
        Sheet s;
        s.g.store().setMintedCommand(minted());
        SetupCommandSummary listed = setupCommand("t1", "build-server", "redeemed", 2, 13);
        s.g.store().setSetupCommands({listed});
        s.open();
        QVERIFY(showsText(s.sheet, QStringLiteral("build-server connected")));
        QVERIFY(!isShown(s.sheet->countdown()));
        QVERIFY(isShown(s.sheet->doneButton()));
        QVERIFY(!isShown(s.sheet->closeButton()));
        QCOMPARE(s.sheet->copyButton()->buttonStyle(), VTButton::Style::bordered);
        s.snapshot(QStringLiteral("dashboard-add-computer-redeemed"));
        listed.state = QStringLiteral("paused");
        s.g.store().setSetupCommands({listed});
        s.g.h.settle();
        QVERIFY(isShown(s.sheet->commandText()));
        QVERIFY(showsText(s.sheet, QStringLiteral("Waiting for the computer…")));
        QVERIFY(isShown(s.sheet->doneButton()));
        // Return is "Done".
        pressKey(s.sheet, Qt::Key_Return);
        s.g.h.settle();
        // Done clears the minted command from the store and closes the sheet, which may also
        // delete it.
        QVERIFY(!s.g.store().mintedCommand());
        QVERIFY(!s.sheet || !s.sheet->isVisible());
    }

    // The sheet keeps its width of 520 and grows with its content as shown, without anyone
    // resizing it: a long computer name wraps whole, and "Done" stays inside the sheet.
    void longNamesWrapInsideTheSheet_data() {
        QTest::addColumn<int>("length");
        QTest::addRow("short") << 12;
        QTest::addRow("60 characters") << 60;
        QTest::addRow("120 characters") << 120;
    }
    // After each change the sheet must stay 520 wide with no cut texts, and Done's rectangle,
    // mapped into sheet coordinates, must lie inside the sheet.
    void longNamesWrapInsideTheSheet() {
        QFETCH(int, length);
        Sheet s;
        s.open();
        QCOMPARE(s.sheet->width(), 520);
        QCOMPARE(cutTexts(s.sheet), QStringList());
        // The form, then the command for a long name, redeemed.
        s.sheet->nameField()->setText(longName(length));
        s.g.store().setMintedCommand(minted());
        s.g.h.settle();
        QCOMPARE(cutTexts(s.sheet), QStringList());
        SetupCommandSummary listed = setupCommand("t1", "build-server", "redeemed", 2, 13);
        listed.scope.machineName = longName(length);
        s.g.store().setSetupCommands({listed});
        s.g.h.settle();
        QVERIFY(showsText(s.sheet, longName(length) + QStringLiteral(" connected")));
        QCOMPARE(s.sheet->width(), 520);
        QCOMPARE(cutTexts(s.sheet), QStringList());
        const QRect done(s.sheet->doneButton()->mapTo(s.sheet, QPoint(0, 0)), s.sheet->doneButton()->size());
        QVERIFY(s.sheet->rect().contains(done));
        // Back to waiting: the sheet follows its content down again.
        const int tall = s.sheet->height();
        listed.state = QStringLiteral("paused");
        s.g.store().setSetupCommands({listed});
        s.g.h.settle();
        QCOMPARE(cutTexts(s.sheet), QStringList());
        // The height may only stay the same or shrink once the longer connected line is gone.
        QVERIFY(s.sheet->height() <= tall);
        // Only the longest name, redeemed again, is pictured.
        if (length == 120) {
            listed.state = QStringLiteral("redeemed");
            s.g.store().setSetupCommands({listed});
            s.g.h.settle();
            s.snapshot(QStringLiteral("dashboard-add-computer-redeemed-long-name"));
        }
    }

    // An expired listing replaces the command text with an error card whose fix is "Create a new
    // one"; it leads back to the form with the typed name kept.
    void expiredOffersANewOneKeepingTheForm() {
        Sheet s;
        s.open();
        s.sheet->nameField()->setText(QStringLiteral("Render farm"));
        s.g.store().setMintedCommand(minted());
        s.g.store().setSetupCommands({setupCommand("t1", "Render farm", "expired", 20, -5)});
        s.g.h.settle();
        QCOMPARE(s.sheet->commandError()->copy()->title, QStringLiteral("This command expired."));
        QVERIFY(!isShown(s.sheet->commandText()));
        VTButton* again = s.sheet->commandError()->card()->fixButton();
        QCOMPARE(again->title(), QStringLiteral("Create a new one"));
        click(again);
        s.g.h.settle();
        QVERIFY(isShown(s.sheet->form()));
        QCOMPARE(s.sheet->nameField()->text(), QStringLiteral("Render farm"));
    }

    // With the command pending, Close asks first and the sheet stays open until the alert is
    // answered; "Keep it" still clears the minted command and closes the sheet.
    void leavingWhilePendingAsks() {
        Sheet s;
        s.g.store().setMintedCommand(minted());
        s.open();
        click(s.sheet->closeButton());
        QCOMPARE(s.g.h.alerts().last().message, QStringLiteral("Leave setup? The command still works until 05:21."));
        QVERIFY(s.sheet->isVisible());
        QVERIFY(s.g.h.alerts().choose(QStringLiteral("Keep it")));
        s.g.h.settle();
        QVERIFY(!s.g.store().mintedCommand());
        QVERIFY(!s.sheet || !s.sheet->isVisible());
    }

    // The delete path is answered with an empty object; "Revoke command" sends DELETE for t1,
    // clears the minted command and closes. The unparsable expiry leaves the alert with no time.
    void escapeAsksAndRevokes() {
        Sheet s;
        s.g.hosted->answers.insert(tokensPath + QStringLiteral("/t1"), QByteArrayLiteral("{}"));
        s.g.store().setMintedCommand(minted(QStringLiteral("whenever")));
        s.open();
        pressKey(s.sheet, Qt::Key_Escape);
        QCOMPARE(s.g.h.alerts().last().message, QStringLiteral("Leave setup?"));
        QVERIFY(s.sheet->isVisible());
        QVERIFY(s.g.h.alerts().choose(QStringLiteral("Revoke command")));
        s.g.h.settle();
        QVERIFY(s.g.hosted->paths.contains("DELETE " + tokensPath + "/t1"));
        QVERIFY(!s.g.store().mintedCommand());
        QVERIFY(!s.sheet || !s.sheet->isVisible());
    }

    void presentsStepUpWhileOpen() {
        Sheet s;
        s.open();
        // The window's own host (none here) and the sheet's: the sheet's registers last.
        QCOMPARE(s.g.store().stepUpHosts().size(), 1);
        // Closing the sheet takes its host out of the store, leaving none.
        s.sheet->close();
        s.g.h.settle();
        QVERIFY(s.g.store().stepUpHosts().isEmpty());
    }

    // On the form, with nothing minted, Escape closes at once and no alert is shown.
    void escapeOnTheFormJustCloses() {
        Sheet s;
        s.open();
        pressKey(s.sheet, Qt::Key_Escape);
        s.g.h.settle();
        QVERIFY(s.g.h.alerts().shown().isEmpty());
        QVERIFY(!s.sheet || !s.sheet->isVisible());
    }
};

// Runs each private slot as a test; the moc include below is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(AddComputerSheetTest)
#include "tst_AddComputerSheet.moc"
