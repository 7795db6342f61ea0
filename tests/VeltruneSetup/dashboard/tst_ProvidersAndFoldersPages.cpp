// The providers and folders pages: the re-check button, one refresh per activation while the page
// exists (none after it goes), and the folders page's empty state against the folders panel.
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/FoldersPage.h"
#include "VeltruneSetup/dashboard/ProvidersPage.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

// The providers endpoint for machine mac-1. Tests that gate it also count the GET requests made to
// it.
const QString providersPath = QStringLiteral("/v1/machines/mac-1/providers");

// Counts only entries that equal "GET " plus the path exactly, so other methods or extra query
// text on the same path are not counted. The qsizetype result is narrowed to int so it compares
// directly with QCOMPARE against int arithmetic.
int count(const QStringList& paths, const QString& path) { return static_cast<int>(paths.count("GET " + path)); }

} // namespace

class ProvidersAndFoldersPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no machine set, the subtitle uses the fixture's default name "Test Mac" and re-check is
    // disabled. Setting an online machine enables it and renames the subtitle. A refreshProviders
    // activity then swaps the button for the checking label, while the tooltip stays the same.
    void recheckEnablement() {
        GatedHarness g;
        g.gate(providersPath);
        auto* page = new ProvidersPage(g.store());
        g.h.show(page);
        QCOMPARE(page->subtitleText()->text(), QStringLiteral("Coding agents on Test Mac and whether they're ready."));
        QVERIFY(!page->recheckButton()->isEnabled());
        g.store().setMachine(onlineMachine());
        g.h.settle();
        QVERIFY(page->recheckButton()->isEnabled());
        QCOMPARE(page->subtitleText()->text(),
                 QStringLiteral("Coding agents on Ada's MacBook Pro and whether they're ready."));
        g.store().setActivities({StoreActivity::refreshProviders});
        g.h.settle();
        QVERIFY(!isShown(page->recheckButton()));
        QVERIFY(isShown(byObjectName<QWidget>(page, "checkingLabel")));
        QCOMPARE(page->recheckButton()->toolTip(), QStringLiteral("Ask this Mac to check every provider now"));
    }

    // Counts are taken relative to the number before activation, so requests made while the page
    // is first shown don't affect the result. Each activation must add exactly one GET.
    void oneRefreshPerActivation() {
        GatedHarness g;
        g.gate(providersPath);
        g.store().setMachine(onlineMachine());
        g.h.show(new ProvidersPage(g.store()));
        const int before = count(g.hosted->paths, providersPath);
        g.h.activate();
        QCOMPARE(count(g.hosted->paths, providersPath), before + 1);
        g.h.activate();
        QCOMPARE(count(g.hosted->paths, providersPath), before + 2);
        // Once the harness closes the page, a further activation must not reach it, so the count
        // stays at two above the start.
        g.h.close();
        g.h.activate();
        QCOMPARE(count(g.hosted->paths, providersPath), before + 2);
    }

    // Before the Mac is shared, the folders panel is not just hidden but absent (null). Sharing
    // replaces the empty card with a created, visible panel.
    void foldersEmptyStateUntilShared() {
        GatedHarness g;
        auto* page = new FoldersPage(g.store());
        g.h.show(page);
        QCOMPARE(page->subtitleText()->text(),
                 QStringLiteral("Your phone can open these folders on Test Mac and nothing else."));
        QVERIFY(isShown(page->emptyCard()));
        QVERIFY(showsText(page, QStringLiteral("This Mac isn't shared")));
        QVERIFY(showsText(page, QStringLiteral("Share this Mac on the This Mac page to choose folders.")));
        QVERIFY(!page->foldersPanel());
        g.h.snapshot(QStringLiteral("dashboard-folders-not-shared"));
        g.store().setLocal(sharedLocal(StoreFixture::defaultUser()));
        g.h.settle();
        QVERIFY(!isShown(page->emptyCard()));
        // The non-null check comes first so that a missing panel fails here instead of inside
        // isShown.
        QVERIFY(page->foldersPanel());
        QVERIFY(isShown(page->foldersPanel()));
    }

    // Gating the providers path and loading a healthy Mac keeps the snapshot's contents fixed.
    void providersPicture() {
        GatedHarness g;
        g.gate(providersPath);
        healthyMac(g.store());
        g.h.show(new ProvidersPage(g.store()));
        g.h.snapshot(QStringLiteral("dashboard-providers"));
    }
};

QTEST_MAIN(ProvidersAndFoldersPagesTest)
#include "tst_ProvidersAndFoldersPages.moc"
