// The devices page's wiring: the load order and its end with the page, skeleton, error and rows,
// the sign-out controls and alerts, the setup commands, and the add-computer sheet.
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/DeviceSessionRow.h"
#include "VeltruneSetup/dashboard/DeviceSessionsSection.h"
#include "VeltruneSetup/dashboard/DevicesPage.h"
#include "VeltruneSetup/dashboard/OtherComputersSection.h"

#include <QAccessible>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

// Builds the error that tests put into the store: the given title, the "try again" fix and the
// code "internal". Setting it on an area through setErrors is what switches that section to its
// error slot.
ErrorCopy failure(const QString& title) {
    ErrorCopy copy;
    copy.title = title;
    copy.fix = ErrorCopy::Fix::tryAgain;
    copy.code = QStringLiteral("internal");
    return copy;
}

// A page whose own loads never answer, so the state set by the test stays.
struct Page {
    // Declared before the latches: members are built in declaration order, so the harness exists
    // when the gates below call g.gate().
    GatedHarness g;
    DevicesPage* page = nullptr;
    // Both gates are taken when Page is built, before show() creates the page. The page's own GETs
    // for devices and commands therefore stay held, and only the store state the test sets reaches
    // the widgets.
    Latch devices = g.gate(devicesPath);
    Latch tokens = g.gate(tokensPath);

    // page stays nullptr until show() runs, so rows() and any p.page use come after it. The
    // default 980×720 is the size most tests use; picture() passes a taller one.
    void show(QSize size = QSize(980, 720)) {
        page = new DevicesPage(g.store());
        g.h.show(page, size);
    }
    // Reads the devices section's current rows each time it is called. A list taken before a store
    // change keeps the old row pointers.
    QList<DeviceSessionRow*> rows() const { return page->devicesSection()->rows(); }
};

// True only when some descendant VTStatusPill is both shown and labelled `label`. Hidden pills are
// skipped, and with no match or no pills at all the result is false.
bool showsPill(QWidget* root, const QString& label) {
    for (VTStatusPill* pill : root->findChildren<VTStatusPill*>()) {
        if (isShown(pill) && pill->status().label() == label) {
            return true;
        }
    }
    return false;
}

} // namespace

// The page's own loads, in order; the panels in its slots (pairing, Telegram) load for themselves.
QStringList pageLoads(const QStringList& paths) {
    // Keeps only the page's own GETs for devices and setup commands, in arrival order and with
    // repeats. Other panels' requests are dropped. For example, [pairing GET, devices GET, tokens
    // GET] gives [devices GET, tokens GET].
    QStringList own;
    for (const QString& path : paths) {
        if (path == "GET " + devicesPath || path == "GET " + tokensPath) {
            own.append(path);
        }
    }
    return own;
}

class DevicesPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "PAIR A PHONE" is a heading, spoken "Pair a phone".
    void pairAPhoneIsAHeading() {
        Page p;
        p.show();
        auto* header = byObjectName<QWidget>(p.page, QStringLiteral("pairAPhoneHeader"));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(header);
        QCOMPARE(spoken->role(), QAccessible::Heading);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Pair a phone"));
    }

    // Only the devices path is gated here, so the commands GET is free to go out. Before the gate
    // opens, one request is seen; after it, two. This shows the commands load starts only once the
    // devices answer has arrived.
    void loadsDevicesThenCommands() {
        GatedHarness g;
        Latch devices = g.gate(devicesPath);
        g.h.show(new DevicesPage(g.store()));
        QCOMPARE(pageLoads(g.hosted->paths), QStringList{"GET " + devicesPath});
        devices.open();
        g.h.settle();
        QCOMPARE(pageLoads(g.hosted->paths), (QStringList{"GET " + devicesPath, "GET " + tokensPath}));
        QVERIFY(g.store().devices());
    }

    // The page is closed while its devices request is held. Once that answer lands, no commands
    // request follows, because the load ended with the page.
    void leavingStopsTheLoad() {
        GatedHarness g;
        Latch devices = g.gate(devicesPath);
        g.h.show(new DevicesPage(g.store()));
        g.h.close();
        devices.open();
        g.h.settle();
        QCOMPARE(pageLoads(g.hosted->paths), QStringList{"GET " + devicesPath});
    }

    // Before anything is loaded, the skeleton shows and the error does not.
    void skeletonThenErrorThenRows() {
        Page p;
        p.show();
        DeviceSessionsSection* section = p.page->devicesSection();
        QVERIFY(isShown(section->skeleton()));
        QVERIFY(!isShown(section->error()));
        // An error for the devices area takes the skeleton's place and leaves no rows.
        p.g.store().setErrors({{StoreArea::devices, failure(QStringLiteral("Couldn't load your devices"))}});
        p.g.h.settle();
        QVERIFY(!isShown(section->skeleton()));
        QVERIFY(isShown(section->error()));
        QCOMPARE(section->rows().size(), 0);
        // The error is cleared and then twelve devices are set. The section then shows rows with a
        // divider under every row but the last, plus the "sign out others" button.
        p.g.store().setErrors({});
        p.g.store().setDevices(twelveDevices());
        p.g.h.settle();
        QVERIFY(!isShown(section->skeleton()));
        QCOMPARE(section->rows().size(), 12);
        QVERIFY(!section->rows().last()->showsDivider());
        QVERIFY(section->rows().first()->showsDivider());
        QVERIFY(isShown(section->signOutOthersButton()));
    }

    // An empty list that has loaded differs from one that has not: the skeleton goes, but no rows
    // appear.
    void emptyLoadedListShowsNothing() {
        Page p;
        p.show();
        p.g.store().setDevices(DeviceSessionList{});
        p.g.h.settle();
        QVERIFY(!isShown(p.page->devicesSection()->skeleton()));
        QCOMPARE(p.rows().size(), 0);
    }

    // The list is set before show(), so the page is built with rows already there. Setting
    // `truncated` is what produces the footer checked below.
    void rowsAndTheirControls() {
        Page p;
        DeviceSessionList list = twelveDevices();
        list.truncated = true;
        p.g.store().setDevices(list);
        p.show();
        const QList<DeviceSessionRow*> rows = p.rows();
        // This Mac: no sign-out, "This Mac" first.
        QVERIFY(!isShown(rows[0]->signOutButton()));
        QVERIFY(rows[0]->subtitleText()->text().startsWith(QStringLiteral("This Mac · Signed in ")));
        // Not revocable (Telegram): no control.
        QVERIFY(!isShown(rows[6]->signOutButton()));
        QCOMPARE(rows[1]->signOutButton()->accessibleName(), QStringLiteral("Sign out Ada's iPhone"));
        QVERIFY(showsPill(rows[2], QStringLiteral("New device")));
        QVERIFY(showsPill(rows[10], QStringLiteral("Update required")));
        QVERIFY(!showsPill(rows[1], QStringLiteral("Update required")));
        // Two codes with the same chip show it once.
        int noSecondFactor = 0;
        for (VTStatusPill* pill : rows[7]->findChildren<VTStatusPill*>()) {
            noSecondFactor += isShown(pill) && pill->status().label() == QStringLiteral("No second factor");
        }
        QCOMPARE(noSecondFactor, 1);
        QCOMPARE(p.page->devicesSection()->section()->footerText()->text(), QStringLiteral("Showing the 100 most recent."));

        // Only the row being signed out shows the spinner.
        p.g.store().setActivities({StoreActivity(StoreActivity::revokeSession, QStringLiteral("s3"))});
        p.g.h.settle();
        QVERIFY(isShown(rows[2]->spinner()));
        QVERIFY(!isShown(rows[2]->signOutButton()));
        QVERIFY(isShown(rows[1]->signOutButton()));
        QVERIFY(!isShown(rows[1]->spinner()));
        // The "sign out all others" activity disables the section's button rather than hiding it.
        p.g.store().setActivities({StoreActivity::revokeOthers});
        p.g.h.settle();
        QVERIFY(!p.page->devicesSection()->signOutOthersButton()->isEnabled());
    }

    // With this Mac and one other device, the "sign out others" button stays hidden. A third
    // device, so two others, makes it show.
    void signOutAllOnlyWithTwoOthers() {
        Page p;
        DeviceSessionList list;
        list.sessions = {device("m", "Mac", "macos", 0, true), device("p", "Phone", "ios", 3)};
        p.g.store().setDevices(list);
        p.show();
        QVERIFY(!isShown(p.page->devicesSection()->signOutOthersButton()));
        list.sessions.push_back(device("b", "Browser", "web", 3));
        p.g.store().setDevices(list);
        p.g.h.settle();
        QVERIFY(isShown(p.page->devicesSection()->signOutOthersButton()));
    }

    void revokeAlertActsOnTheDeviceShown() {
        Page p;
        // Gives the DELETE for session s2 an answer, so the chosen sign-out can complete.
        p.g.hosted->answers.insert(QStringLiteral("/v1/account/sessions/s2"), QByteArrayLiteral("{}"));
        p.g.store().setDevices(twelveDevices());
        p.show();
        click(button(p.page, QStringLiteral("Sign out Ada's iPhone")));
        QCOMPARE(p.g.h.alerts().last().message, QStringLiteral("Sign out Ada's iPhone?"));
        QCOMPARE(p.g.h.alerts().last().informativeText,
                 QStringLiteral("It will have to sign in again. Notifications to it stop."));
        QVERIFY(p.page->pendingRevoke());
        // The list changes under the alert; the alert still signs out the device it named.
        DeviceSessionList changed = twelveDevices();
        // Removes row 1, Ada's iPhone, the device the open alert names. The DELETE checked below
        // still targets s2, so the pending sign-out holds its session, not a row position.
        changed.sessions.erase(changed.sessions.begin() + 1);
        p.g.store().setDevices(changed);
        p.g.h.settle();
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Sign out")));
        p.g.h.settle();
        QVERIFY(!p.page->pendingRevoke());
        QVERIFY(p.g.hosted->paths.contains(QStringLiteral("DELETE /v1/account/sessions/s2")));
    }

    // Two devices of one name: each "Sign out iPhone" says which device it signs out (its sign-in
    // and last-active line), and so does the alert; a device without a namesake keeps the alert
    // as it was.
    void devicesOfOneNameAreToldApart() {
        Page p;
        DeviceSessionList list;
        // Four devices, two of them named "iPhone" with different activity values. Those two get
        // distinct descriptions, and the Pixel 8 has no namesake.
        list.sessions = {device("m", "Mac", "macos", 0, true), device("a", "iPhone", "ios", 3),
                         device("b", "iPhone", "ios", 60 * 30), device("c", "Pixel 8", "android", 45)};
        p.g.store().setDevices(list);
        p.show();
        const QList<QWidget*> buttons = allByAccessibleName(p.page, QStringLiteral("Sign out iPhone"));
        QCOMPARE(buttons.size(), 2);
        const QString first = buttons[0]->accessibleDescription();
        const QString second = buttons[1]->accessibleDescription();
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY2(first != second, qPrintable(first));
        // The first button's description is exactly its row's subtitle line.
        QCOMPARE(first, p.rows()[1]->subtitleText()->text());
        click(qobject_cast<QAbstractButton*>(buttons[1]));
        QCOMPARE(p.g.h.alerts().last().message, QStringLiteral("Sign out iPhone?"));
        // The alert for the second iPhone begins with that button's description followed by a
        // period, before the usual text.
        QVERIFY2(p.g.h.alerts().last().informativeText.startsWith(second + QStringLiteral(".")),
                 qPrintable(p.g.h.alerts().last().informativeText));
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Cancel")));
        // A device with no namesake gets the plain informative text, with no description in front.
        click(button(p.page, QStringLiteral("Sign out Pixel 8")));
        QCOMPARE(p.g.h.alerts().last().informativeText,
                 QStringLiteral("It will have to sign in again. Notifications to it stop."));
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Cancel")));
    }

    void cancelClearsThePendingDevice() {
        Page p;
        p.g.store().setDevices(twelveDevices());
        p.show();
        click(button(p.page, QStringLiteral("Sign out Ada's iPhone")));
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Cancel")));
        // Cancel clears the pending device. Cancelling a second alert must also send nothing.
        QVERIFY(!p.page->pendingRevoke());
        click(button(p.page, QStringLiteral("Sign out Pixel 8")));
        QCOMPARE(p.g.h.alerts().last().message, QStringLiteral("Sign out Pixel 8?"));
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Cancel")));
        p.g.h.settle();
        // The paths are joined so that a single contains() check catches any DELETE, whatever its
        // path.
        QVERIFY(!p.g.hosted->paths.join(',').contains(QStringLiteral("DELETE")));
    }

    void signOutOthersAsksFirst() {
        Page p;
        // Gives the bulk sign-out an answer; the POST goes out only after "Sign out all" is chosen
        // in the alert.
        p.g.hosted->answers.insert(QStringLiteral("/v1/account/sessions/revoke-others"), QByteArrayLiteral("{}"));
        p.g.store().setDevices(twelveDevices());
        p.show();
        click(p.page->devicesSection()->signOutOthersButton());
        QCOMPARE(p.g.h.alerts().last().message, QStringLiteral("Sign out all other devices?"));
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Sign out all")));
        p.g.h.settle();
        QVERIFY(p.g.hosted->paths.contains(QStringLiteral("POST /v1/account/sessions/revoke-others")));
    }

    void setupCommandRows() {
        Page p;
        // Gives the DELETE for command t1 an answer.
        p.g.hosted->answers.insert(tokensPath + QStringLiteral("/t1"), QByteArrayLiteral("{}"));
        p.show();
        OtherComputersSection* computers = p.page->otherComputersSection();
        // With no commands, the add row is the last and has no divider. Once commands follow it,
        // it gains one.
        QVERIFY(!computers->addRow()->showsDivider());
        p.g.store().setSetupCommands(threeSetupCommands());
        p.g.h.settle();
        QVERIFY(computers->addRow()->showsDivider());
        const QList<VTRow*> rows = computers->commandRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->subtitleText()->text(), QStringLiteral("Expires 05:19"));
        QCOMPARE(rows[1]->subtitleText()->text(), QStringLiteral("Used"));
        QVERIFY(!rows[2]->showsDivider());
        // The pending first command has a Revoke button. The used second command has none, or only
        // a hidden one.
        QVERIFY(button(rows[0], QStringLiteral("Revoke build-server")));
        QVERIFY(!button(rows[1], QStringLiteral("Revoke Home lab")) ||
                !isShown(button(rows[1], QStringLiteral("Revoke Home lab"))));
        // Revoking asks nothing.
        click(button(rows[0], QStringLiteral("Revoke build-server")));
        p.g.h.settle();
        // Revoking a command shows no alert and sends the DELETE straight away.
        QVERIFY(p.g.h.alerts().shown().isEmpty());
        QVERIFY(p.g.hosted->paths.contains("DELETE " + tokensPath + "/t1"));
    }

    void sheetHidesTheCommandsError() {
        Page p;
        p.show();
        // Puts an error on the setup-commands area so the section shows it before the sheet opens.
        p.g.store().setErrors({{StoreArea::setupCommand, failure(QStringLiteral("Couldn't load setup commands"))}});
        p.g.h.settle();
        OtherComputersSection* computers = p.page->otherComputersSection();
        QVERIFY(isShown(computers->error()));
        click(computers->getCommandButton());
        p.g.h.settle();
        QVERIFY(p.page->addComputerSheet());
        // While the sheet is open, the section's error is hidden. After the sheet closes, the
        // store's error for that area is gone as well.
        QVERIFY(!isShown(computers->error()));
        p.page->addComputerSheet()->close();
        p.g.h.settle();
        // Opening the sheet cleared the area's error.
        QVERIFY(!p.g.store().error(StoreArea::setupCommand));
    }

    void telegramSlotIsThere() {
        Page p;
        p.show();
        // The slot must both exist and be shown.
        QVERIFY(p.page->telegramSlot());
        QVERIFY(isShown(p.page->telegramSlot()));
    }

    void picture() {
        Page p;
        p.g.store().setDevices(twelveDevices());
        p.g.store().setSetupCommands(threeSetupCommands());
        // Taller than the default size so the loaded devices and commands fit in the snapshot.
        p.show(QSize(980, 1900));
        p.g.h.snapshot(QStringLiteral("dashboard-devices"));
    }
};

// Creates the application and runs every private slot of DevicesPageTest as a test.
QTEST_MAIN(DevicesPageTest)
#include "tst_DevicesPage.moc"
