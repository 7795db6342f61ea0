// The dashboard's frame: the sections, the sidebar badges and labels, the selection bound to the
// router, a new page on every section change, and the sidebar's width limits.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTStatusDot.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardPresenter.h"
#include "VeltruneSetup/dashboard/DashboardSection.h"
#include "VeltruneSetup/dashboard/DashboardSidebar.h"
#include "VeltruneSetup/dashboard/DashboardView.h"

#include "hosted/status/VTStatus.h"

#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds a minimal ProviderInstallation for the badge tests. One string serves as id, provider id
// and label, so only the health differs between providers.
ProviderInstallation provider(const QString& id, const QString& health) {
    ProviderInstallation installation;
    installation.id = id;
    installation.providerId = id;
    installation.displayLabel = id;
    installation.health = health;
    return installation;
}

} // namespace

// Registers DashboardSection with Qt's meta-type system, which QTest data columns, QFETCH and
// QSignalSpy's value<DashboardSection>() need in order to carry the enum.
Q_DECLARE_METATYPE(veltrune::DashboardSection)

class DashboardFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a section with its raw string, sidebar title, symbol name and shortcut. The
    // five rows follow the sidebar order, Ctrl+1 through Ctrl+5.
    void sectionTable_data() {
        QTest::addColumn<DashboardSection>("section");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("shortcut");
        QTest::addRow("thisMac") << DashboardSection::thisMac << "thisMac" << "This Mac" << "desktopcomputer" << "Ctrl+1";
        QTest::addRow("folders") << DashboardSection::folders << "folders" << "Folders" << "folder" << "Ctrl+2";
        QTest::addRow("providers") << DashboardSection::providers << "providers" << "Providers" << "key.horizontal"
                                   << "Ctrl+3";
        QTest::addRow("devices") << DashboardSection::devices << "devices" << "Devices" << "laptopcomputer.and.iphone"
                                 << "Ctrl+4";
        QTest::addRow("account") << DashboardSection::account << "account" << "Account" << "person.crop.circle"
                                 << "Ctrl+5";
    }
    void sectionTable() {
        QFETCH(DashboardSection, section);
        QFETCH(QString, raw);
        // Round trip: rawValue and fromRawValue must agree both ways, so fromRawValue gives an
        // optional holding the same section back.
        QCOMPARE(DashboardSections::rawValue(section), raw);
        QCOMPARE(DashboardSections::fromRawValue(raw), std::optional(section));
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QString, shortcut);
        QCOMPARE(DashboardSections::title(section), title);
        QCOMPARE(DashboardSections::symbol(section), symbol);
        // PortableText renders the sequence the same way on every platform, so the expected
        // "Ctrl+N" strings don't depend on the host's modifier names.
        QCOMPARE(DashboardSections::shortcut(section).toString(QKeySequence::PortableText), shortcut);
    }

    void sectionsInSidebarOrderAndUnknownRawValues() {
        // Five sections, from thisMac to account. This is the sidebar's row order, so the view
        // tests below expect providers at row 2, devices at row 3 and account at row 4.
        QCOMPARE(DashboardSections::allCases.size(), std::size_t(5));
        QCOMPARE(DashboardSections::allCases.front(), DashboardSection::thisMac);
        QCOMPARE(DashboardSections::allCases.back(), DashboardSection::account);
        // Raw values are matched exactly: wrong case, the empty string and a trailing space all
        // give no section.
        QVERIFY(!DashboardSections::fromRawValue(QStringLiteral("ThisMac")));
        QVERIFY(!DashboardSections::fromRawValue(QStringLiteral("")));
        QVERIFY(!DashboardSections::fromRawValue(QStringLiteral("devices ")));
    }

    // Only the exact lowercase "auth_required" counts as signed out. Three providers with one
    // "ready" give "2". Upper case or a trailing space counts as nothing, and an unknown health
    // adds nothing either. An empty badge means no badge, and the row label gains ", N signed out"
    // only when N is above zero.
    void providersBadgeTable_data() {
        QTest::addColumn<QStringList>("healths");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("rowLabel");
        QTest::addRow("none") << QStringList{} << "" << "Providers";
        QTest::addRow("two of three") << QStringList{"auth_required", "ready", "auth_required"} << "2"
                                      << "Providers, 2 signed out";
        QTest::addRow("case matters") << QStringList{"AUTH_REQUIRED", "auth_required "} << "" << "Providers";
        QTest::addRow("unknown health") << QStringList{"sparkling", "auth_required"} << "1"
                                        << "Providers, 1 signed out";
    }
    void providersBadgeTable() {
        QFETCH(QStringList, healths);
        QFETCH(QString, badge);
        std::vector<ProviderInstallation> providers;
        for (const QString& health : healths) {
            // Ids come from the vector's current size ("0", "1", …), so every fake provider is
            // distinct.
            providers.push_back(provider(QString::number(providers.size()), health));
        }
        const int count = providersSignedOutCount(providers);
        // For the providers section only the count matters here. The unknown status and the Mac
        // name are passed because sidebarBadge takes them for every section.
        const SidebarBadge shown = sidebarBadge(DashboardSection::providers, VTStatusValue::unknown(), "Mac", count);
        QCOMPARE(shown.text, badge);
        // An empty expected badge must give Kind::none. Any other badge must give Kind::count,
        // with the warning role and a spoken label such as "2 signed out".
        QCOMPARE(shown.kind, badge.isEmpty() ? SidebarBadge::Kind::none : SidebarBadge::Kind::count);
        if (!badge.isEmpty()) {
            QCOMPARE(shown.role, VTRole::warning);
            QCOMPARE(shown.spokenLabel, badge + " signed out");
        }
        QFETCH(QString, rowLabel);
        QCOMPARE(sidebarAccessibilityLabel(DashboardSection::providers, VTStatusValue::unknown(), count), rowLabel);
    }

    // thisMac shows a status dot in the status's role. Its spoken label uses the Mac name passed
    // in ("Studio, Online"), while the row's label uses the section title ("This Mac, Online").
    // The count 3 goes to every section, yet folders, devices and account show no badge and read
    // only their title.
    void otherBadgesAndLabels() {
        const VTStatusValue status(QStringLiteral("Online"), VTRole::success, QStringLiteral("checkmark.circle"));
        const SidebarBadge mac = sidebarBadge(DashboardSection::thisMac, status, QStringLiteral("Studio"), 3);
        QCOMPARE(mac.kind, SidebarBadge::Kind::statusDot);
        QCOMPARE(mac.role, VTRole::success);
        QCOMPARE(mac.spokenLabel, QStringLiteral("Studio, Online"));
        QCOMPARE(sidebarAccessibilityLabel(DashboardSection::thisMac, status, 3), QStringLiteral("This Mac, Online"));
        for (DashboardSection section : {DashboardSection::folders, DashboardSection::devices, DashboardSection::account}) {
            QCOMPARE(sidebarBadge(section, status, QStringLiteral("Studio"), 3).kind, SidebarBadge::Kind::none);
            QCOMPARE(sidebarAccessibilityLabel(section, status, 3), DashboardSections::title(section));
        }
    }

    // The router starts on thisMac and emits sectionChanged only for a different section. Setting
    // thisMac again emits nothing, and moving to devices emits once with devices as the argument.
    void routerSignalsOnlyChanges() {
        AppRouter router;
        QCOMPARE(router.section(), DashboardSection::thisMac);
        QSignalSpy spy(&router, &AppRouter::sectionChanged);
        router.setSection(DashboardSection::thisMac);
        QCOMPARE(spy.count(), 0);
        router.setSection(DashboardSection::devices);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<DashboardSection>(), DashboardSection::devices);
    }

    // A new view takes its selection from the router, then keeps list, router and page in step in
    // both directions.
    void startsOnThisMacAndFollowsTheRouter() {
        ScreenHarness h;
        AppRouter router;
        auto* view = new DashboardView(h.store(), router);
        h.show(view);
        QListWidget* list = view->sidebar()->list();
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(view->pageHolder()->identity(), std::optional<QString>(QStringLiteral("thisMac")));

        // The menu's Ctrl+4 moves the router; the highlight and the page follow.
        router.setSection(DashboardSection::devices);
        // Each check follows h.settle(), giving the view its turn to apply the router change
        // before the list and page are read.
        h.settle();
        // Row 3 is devices in the allCases order.
        QCOMPARE(list->currentRow(), 3);
        QVERIFY(list->item(3)->isSelected());
        QCOMPARE(view->pageHolder()->identity(), std::optional<QString>(QStringLiteral("devices")));

        // Choosing a row moves the router.
        list->setCurrentRow(4);
        h.settle();
        // Selecting row 4 (account) must reach the router and rebuild the page with the identity
        // "account".
        QCOMPARE(router.section(), DashboardSection::account);
        QCOMPARE(view->pageHolder()->identity(), std::optional<QString>(QStringLiteral("account")));
    }

    // The router starts on providers. After the list's selection is cleared, the router keeps
    // providers and row 2 is selected again, exactly one item.
    void anEmptySelectionIsNeverKept() {
        ScreenHarness h;
        AppRouter router;
        router.setSection(DashboardSection::providers);
        auto* view = new DashboardView(h.store(), router);
        h.show(view);
        QListWidget* list = view->sidebar()->list();
        list->clearSelection();
        h.settle();
        QCOMPARE(router.section(), DashboardSection::providers);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first(), list->item(2));
        // A click on the empty area under the rows changes nothing either.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(20, list->viewport()->height() - 4));
        // A Ctrl-click on empty space in the viewport is another way a list can lose its
        // selection. The router and the single selection must survive it.
        h.settle();
        QCOMPARE(router.section(), DashboardSection::providers);
        QCOMPARE(list->selectedItems().size(), 1);
    }

    // Pages are rebuilt on section changes, not on store changes. After the connection changes,
    // currentPage is still the same widget. After the switch to folders, that page has been
    // deleted, which the QPointer shows by turning null.
    void eachSectionChangeMakesANewPage() {
        ScreenHarness h;
        AppRouter router;
        auto* view = new DashboardView(h.store(), router);
        h.show(view);
        QPointer<QWidget> first = view->currentPage();
        QVERIFY(first);
        // A store change keeps the page.
        h.store().setConnection(ConnectionState::online);
        h.settle();
        QCOMPARE(view->currentPage(), first.data());
        router.setSection(DashboardSection::folders);
        h.settle();
        QVERIFY(first.isNull());
        router.setSection(DashboardSection::thisMac);
        h.settle();
        QVERIFY(view->currentPage());
        // generation counts the pages built: thisMac when shown, then folders, then thisMac again
        // gives 3. Going back to an earlier section still builds a fresh page.
        QCOMPARE(view->pageHolder()->generation(), 3);
    }

    // With no providers, the badge text stays hidden and row 2 reads just "Providers". Two
    // auth_required providers out of three make it visible with "2" and update both the badge's
    // accessible name and the row's AccessibleTextRole.
    void badgesFollowTheStore() {
        ScreenHarness h;
        AppRouter router;
        auto* view = new DashboardView(h.store(), router);
        h.show(view);
        auto* count = byObjectName<VTText>(view, QStringLiteral("providersBadgeText"));
        QVERIFY(count);
        QVERIFY(!count->isVisible());
        QCOMPARE(view->sidebar()->list()->item(2)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Providers"));

        h.store().setProviders({provider("a", "auth_required"), provider("b", "ready"), provider("c", "auth_required")});
        h.settle();
        QVERIFY(count->isVisible());
        QCOMPARE(count->text(), QStringLiteral("2"));
        QCOMPARE(count->accessibleName(), QStringLiteral("2 signed out"));
        QCOMPARE(view->sidebar()->list()->item(2)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Providers, 2 signed out"));

        // The dot's role follows the store's thisMacStatus. Its accessible name joins macName with
        // the status label, while row 0 uses the title "This Mac" instead of the Mac's name.
        auto* dot = byObjectName<VTStatusDot>(view, QStringLiteral("thisMacStatusDot"));
        QVERIFY(dot);
        const VTStatusValue status = h.store().thisMacStatus();
        QCOMPARE(dot->role(), status.role());
        QVERIFY(!dot->isLive());
        QCOMPARE(dot->accessibleName(), h.store().macName() + ", " + status.label());
        QCOMPARE(view->sidebar()->list()->item(0)->data(Qt::AccessibleTextRole).toString(),
                 "This Mac, " + status.label());
    }

    // The sidebar starts at idealWidth. Requested sizes of 80 px and 600 px are held to
    // minimumWidth and maximumWidth.
    void sidebarWidthIsClamped() {
        ScreenHarness h;
        AppRouter router;
        auto* view = new DashboardView(h.store(), router);
        h.show(view);
        QCOMPARE(view->sidebar()->width(), DashboardSidebar::idealWidth);
        view->setSizes({80, 900});
        h.settle();
        QCOMPARE(view->sidebar()->width(), DashboardSidebar::minimumWidth);
        view->setSizes({600, 380});
        h.settle();
        QCOMPARE(view->sidebar()->width(), DashboardSidebar::maximumWidth);
        // At the maximum width, the version text still shows and its accessible name begins with
        // "Version ".
        QVERIFY(view->sidebar()->versionText()->isVisible());
        QCOMPARE(view->sidebar()->versionText()->accessibleName().left(8), QStringLiteral("Version "));
    }

    // The section lives in the router, not the view. A second view built after the first is closed
    // opens on account, with row 4 current.
    void leavingKeepsTheSection() {
        ScreenHarness h;
        AppRouter router;
        router.setSection(DashboardSection::account);
        auto* view = new DashboardView(h.store(), router);
        h.show(view);
        h.close();
        auto* again = new DashboardView(h.store(), router);
        h.show(again);
        QCOMPARE(again->pageHolder()->identity(), std::optional<QString>(QStringLiteral("account")));
        QCOMPARE(again->sidebar()->list()->currentRow(), 4);
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(DashboardFrameTest)
#include "tst_DashboardFrame.moc"
