// The phone and done steps: "Skip" until a phone is connected, then an enabled "Continue"; the
// pairing code hidden whenever the phone screen goes away (the phone's name kept); the done
// summary's rows and the closing note; "Close window" and "Open dashboard".
#include "tests/VeltruneSetup/wizard/WizardStepFixtures.h"
#include "tests/support/screens/ScreenMeasures.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/PairingPanel.h"
#include "VeltruneSetup/wizard/DoneStep.h"
#include "VeltruneSetup/wizard/PhoneStep.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::wizard;

namespace {

// Each index gives a distinct installation id with status "ready"; providerSummary builds count of
// these to drive its row.
ProviderInstallation ready(int index) {
    return provider(QStringLiteral("install-%1").arg(index), QStringLiteral("claude"),
                    QStringLiteral("Claude Code"), QStringLiteral("ready"));
}

// Pairing state that is showing a code, with a visible flag, link and expiry. With no device it
// means no phone has connected yet. These are the fields, along with scanned, that leaving the
// phone screen must clear.
PairingState showingCode(std::optional<QString> connectedDevice = std::nullopt) {
    PairingState pairing;
    pairing.visible = true;
    pairing.link = QStringLiteral("https://app.veltrune.example/pair#code=K7Q2-M9XD");
    pairing.expiresAt = QDateTime(QDate(2025, 3, 4), QTime(5, 16, 7), Qt::UTC);
    pairing.connectedDevice = std::move(connectedDevice);
    return pairing;
}

// Reads the first VTText found under the named summary row, which is the row's visible label.
QString rowText(QWidget* root, const QString& name) {
    return byObjectName<QWidget>(root, name)->findChild<VTText*>()->text();
}

// Reads the role of the row's icon tile; the summary tests compare it with neutral, warning or
// success.
VTRole rowRole(QWidget* root, const QString& name) {
    return byObjectName<QWidget>(root, name)->findChild<VTIconTile*>()->role();
}

} // namespace

class PhoneAndDoneStepsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty device string stands for "no phone connected"; the test turns it into nullopt.
    void skipOrContinue_data() {
        QTest::addColumn<QString>("device");
        QTest::addRow("no phone yet") << QString();
        QTest::addRow("phone connected") << QStringLiteral("Ada's iPhone");
    }
    // With no device, Skip is shown and Continue is disabled; with a device, Skip is hidden and
    // Continue is enabled. Either button moves to done and marks phone completed.
    void skipOrContinue() {
        QFETCH(QString, device);
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.store().setPairing(showingCode(device.isEmpty() ? std::nullopt : std::optional(device)));
        auto* step = new PhoneStep(h.store());
        h.show(step);
        QVERIFY(step->findChild<PairingPanel*>());
        QCOMPARE(isShown(step->skipButton()), device.isEmpty());
        QCOMPARE(step->continueButton()->isEnabled(), !device.isEmpty());
        // The cast gives both branches of the conditional the same pointer type.
        click(device.isEmpty() ? static_cast<QWidget*>(step->skipButton()) : step->continueButton());
        QCOMPARE(h.store().step(), SetupStep::done);
        QVERIFY(h.store().completed().contains(SetupStep::phone));
    }

    // Skip gives way to an enabled Continue when the store's pairing changes, without the step
    // being rebuilt. The snapshot is taken first, while no phone is connected.
    void continueTakesOverWhenThePhoneConnects() {
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.store().setPairing(showingCode());
        auto* step = new PhoneStep(h.store());
        h.show(step);
        h.snapshot(QStringLiteral("wizard-phone"));
        QVERIFY(isShown(step->skipButton()));
        QVERIFY(!step->continueButton()->isEnabled());
        h.store().setPairing(showingCode(QStringLiteral("Ada's iPhone")));
        h.settle();
        QVERIFY(!isShown(step->skipButton()));
        QVERIFY(step->continueButton()->isEnabled());
    }

    // hold() with a new key replaces the held phone step, the way the wizard swaps screens. Once
    // settled, that removal must clear visible, link, expiresAt and scanned but keep
    // connectedDevice.
    void leavingHidesTheCodeAndKeepsThePhone() {
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.store().setPairing(showingCode(QStringLiteral("Ada's iPhone")));
        // As the wizard holds its steps: a new step replaces the screen.
        auto* holder = new IdentityHolder;
        h.show(holder);
        holder->hold(QStringLiteral("phone"), [&h] { return new PhoneStep(h.store()); });
        h.settle();
        // Back from the phone step goes to stayAvailable.
        click(button(holder, QStringLiteral("Back")));
        QCOMPARE(h.store().step(), SetupStep::stayAvailable);
        // Holding the "stayAvailable" key removes the phone step; settle lets the removal take
        // effect before the state is read.
        holder->hold(QStringLiteral("stayAvailable"), [] { return new QWidget; });
        h.settle();
        const PairingState& pairing = h.store().pairing();
        QVERIFY(!pairing.visible);
        QVERIFY(!pairing.link);
        QVERIFY(!pairing.expiresAt);
        QVERIFY(!pairing.scanned);
        QCOMPARE(pairing.connectedDevice, std::optional(QStringLiteral("Ada's iPhone")));
    }

    void hiddenScreenAlsoHidesTheCode() {
        // The wizard giving way to the dashboard: the step goes with the window's content.
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.store().setPairing(showingCode());
        h.show(new PhoneStep(h.store()));
        // Closing the harness window alone must hide the code, with no step change.
        h.close();
        QVERIFY(!h.store().pairing().visible);
        QVERIFY(!h.store().pairing().link);
    }

    void goingAwayOffScreenHidesTheCode() {
        // Destroyed without ever being on screen (the pairing panel's own hook does not act then):
        // the step's removal still hides the code.
        ScreenHarness h;
        arriveAt(h, SetupStep::phone);
        h.store().setPairing(showingCode(QStringLiteral("Ada's iPhone")));
        // The step is created and deleted in one expression, so it is never shown. Its destruction
        // alone must clear the code and keep the device name.
        delete new PhoneStep(h.store());
        h.settle();
        QVERIFY(!h.store().pairing().visible);
        QVERIFY(!h.store().pairing().link);
        QCOMPARE(h.store().pairing().connectedDevice, std::optional(QStringLiteral("Ada's iPhone")));
    }

    // browseAll wins over the count: with it set, the text ignores the three approved scopes. Zero
    // reads "0 folders", and only a count of one is singular. The role is neutral in every row.
    void folderSummary_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("approved");
        QTest::addColumn<QString>("text");
        QTest::addRow("every folder, whatever is approved")
            << true << 3 << QStringLiteral("Every folder on this Mac");
        QTest::addRow("one") << false << 1 << QStringLiteral("1 folder");
        QTest::addRow("three") << false << 3 << QStringLiteral("3 folders");
        QTest::addRow("none") << false << 0 << QStringLiteral("0 folders");
    }
    void folderSummary() {
        QFETCH(bool, all);
        QFETCH(int, approved);
        QFETCH(QString, text);
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        // sharedMac() is the base status; the loop appends one scope per approved folder, each
        // with its own id and name.
        LocalAgentStatus local = sharedMac();
        local.browseAll = all;
        for (int i = 0; i < approved; ++i) {
            local.scopes.push_back({QStringLiteral("scope-%1").arg(i), QStringLiteral("Folder %1").arg(i)});
        }
        h.store().setLocal(local);
        h.show(new DoneStep(h.store()));
        QCOMPARE(rowText(h.window(), QStringLiteral("foldersSummary")), text);
        QCOMPARE(rowRole(h.window(), QStringLiteral("foldersSummary")), VTRole::neutral);
    }

    // Zero providers gives the warning role, one or more gives success, and only a count of one
    // reads "provider".
    void providerSummary_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::addRow("none") << 0 << QStringLiteral("0 providers ready") << int(VTRole::warning);
        QTest::addRow("one") << 1 << QStringLiteral("1 provider ready") << int(VTRole::success);
        QTest::addRow("two") << 2 << QStringLiteral("2 providers ready") << int(VTRole::success);
    }
    void providerSummary() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(int, role);
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        std::vector<ProviderInstallation> providers;
        for (int i = 0; i < count; ++i) {
            providers.push_back(ready(i));
        }
        h.store().setProviders(providers);
        h.show(new DoneStep(h.store()));
        QCOMPARE(rowText(h.window(), QStringLiteral("providersSummary")), text);
        QCOMPARE(rowRole(h.window(), QStringLiteral("providersSummary")), VTRole(role));
    }

    // With no device, connectedDevice stays unset, giving "No phone paired yet" with the neutral
    // role; a name gives "<name> connected" with success.
    void phoneSummary_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::addRow("no phone") << QString() << QStringLiteral("No phone paired yet")
                                  << int(VTRole::neutral);
        QTest::addRow("connected") << QStringLiteral("Ada's iPhone")
                                   << QStringLiteral("Ada's iPhone connected") << int(VTRole::success);
    }
    void phoneSummary() {
        QFETCH(QString, device);
        QFETCH(QString, text);
        QFETCH(int, role);
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        PairingState pairing;
        // An empty device leaves the optional empty rather than holding an empty name.
        if (!device.isEmpty()) {
            pairing.connectedDevice = device;
        }
        h.store().setPairing(pairing);
        h.show(new DoneStep(h.store()));
        QCOMPARE(rowText(h.window(), QStringLiteral("phoneSummary")), text);
        QCOMPARE(rowRole(h.window(), QStringLiteral("phoneSummary")), VTRole(role));
        // One element for screen readers, labelled by its text.
        QCOMPARE(byObjectName<QWidget>(h.window(), QStringLiteral("phoneSummary"))->accessibleName(), text);
    }

    // The mac row mirrors whatever label and role the store's thisMacStatus returns. The closing
    // note names the hosted machine and falls back to the fixture's local name once the machine is
    // cleared.
    void macRowAndClosingNote() {
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        auto* step = new DoneStep(h.store());
        h.show(step);
        const VTStatusValue status = h.store().thisMacStatus();
        QCOMPARE(rowText(h.window(), QStringLiteral("macSummary")), status.label());
        QCOMPARE(rowRole(h.window(), QStringLiteral("macSummary")), status.role());
        QVERIFY(showsText(h.window(),
                          QStringLiteral("Open Veltrune on your phone to start a chat. Your work runs "
                                         "here, on Ada's MacBook Pro.")));
        // Without the hosted name, the local one.
        h.store().setMachine(std::nullopt);
        h.settle();
        QVERIFY(showsText(h.window(),
                          QStringLiteral("Open Veltrune on your phone to start a chat. Your work runs "
                                         "here, on Test Mac.")));
    }

    // A long phone or Mac name wraps whole in the summary and the closing note; the rows keep the
    // card's width.
    void longNamesWrapWhole_data() {
        // Two widths by three lengths gives six rows.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        for (int width : {744, 980}) {
            for (int length : {12, 60, 120}) {
                QTest::addRow("%d characters, %d wide", length, width) << length << width;
            }
        }
    }
    // The Mac name and the phone name are both set to longName(length) in a window width by 620.
    // An empty cutTexts list means no text on the step was truncated. Each summary row must then
    // lie wholly inside the card.
    void longNamesWrapWhole() {
        QFETCH(int, length);
        QFETCH(int, width);
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        MachineView mac = hostedMac();
        mac.name = longName(length);
        h.store().setMachine(mac);
        PairingState pairing;
        pairing.connectedDevice = longName(length);
        h.store().setPairing(pairing);
        auto* step = new DoneStep(h.store());
        h.show(step, QSize(width, 620));
        QCOMPARE(rowText(h.window(), QStringLiteral("phoneSummary")), longName(length) + QStringLiteral(" connected"));
        QCOMPARE(cutTexts(step), QStringList());
        auto* card = byObjectName<QWidget>(h.window(), QStringLiteral("summaryCard"));
        for (const char* name : {"macSummary", "foldersSummary", "providersSummary", "phoneSummary"}) {
            QWidget* row = byObjectName<QWidget>(card, QString::fromLatin1(name));
            // mapTo gives the row's origin in card coordinates, and with the row's size that makes
            // its rectangle in the card.
            const QRect placed(row->mapTo(card, QPoint(0, 0)), row->size());
            QVERIFY2(card->rect().contains(placed), name);
        }
    }

    // Each pass builds a fresh harness, so the short-name and long-name snapshots share no state.
    // The test asserts that each snapshot returns something.
    void longAndShortNameSnapshots() {
        for (int length : {12, 96}) {
            ScreenHarness h;
            arriveAt(h, SetupStep::done);
            MachineView mac = hostedMac();
            mac.name = longName(length);
            h.store().setMachine(mac);
            h.store().setProviders({ready(1)});
            PairingState pairing;
            pairing.connectedDevice = longName(length);
            h.store().setPairing(pairing);
            h.show(new DoneStep(h.store()), QSize(744, 620));
            QVERIFY(!h.snapshot(QStringLiteral("wizard-done-name-%1").arg(length)).isEmpty());
        }
    }

    // Summary with two approved folders, one ready provider and a connected phone.
    void doneSnapshot() {
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        LocalAgentStatus local = sharedMac();
        local.scopes = {{QStringLiteral("scope-1"), QStringLiteral("Projects")},
                        {QStringLiteral("scope-2"), QStringLiteral("Sites")}};
        h.store().setLocal(local);
        h.store().setProviders({ready(1)});
        PairingState pairing;
        pairing.connectedDevice = QStringLiteral("Ada's iPhone");
        h.store().setPairing(pairing);
        h.show(new DoneStep(h.store()));
        h.snapshot(QStringLiteral("wizard-done"));
    }

    // "Open dashboard" switches the app phase to dashboard and sets the setup-finished flag in
    // defaults.
    void openDashboardEndsTheWizard() {
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        auto* step = new DoneStep(h.store());
        h.show(step);
        click(button(step, QStringLiteral("Open dashboard")));
        QCOMPARE(h.store().phase(), AppPhase::dashboard);
        QVERIFY(h.fixture.defaults->flag(QStringLiteral("veltrune.setup.finished")));
    }

    // setActiveWindow makes the harness window the key window, and "Close window" hides that
    // window.
    void closeWindowClosesTheKeyWindow() {
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        auto* step = new DoneStep(h.store());
        h.show(step);
        QApplication::setActiveWindow(h.window());
        QVERIFY(h.window()->isVisible());
        click(button(step, QStringLiteral("Close window")));
        QVERIFY(!h.window()->isVisible());
        // The wizard stays where it was: closing is the shell's business.
        QCOMPARE(h.store().step(), SetupStep::done);
    }

    // With no active window, "Close window" has nothing to close, so the harness window stays
    // visible.
    void closeWindowWithoutKeyWindowDoesNothing() {
        ScreenHarness h;
        arriveAt(h, SetupStep::done);
        auto* step = new DoneStep(h.store());
        h.show(step);
        QApplication::setActiveWindow(nullptr);
        click(button(step, QStringLiteral("Close window")));
        QVERIFY(h.window()->isVisible());
    }
};

QTEST_MAIN(PhoneAndDoneStepsTest)
#include "tst_PhoneAndDoneSteps.moc"
