/*
 * Maps each dashboard section to a newly built page that shares the given store. The switch names
 * every enumerator, so the placeholder below it serves only a value outside the enum.
 */
#include "VeltruneSetup/dashboard/DashboardPages.h"

#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/dashboard/AccountPage.h"
#include "VeltruneSetup/dashboard/DevicesPage.h"
#include "VeltruneSetup/dashboard/FoldersPage.h"
#include "VeltruneSetup/dashboard/ProvidersPage.h"
#include "VeltruneSetup/dashboard/ThisMacPage.h"

namespace veltrune {

namespace {

// A section whose page is not in this build yet: its title and nothing else.
QWidget* pagePlaceholder(DashboardSection section) {
    auto* page = new VTPage(DashboardSections::title(section));
    page->setObjectName(QStringLiteral("pagePlaceholder"));
    return page;
}

} // namespace

QWidget* makeDashboardPage(DashboardSection section, SetupStore& store) {
    switch (section) {
    case DashboardSection::thisMac:
        return new ThisMacPage(store);
    case DashboardSection::folders:
        return new FoldersPage(store);
    case DashboardSection::providers:
        return new ProvidersPage(store);
    case DashboardSection::devices:
        return new DevicesPage(store);
    case DashboardSection::account:
        return new AccountPage(store);
    }
    // Reached only when `section` holds no named enumerator, such as an integer cast to the enum;
    // title() gives empty text for such a value, so the page has an empty title.
    return pagePlaceholder(section);
}

} // namespace veltrune
