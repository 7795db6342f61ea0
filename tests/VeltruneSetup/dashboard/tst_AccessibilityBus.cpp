// What a screen reader gets from the dashboard over AT-SPI: headings, the user card as one
// element, the health rows' spoken values, the keep-awake chips and the segmented pickers. The
// screens are shown in a real window on a virtual display; the bus is read from a process of its
// own (tests/VeltruneSetup/components/support/AtspiTree.h).
#include "tests/VeltruneSetup/components/support/AtspiTree.h"
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AccountPage.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"
#include "VeltruneSetup/dashboard/DevicesPage.h"
#include "VeltruneSetup/dashboard/ThisMacHealthSection.h"
#include "VeltruneSetup/dashboard/ThisMacPage.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"

#include "hosted/format/VTTime.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

// How long a step may take on a busy machine (a window showing, a key going through the
// accessibility registry); each wait ends as soon as its condition holds.
constexpr int busyMachineMs = 20000;

bool isExpanded(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible && accessible->state().expanded;
}

// The keep-awake sheet of a healthy Mac, open over a window, titled for the bus.
VTKeepAwakeSheet* openKeepAwakeSheet(ScreenHarness& h) {
    h.fixture.clock.set(referenceNow());
    healthyMac(h.store());
    auto* host = new QWidget;
    h.show(host, QSize(760, 720));
    auto* sheet = new VTKeepAwakeSheet(h.store(), host);
    sheet->setWindowTitle(QStringLiteral("Keep awake sheet"));
    sheet->open();
    h.settle();
    return sheet;
}

// The add-computer sheet open over a window, titled for the bus; its elements on the bus.
QList<AtspiElement> openAddComputerSheet(GatedHarness& g, QPointer<AddComputerSheet>& sheet) {
    auto* host = new QWidget;
    g.h.show(host, QSize(760, 720));
    sheet = new AddComputerSheet(g.store(), host);
    sheet->setWindowTitle(QStringLiteral("Add computer sheet"));
    sheet->open();
    g.h.settle();
    if (!QTest::qWaitForWindowExposed(sheet, busyMachineMs)) return {};
    return atspiBelow(atspiTree(), QStringLiteral("Add computer sheet"));
}

} // namespace

class DashboardAccessibilityBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString reason = atspiUnavailableReason();
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
    }

    // The health rows' spoken value reaches the bus (as the description, the one place the bridge
    // carries a text value) and as the text of the element.
    void healthRowsSpeakTheirValue() {
        ScreenHarness h;
        h.fixture.clock.set(referenceNow());
        h.fixture.agent->defaultStatus = sharedLocal(StoreFixture::defaultUser());
        auto* page = new ThisMacPage(h.store());
        h.show(page);
        const QList<AtspiElement> elements = atspiShownUnder(h.window(), QStringLiteral("This Mac page"));
        const QString shown = page->healthSection()->valueText(3)->text();
        int unknown = 0;
        for (const AtspiElement& e : elements) {
            if (e.role == QLatin1String("label") && e.name == shown && e.description == QLatin1String("unknown")) {
                QCOMPARE(e.text, QStringLiteral("unknown"));
                ++unknown;
            }
        }
        QVERIFY2(unknown >= 2, qPrintable(atspiDump(elements)));
    }

    void pairAPhoneIsAHeading() {
        GatedHarness g;
        g.h.show(new DevicesPage(g.store()));
        const QList<AtspiElement> elements = atspiShownUnder(g.h.window(), QStringLiteral("Devices page"));
        QVERIFY2(atspiFind(elements, QStringLiteral("heading"), QStringLiteral("Pair a phone")), qPrintable(atspiDump(elements)));
    }

    void addComputerHeadingsAndPickers() {
        GatedHarness g;
        QPointer<AddComputerSheet> sheet;
        const QList<AtspiElement> elements = openAddComputerSheet(g, sheet);
        QVERIFY2(atspiFind(elements, QStringLiteral("heading"), QStringLiteral("Add a computer")), qPrintable(atspiDump(elements)));
        // The segmented pickers' segments are radio buttons, the chosen one checked.
        int radios = 0;
        int checked = 0;
        for (const AtspiElement& e : elements) {
            QVERIFY2(e.role != QLatin1String("check box"), qPrintable(atspiDump(elements)));
            if (e.role == QLatin1String("radio button")) {
                ++radios;
                checked += e.has(QStringLiteral("checked")) ? 1 : 0;
            }
        }
        QVERIFY2(radios >= 4, qPrintable(atspiDump(elements)));
        QCOMPARE(checked, 3);
        sheet->reject();
    }

    // The setup command reaches the bus as text (and as the description), under its name, and
    // takes the focus as a Tab stop does.
    void setupCommandReadsAsText() {
        GatedHarness g;
        Latch tokens = g.gate(tokensPath);
        const QString command =
            QStringLiteral("curl -fsSL https://veltrune.com/install.sh | sh -s -- --setup-token vt_8f3kQ2");
        g.store().setMintedCommand(MintedSetupCommand{QStringLiteral("t1"), command,
                                                      VTTime::iso(referenceNow().addSecs(14 * 60)), QStringLiteral("r1")});
        QPointer<AddComputerSheet> sheet;
        const QList<AtspiElement> elements = openAddComputerSheet(g, sheet);
        const AtspiElement* shown = nullptr;
        for (const AtspiElement& e : elements) {
            if (e.name == QLatin1String("Setup command") && e.role != QLatin1String("heading")) shown = &e;
        }
        QVERIFY2(shown, qPrintable(atspiDump(elements)));
        QCOMPARE(shown->text, command);
        QCOMPARE(shown->description, command);
        QVERIFY2(shown->has(QStringLiteral("focusable")), qPrintable(atspiDump(elements)));
        sheet->QDialog::reject();
    }

    void userCardIsOneElement() {
        GatedHarness g;
        g.store().setUser(HostedUser{QStringLiteral("user-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")});
        g.h.show(new AccountPage(g.store()));
        const QList<AtspiElement> elements = atspiShownUnder(g.h.window(), QStringLiteral("Account page"));
        const AtspiElement* card = atspiFind(elements, QStringLiteral("label"), QStringLiteral("Ada, ada@example.com"));
        QVERIFY2(card, qPrintable(atspiDump(elements)));
        const int at = int(card - elements.constData());
        QVERIFY2(at + 1 >= elements.size() || elements[at + 1].depth <= card->depth, qPrintable(atspiDump(elements)));
        for (const AtspiElement& e : elements) {
            QVERIFY2(e.name != QLatin1String("A") && e.name != QLatin1String("Ada") && e.name != QLatin1String("ada@example.com"),
                     qPrintable(atspiDump(elements)));
        }
    }

    // The duration chips are buttons, the chosen one selected; "Add a note" is a disclosure.
    void keepAwakeChipsAndNote() {
        ScreenHarness h;
        VTKeepAwakeSheet* sheet = openKeepAwakeSheet(h);
        QVERIFY(QTest::qWaitForWindowExposed(sheet, busyMachineMs));
        const QList<AtspiElement> elements = atspiBelow(atspiTree(), QStringLiteral("Keep awake sheet"));
        const AtspiElement* hour = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("1 h"));
        QVERIFY2(hour && hour->has(QStringLiteral("selected")), qPrintable(atspiDump(elements)));
        const AtspiElement* half = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("30 min"));
        QVERIFY2(half && !half->has(QStringLiteral("selected")) && !half->has(QStringLiteral("checked")),
                 qPrintable(atspiDump(elements)));
        for (const AtspiElement& e : elements) {
            QVERIFY2(e.role != QLatin1String("check box"), qPrintable(atspiDump(elements)));
        }
        const AtspiElement* note = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Add a note"));
        QVERIFY2(note && note->has(QStringLiteral("expandable")) && !note->has(QStringLiteral("expanded")),
                 qPrintable(atspiDump(elements)));
        sheet->reject();
    }

    // Choosing a chip is heard as the chip becoming selected (and the other one not); Space on
    // "Add a note" as the disclosure expanding.
    void keepAwakeAnnouncesSelectedAndExpanded() {
        ScreenHarness h;
        VTKeepAwakeSheet* sheet = openKeepAwakeSheet(h);
        QVERIFY(QTest::qWaitForWindowExposed(sheet, busyMachineMs));
        atspiBelow(atspiTree(), QStringLiteral("Keep awake sheet"));
        auto* half = sheet->findChild<QAbstractButton*>(QStringLiteral("chip1800"));
        auto* note = sheet->findChild<QAbstractButton*>(QStringLiteral("noteToggle"));
        QVERIFY(half && note);
        const QString events = atspiEventsDuring({QStringLiteral("object:state-changed")}, [&] {
            // While a screen reader listens, Qt's bridge hands every key to the accessibility
            // registry and delivers it only once the registry answers: each key has done its work
            // before the focus moves on (a button that loses the focus between Space's press and
            // its release is not clicked).
            half->setFocus(Qt::TabFocusReason);
            QTest::keyClick(half, Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(half->isChecked(), busyMachineMs);
            h.settle();
            note->setFocus(Qt::TabFocusReason);
            QTest::keyClick(note, Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(isExpanded(note), busyMachineMs);
            h.settle();
        });
        QVERIFY2(events.contains(QStringLiteral("object:state-changed:selected\t1\tpush button\t30 min\t")), qPrintable(events));
        QVERIFY2(events.contains(QStringLiteral("object:state-changed:selected\t0\tpush button\t1 h\t")), qPrintable(events));
        QVERIFY2(events.contains(QStringLiteral("object:state-changed:expanded\t1\tpush button\tAdd a note\t")), qPrintable(events));
        sheet->reject();
    }

    // "Keep awake" going busy keeps the focus: no other control of the sheet takes it, so a
    // screen reader hears nothing ("30 min" was spoken as the focus passed on).
    void keepAwakeGoingBusySpeaksNoOtherControl() {
        ScreenHarness h;
        // Signed in, so that the request goes out to the service.
        h.fixture.signIn();
        VTKeepAwakeSheet* sheet = openKeepAwakeSheet(h);
        QVERIFY(QTest::qWaitForWindowExposed(sheet, busyMachineMs));
        atspiBelow(atspiTree(), QStringLiteral("Keep awake sheet"));
        auto* ask = sheet->findChild<QAbstractButton*>(QStringLiteral("keepAwakeButton"));
        QVERIFY(ask);
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet, busyMachineMs));
        ask->setFocus(Qt::TabFocusReason);
        h.settle();
        // The request waits for the service: the sheet stays busy.
        h.fixture.transport().hang();
        const QString events = atspiEventsDuring({QStringLiteral("object:state-changed:focused")}, [&] {
            // Space reaches the button once the accessibility registry has seen it (see above):
            // the request starts and the button goes busy.
            QTest::keyClick(ask, Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(h.store().isBusy(StoreActivity::keepAwake), busyMachineMs);
            h.settle();
        });
        QCOMPARE(h.fixture.transport().requests().size(), std::size_t(1));
        QVERIFY(!ask->isEnabled());
        QCOMPARE(QApplication::focusWidget(), ask);
        // The listener listened (else no event at all would pass for none spoken), and heard all
        // the app sent up to the end.
        QVERIFY2(events.startsWith(QStringLiteral("listening\n")) && !events.contains(QStringLiteral("(the ")), qPrintable(events));
        QVERIFY2(!events.contains(QStringLiteral("focused\t1")), qPrintable(events));
        sheet->reject();
    }

    // No description repeats its element's name: the health values of a full reading, the
    // page's buttons.
    void descriptionsDoNotRepeatNames() {
        ScreenHarness h;
        h.fixture.clock.set(referenceNow());
        healthyMac(h.store());
        auto* page = new ThisMacPage(h.store());
        h.show(page);
        const QList<AtspiElement> elements = atspiShownUnder(h.window(), QStringLiteral("This Mac page"));
        const AtspiElement* value = atspiFind(elements, QStringLiteral("label"), page->healthSection()->valueText(0)->text());
        QVERIFY2(value, qPrintable(atspiDump(elements)));
        for (const AtspiElement& e : elements) {
            QVERIFY2(e.description.isEmpty() || e.description != e.name, qPrintable(atspiDump(elements)));
        }
    }
};

QTEST_MAIN(DashboardAccessibilityBusTest)
#include "tst_AccessibilityBus.moc"
