// The This Mac page's wiring: which parts show for each problem, the controls by state, the
// alerts and what their buttons start, the links, and pictures of the page.
#include "tests/support/screens/ScreenHarness.h"
#include "tests/support/screens/ScreenMeasures.h"
#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"

#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSwitch.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/DashboardView.h"
#include "VeltruneSetup/dashboard/ThisMacHealthSection.h"
#include "VeltruneSetup/dashboard/ThisMacKeepAwakeSection.h"
#include "VeltruneSetup/dashboard/ThisMacNotSharingCard.h"
#include "VeltruneSetup/dashboard/ThisMacPage.h"
#include "VeltruneSetup/dashboard/ThisMacServiceSection.h"
#include "VeltruneSetup/dashboard/ThisMacUpdatesSection.h"

#include "hosted/local/VeltruneLinks.h"

#include <QAccessible>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <limits>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

// Builds the error copy with a fixed body. Callers pass a plain string literal as the code, which
// converts to the optional. The fix defaults to tryAgain unless a test needs a different button,
// such as refresh.
ErrorCopy copy(const QString& title, const std::optional<QString>& code, ErrorCopy::Fix fix = ErrorCopy::Fix::tryAgain) {
    ErrorCopy error;
    error.title = title;
    error.body = QStringLiteral("Check the connection and try again.");
    error.code = code;
    error.fix = fix;
    return error;
}

// Holds the harness and the page under test. The page stays null until show(), or until a test
// builds it itself for a custom size.
struct Page {
    ScreenHarness h;
    ThisMacPage* page = nullptr;

    // Pinning the clock before any page exists makes time texts such as "Updated 05:04"
    // repeatable. Giving the fake agent a shared status for the default user makes later refreshes
    // report a shared Mac.
    Page() {
        h.fixture.clock.set(referenceNow());
        h.fixture.agent->defaultStatus = sharedLocal(StoreFixture::defaultUser());
    }
    void show() {
        page = new ThisMacPage(h.store());
        h.show(page);
    }
    // Searches from the window rather than the page, so controls in nested sections are found by
    // object name.
    VTButton* button(const char* name) { return byObjectName<VTButton>(h.window(), QString::fromLatin1(name)); }
    // The commands the fake agent received, in order. Tests check membership or a leading prefix.
    QStringList calls() const { return h.fixture.agent->commands(); }
};

} // namespace

class ThisMacPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A healthy Mac shows all four sections, no not-sharing card and no problem error. The second
    // snapshot is taken after the ops are replaced with fullOps(true).
    void healthyShowsTheSections() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        QCOMPARE(p.page->titleText()->text(), QStringLiteral("Ada's MacBook Pro"));
        QCOMPARE(p.page->subtitleText()->text(), QStringLiteral("Your phone can use this Mac · Veltrune 2.4.0"));
        QVERIFY(isShown(p.page->serviceSection()));
        QVERIFY(isShown(p.page->keepAwakeSection()));
        QVERIFY(isShown(p.page->healthSection()));
        QVERIFY(isShown(p.page->updatesSection()));
        QVERIFY(!isShown(p.page->notSharingCard()));
        QVERIFY(!isShown(p.page->problemError()));
        QVERIFY(isShown(p.page->stopSharingButton()));
        QVERIFY(showsText(p.h.window(), QStringLiteral("Version 2.4.0 · runs in the background")));
        QVERIFY(showsText(p.h.window(), QStringLiteral("13%")));
        QVERIFY(showsText(p.h.window(), QStringLiteral("63% · including cache")));
        QVERIFY(showsText(p.h.window(), QStringLiteral("Updated 05:04")));
        p.h.snapshot(QStringLiteral("dashboard-this-mac-healthy"));
        p.h.store().setOps(fullOps(true));
        p.h.settle();
        p.h.snapshot(QStringLiteral("dashboard-this-mac-keep-awake"));
    }

    // When the agent is missing and a set-up failure also exists, the failure's copy is the one
    // the problem slot shows. The service and health sections hide, while updates stays visible.
    void setUpFailureComesFirst() {
        Page p;
        healthyMac(p.h.store());
        LocalAgentStatus missing = sharedLocal(StoreFixture::defaultUser());
        missing.installed = false;
        p.h.store().setLocal(missing);
        p.h.store().setSetUpFailure(copy(QStringLiteral("Veltrune couldn't be set up on this Mac"), "install_failed"));
        p.show();
        QVERIFY(isShown(p.page->problemError()));
        QCOMPARE(p.page->problemError()->copy()->title, QStringLiteral("Veltrune couldn't be set up on this Mac"));
        QVERIFY(!isShown(p.page->serviceSection()));
        QVERIFY(!isShown(p.page->healthSection()));
        QVERIFY(isShown(p.page->updatesSection()));
        p.h.snapshot(QStringLiteral("dashboard-this-mac-setup-failed"));

        // Its fix installs again, then refreshes.
        p.h.fixture.runtime->needed = true;
        click(p.page->problemError()->card()->fixButton());
        p.h.settle();
        QVERIFY(p.h.fixture.runtime->installs() >= 1);

        // Cleared, the missing agent service shows with the download button.
        p.h.store().setSetUpFailure(std::nullopt);
        p.h.store().setLocal(missing);
        p.h.settle();
        QCOMPARE(p.page->problemError()->copy(), HostedError::agentMissing().copy(QStringLiteral("this Mac")));
        VTButton* download = p.page->problemError()->card()->fixButton();
        QCOMPARE(download->title(), QStringLiteral("Download Veltrune"));
        p.h.snapshot(QStringLiteral("dashboard-this-mac-agent-missing"));
        click(download);
        QCOMPARE(p.h.fixture.opener.opened(), std::vector<QUrl>{VeltruneLinks::download()});
    }

    // A service-area error with code agent_missing is shown as the page problem, not in the
    // service slot.
    void agentMissingErrorIsNotRepeated() {
        Page p;
        healthyMac(p.h.store());
        p.h.store().setErrors({{StoreArea::service, copy(QStringLiteral("Veltrune isn't installed"), "agent_missing")}});
        p.show();
        QVERIFY(isShown(p.page->problemError()));
        QVERIFY(!isShown(p.page->serviceError()));
        // With a different service error and a general error, the problem slot clears and each
        // error shows in its own slot. The refresh fix makes the service button read "Refresh".
        p.h.store().setErrors({{StoreArea::service, copy(QStringLiteral("Couldn't restart"), std::nullopt,
                                                         ErrorCopy::Fix::refresh)},
                               {StoreArea::general, copy(QStringLiteral("Something went wrong"), "internal")}});
        p.h.settle();
        QVERIFY(!isShown(p.page->problemError()));
        QVERIFY(isShown(p.page->serviceError()));
        QVERIFY(isShown(p.page->generalError()));
        QCOMPARE(p.page->serviceError()->card()->fixButton()->title(), QStringLiteral("Refresh"));
        QVERIFY(isShown(p.page->serviceSection()));
    }

    // An unshared Mac with a failed enrollment shows the not-sharing card with the failure text.
    // It hides service, keep-awake and health, along with the stop-sharing button, but keeps
    // updates visible.
    void notSharedShowsTheCard() {
        Page p;
        healthyMac(p.h.store());
        LocalAgentStatus unshared = sharedLocal(StoreFixture::defaultUser());
        unshared.enrolled = false;
        p.h.store().setLocal(unshared);
        p.h.store().setEnrollment(EnrollmentState::failed(copy(QStringLiteral("Couldn't share this Mac"), "enroll_failed")));
        p.show();
        QVERIFY(isShown(p.page->notSharingCard()));
        QVERIFY(!isShown(p.page->serviceSection()));
        QVERIFY(!isShown(p.page->keepAwakeSection()));
        QVERIFY(!isShown(p.page->healthSection()));
        QVERIFY(isShown(p.page->updatesSection()));
        QVERIFY(!isShown(p.page->stopSharingButton()));
        QVERIFY(showsText(p.h.window(), QStringLiteral("Couldn't share this Mac")));
        p.h.snapshot(QStringLiteral("dashboard-this-mac-not-shared"));
        // While enrolling, the share button is both disabled and busy, so a second enrollment
        // can't be started from it.
        p.h.store().setActivities({StoreActivity::enroll});
        p.h.settle();
        QVERIFY(!p.page->notSharingCard()->shareButton()->isEnabled());
        QVERIFY(p.page->notSharingCard()->shareButton()->isBusy());
    }

    // Only a user is set, with no local status, machine or ops, so the page must show neutral
    // defaults rather than an error or the not-sharing card.
    void noStatusYet() {
        Page p;
        p.h.store().setUser(StoreFixture::defaultUser());
        p.show();
        QVERIFY(!isShown(p.page->problemError()));
        QVERIFY(!isShown(p.page->notSharingCard()));
        QVERIFY(isShown(p.page->serviceSection()));
        // Unknown service state reads "Checking…" and offers Start rather than Restart.
        QCOMPARE(p.page->serviceSection()->serviceRow()->subtitleText()->text(), QStringLiteral("Checking…"));
        QVERIFY(isShown(p.button("startServiceButton")));
        QVERIFY(!isShown(p.button("restartServiceButton")));
        // No keep-awake view: blocked with the store's reason, default subtitle.
        GateBox* gate = p.page->keepAwakeSection()->keepAwakeGate();
        QVERIFY(isShown(gate));
        QCOMPARE(gate->gate(), VTGate::blocked(p.h.store().notReportedInReason()));
        QCOMPARE(p.page->keepAwakeSection()->row()->subtitleText()->text(),
                 QStringLiteral("Your phone can keep this Mac awake for up to 12 hours at a time."));
        // Not online: dimmed, refresh disabled, no time.
        QCOMPARE(p.page->healthSection()->telemetryOpacity(), 0.6);
        QVERIFY(!p.page->healthSection()->refreshButton()->isEnabled());
        QVERIFY(!isShown(p.page->healthSection()->asOfText()));
        // An unknown health value is described as "unknown", and assistive technology reads the
        // same string as the element's value.
        QCOMPARE(p.page->healthSection()->valueText(3)->accessibleDescription(), QStringLiteral("unknown"));
        // The spoken value is the element's value.
        QAccessibleInterface* cpu = QAccessible::queryAccessibleInterface(p.page->healthSection()->valueText(3));
        QCOMPARE(cpu->text(QAccessible::Value), QStringLiteral("unknown"));
    }

    // The control follows the service state: Restart and the menu while running, a spinner during
    // a toggle, and Start once the service is not loaded. Clicking Start must send "start" to the
    // agent.
    void serviceControlsByState() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        QVERIFY(isShown(p.button("restartServiceButton")));
        QVERIFY(isShown(p.button("moreServiceActionsButton")));
        QVERIFY(!isShown(p.button("startServiceButton")));
        p.h.store().setActivities({StoreActivity::toggleService});
        p.h.settle();
        QVERIFY(!isShown(p.button("restartServiceButton")));
        QVERIFY(isShown(byObjectName<QWidget>(p.h.window(), "serviceSpinner")));
        // The activity is cleared before the stopped status is set, so the spinner doesn't hide
        // the Start button being checked.
        p.h.store().setActivities({});
        LocalAgentStatus stopped = sharedLocal(StoreFixture::defaultUser());
        stopped.loaded = false;
        p.h.store().setLocal(stopped);
        p.h.settle();
        QVERIFY(isShown(p.button("startServiceButton")));
        QVERIFY(!isShown(p.button("restartServiceButton")));
        click(p.button("startServiceButton"));
        p.h.settle();
        QVERIFY(p.calls().contains(QStringLiteral("start")));
    }

    // Restart confirms first. Cancel is the second button, and choosing it sends nothing.
    void restartAsksFirstWithACancel() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        click(p.button("restartServiceButton"));
        const Alert alert = p.h.alerts().last();
        QCOMPARE(alert.message, QStringLiteral("Restart Veltrune on this Mac?"));
        QCOMPARE(alert.informativeText,
                 QStringLiteral("Running work pauses and continues when it's back, usually within a minute."));
        QCOMPARE(alert.buttons.size(), 2);
        QCOMPARE(alert.buttons[1].role, AlertButton::Role::cancel);
        QVERIFY(p.h.alerts().choose(QStringLiteral("Cancel")));
        p.h.settle();
        QVERIFY(!p.calls().contains(QStringLiteral("stop")));
        click(p.button("restartServiceButton"));
        QVERIFY(p.h.alerts().choose(QStringLiteral("Restart")));
        p.h.settle();
        // Confirming sends stop and then start as the first two commands. Any later commands are
        // not checked.
        QCOMPARE(p.calls().mid(0, 2), (QStringList{QStringLiteral("stop"), QStringLiteral("start")}));
    }

    // The menu holds one action, "Stop Veltrune service". Triggering it sends "stop" right away,
    // with no alert.
    void stopServiceFromTheMenu() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        QMenu* menu = p.page->serviceSection()->serviceMenu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Stop Veltrune service"));
        QCOMPARE(p.button("moreServiceActionsButton")->accessibleName(), QStringLiteral("More service actions"));
        menu->actions().first()->trigger();
        p.h.settle();
        QVERIFY(p.calls().contains(QStringLiteral("stop")));
        QVERIFY(p.h.alerts().shown().isEmpty());
    }

    // Opened with Space or Return the service menu starts on its first item, and it has a name;
    // opened with the pointer it starts on none.
    void serviceMenuFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addRow("space") << int(Qt::Key_Space);
        QTest::addRow("return") << int(Qt::Key_Return);
    }
    void serviceMenuFromTheKeyboard() {
        QFETCH(int, key);
        Page p;
        healthyMac(p.h.store());
        p.show();
        // Key clicks only reach the button once its window is active, so the test waits for
        // activation before sending the key.
        p.h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.h.window()));
        QMenu* menu = p.page->serviceSection()->serviceMenu();
        VTButton* more = p.button("moreServiceActionsButton");
        more->setFocus(Qt::TabFocusReason);
        QTest::keyClick(more, Qt::Key(key));
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->activeAction(), menu->actions().first());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(menu);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("More service actions"));
        menu->hide();
        // A mouse-opened menu must start with no active action, in contrast with the keyboard
        // case.
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->activeAction(), nullptr);
        menu->hide();
    }

    // The helper button's title depends on the helper job state: a stopped helper with no job
    // state offers Restart, and an unknown job offers Start.
    void helperRowByJob() {
        Page p;
        healthyMac(p.h.store());
        MachineOpsView ops = fullOps();
        ops.sentinel.presence = QStringLiteral("stopped");
        p.h.store().setOps(ops);
        p.show();
        VTRow* row = p.page->serviceSection()->helperRow();
        QCOMPARE(row->subtitleText()->text(), QStringLiteral("It's stopped, so remote restarts won't work. Start it here."));
        QCOMPARE(p.button("helperButton")->title(), QStringLiteral("Restart"));
        p.h.store().setHelperJob(LocalJobState::unknown);
        p.h.settle();
        QCOMPARE(p.button("helperButton")->title(), QStringLiteral("Start"));
        // Resetting to fullOps clears the stopped presence. A notInstalled job then removes the
        // button and asks for a reinstall instead.
        p.h.store().setOps(fullOps());
        p.h.store().setHelperJob(LocalJobState::notInstalled);
        p.h.settle();
        QVERIFY(!isShown(p.button("helperButton")));
        QCOMPARE(row->subtitleText()->text(), QStringLiteral("Reinstall Veltrune to add it."));
    }

    // requiresApproval shows the switch on and offers to open Login Items, which opens the
    // settings once. Unavailable turns the switch off and disables it. From disabled, clicking the
    // switch moves the store to enabled.
    void loginItemRow() {
        Page p;
        healthyMac(p.h.store());
        p.h.store().setLoginItemState(LoginItemState::requiresApproval);
        p.show();
        auto* toggle = byObjectName<VTSwitch>(p.h.window(), "openAtLoginSwitch");
        QVERIFY(toggle->isChecked());
        auto* row = byObjectName<VTRow>(p.h.window(), "loginItemRow");
        auto* tile = qobject_cast<VTIconTile*>(row->leading());
        QVERIFY(tile);
        QCOMPARE(tile->symbol(), QStringLiteral("power"));
        QVERIFY(isShown(p.button("openLoginItemsButton")));
        click(p.button("openLoginItemsButton"));
        QCOMPARE(p.h.fixture.loginItem->settingsOpened(), 1);
        p.h.store().setLoginItemState(LoginItemState::unavailable);
        p.h.settle();
        QVERIFY(!toggle->isChecked());
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!isShown(p.button("openLoginItemsButton")));
        p.h.store().setLoginItemState(LoginItemState::disabled);
        p.h.settle();
        click(toggle);
        p.h.settle();
        QCOMPARE(p.h.store().loginItemState(), LoginItemState::enabled);
        QVERIFY(toggle->isChecked());
    }

    // The page's title is the Mac's name: a long one wraps whole beside the header's accessory.
    void longNameTitleWrapsWhole_data() {
        // Two widths times three lengths give six rows.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        for (int width : {760, 980}) {
            for (int length : {17, 60, 120}) {
                QTest::addRow("%d characters, %d wide", length, width) << length << width;
            }
        }
    }
    void longNameTitleWrapsWhole() {
        QFETCH(int, length);
        QFETCH(int, width);
        Page p;
        healthyMac(p.h.store());
        MachineView mac = onlineMachine();
        mac.name = longName(length);
        p.h.store().setMachine(mac);
        // The page is built here rather than through show() so it can be given a custom window
        // size.
        p.page = new ThisMacPage(p.h.store());
        p.h.show(p.page, QSize(width, 720));
        QCOMPARE(p.page->titleText()->text(), longName(length));
        QWidget* header = byObjectName<QWidget>(p.page, QStringLiteral("pageHeader"));
        // No text in the header may be cut off. The title's height must be at least what its
        // wrapped text needs at its current width.
        QCOMPARE(cutTexts(header), QStringList());
        QVERIFY(p.page->titleText()->height() >= p.page->titleText()->heightForWidth(p.page->titleText()->width()));
        // Pictures are taken only at 760 wide for the 17- and 120-character names, giving two
        // snapshots.
        if (width == 760 && length != 60) {
            QVERIFY(!p.h.snapshot(QStringLiteral("dashboard-this-mac-title-%1").arg(length)).isEmpty());
        }
    }

    // Cancelling the stop-sharing alert sends no unenroll. A stopSharing activity disables the
    // button so it can't be pressed twice.
    void stopSharingAsksFirst() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        click(p.page->stopSharingButton());
        QCOMPARE(p.h.alerts().last().message, QStringLiteral("Stop sharing this Mac?"));
        QVERIFY(p.h.alerts().choose(QStringLiteral("Cancel")));
        p.h.settle();
        QVERIFY(!p.calls().contains(QStringLiteral("unenroll")));
        p.h.store().setActivities({StoreActivity::stopSharing});
        p.h.settle();
        QVERIFY(!p.page->stopSharingButton()->isEnabled());
    }

    // With the extra flag passed to healthyMac, the section shows the extend and stop gates in
    // place of the keep-awake gate.
    void keepAwakeControls() {
        Page p;
        healthyMac(p.h.store(), true);
        p.show();
        ThisMacKeepAwakeSection* section = p.page->keepAwakeSection();
        QVERIFY(isShown(section->extendGate()));
        QVERIFY(isShown(section->stopGate()));
        QVERIFY(!isShown(section->keepAwakeGate()));
        // Offline: both blocked with the reason.
        p.h.store().setMachine(onlineMachine(QStringLiteral("offline")));
        p.h.settle();
        const VTGate offline = VTGate::blocked(QStringLiteral("This works again when this Mac is online."));
        QCOMPARE(section->extendGate()->gate(), offline);
        QCOMPARE(section->stopGate()->gate(), offline);
        p.h.snapshot(QStringLiteral("dashboard-this-mac-offline"));
        // Busy: a spinner only.
        p.h.store().setMachine(onlineMachine());
        // During a keepAwake activity the extend gate gives way to a spinner.
        p.h.store().setActivities({StoreActivity::keepAwake});
        p.h.settle();
        QVERIFY(!isShown(section->extendGate()));
        QVERIFY(isShown(byObjectName<QWidget>(p.h.window(), "keepAwakeSpinner")));
        // Unsupported: the section goes.
        p.h.store().setActivities({});
        MachineOpsView ops = fullOps();
        // When keep-awake is not supported, the whole section hides.
        ops.keepAwake.keepAwakeSupported = false;
        p.h.store().setOps(ops);
        p.h.settle();
        QVERIFY(!isShown(section));
    }

    void keepAwakeOpensTheSheet() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        click(p.button("keepAwakeButton"));
        p.h.settle();
        // The sheet is looked up as a dialog child of the page and must be window-modal.
        auto* sheet = p.page->findChild<QDialog*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    }

    void healthRows() {
        Page p;
        healthyMac(p.h.store());
        MachineOpsView ops = fullOps();
        // A NaN value and an out-of-range 1e300 must both read "unknown". The stale flag dims the
        // group to 0.6 but still allows refresh and shows the as-of time.
        ops.telemetry.telemetry->cpuPercent = std::numeric_limits<double>::quiet_NaN();
        ops.telemetry.telemetry->memoryPercent = 1e300;
        ops.telemetry.stale = true;
        p.h.store().setOps(ops);
        p.show();
        ThisMacHealthSection* health = p.page->healthSection();
        QCOMPARE(health->valueText(3)->accessibleDescription(), QStringLiteral("unknown"));
        QCOMPARE(health->valueText(4)->accessibleDescription(), QStringLiteral("unknown"));
        QCOMPARE(health->telemetryOpacity(), 0.6);
        QCOMPARE(health->asOfText()->text(), QStringLiteral("As of 05:04"));
        QVERIFY(health->refreshButton()->isEnabled());
        // During a telemetry activity the refresh button is hidden.
        p.h.store().setActivities({StoreActivity::telemetry});
        p.h.settle();
        QVERIFY(!isShown(health->refreshButton()));
        // Without telemetry support, the group hides and explanatory text shows. The activity is
        // cleared first so it doesn't mask the result.
        ops.telemetry.telemetrySupported = false;
        p.h.store().setOps(ops);
        p.h.store().setActivities({});
        p.h.settle();
        QVERIFY(showsText(p.h.window(), QStringLiteral("This computer doesn't report its health.")));
        QVERIFY(!isShown(health->telemetryGroup()));
    }

    void updateButtons() {
        Page p;
        healthyMac(p.h.store());
        p.show();
        QVERIFY(isShown(p.button("checkForUpdatesButton")));
        // The third field is left empty. Only the version and link are needed for the button.
        const ReleaseInfo info{QStringLiteral("2.5.0"), QUrl(QStringLiteral("https://veltrune.com/r/2.5.0")), std::nullopt};
        p.h.store().setRelease(ReleaseState::available(info));
        p.h.settle();
        // An available release swaps Check for updates for a "Download update" button. That button
        // is disabled while the install runs.
        QCOMPARE(p.button("installUpdateButton")->title(), QStringLiteral("Download update"));
        QVERIFY(!isShown(p.button("checkForUpdatesButton")));
        p.h.store().setActivities({StoreActivity::installUpdate});
        p.h.settle();
        QVERIFY(!p.button("installUpdateButton")->isEnabled());
        p.h.store().setActivities({});
        // While a check is in progress, a spinner replaces the check button.
        p.h.store().setRelease(ReleaseState::checking());
        p.h.settle();
        QVERIFY(!isShown(p.button("checkForUpdatesButton")));
        QVERIFY(isShown(byObjectName<QWidget>(p.h.window(), "updateSpinner")));
    }

    // Renders the whole dashboard with one signed-out provider (health auth_required), then again
    // after the connection goes offline.
    void wholeDashboardPicture() {
        ScreenHarness h;
        h.fixture.clock.set(referenceNow());
        healthyMac(h.store());
        ProviderInstallation signedOut;
        signedOut.id = QStringLiteral("p1");
        signedOut.health = QStringLiteral("auth_required");
        h.store().setProviders({signedOut});
        AppRouter router;
        h.show(new DashboardView(h.store(), router), QSize(1080, 820));
        h.snapshot(QStringLiteral("dashboard-frame-this-mac"));
        h.store().setConnection(ConnectionState::offline);
        h.settle();
        h.snapshot(QStringLiteral("dashboard-frame-offline"));
    }
};

QTEST_MAIN(ThisMacPageTest)
#include "tst_ThisMacPage.moc"
