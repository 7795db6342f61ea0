/*
 * Works out what each sidebar row shows beside its title and how it reads aloud, from the
 * machine's status, the Mac's name and the number of signed-out providers. The badge and the
 * whole-row label are separate switches over the same sections, each naming every enumerator. Both
 * are pure functions of their arguments, so the sidebar can call them on every store change.
 */
#include "VeltruneSetup/dashboard/DashboardPresenter.h"

namespace veltrune {

int providersSignedOutCount(const std::vector<ProviderInstallation>& providers) {
    int count = 0;
    for (const ProviderInstallation& provider : providers) {
        // Exact, case-sensitive match: "auth_required" counts, while empty text or "Auth_Required"
        // does not.
        if (provider.health == QStringLiteral("auth_required")) {
            ++count;
        }
    }
    return count;
}

SidebarBadge sidebarBadge(DashboardSection section, const VTStatusValue& thisMacStatus, const QString& macName,
                          int signedOutProviders) {
    SidebarBadge badge;
    switch (section) {
    case DashboardSection::thisMac:
        badge.kind = SidebarBadge::Kind::statusDot;
        badge.role = thisMacStatus.role();
        // For example, a Mac named "Studio" with status label "Online" is spoken as "Studio,
        // Online".
        badge.spokenLabel = macName + QStringLiteral(", ") + thisMacStatus.label();
        break;
    case DashboardSection::providers:
        // A count of zero, or a negative one, leaves the default badge: kind none with empty text.
        if (signedOutProviders > 0) {
            badge.kind = SidebarBadge::Kind::count;
            badge.role = VTRole::warning;
            badge.text = QString::number(signedOutProviders);
            badge.spokenLabel = badge.text + QStringLiteral(" signed out");
        }
        break;
    case DashboardSection::folders:
    case DashboardSection::devices:
    case DashboardSection::account:
        break;
    }
    return badge;
}

QString sidebarAccessibilityLabel(DashboardSection section, const VTStatusValue& thisMacStatus,
                                  int signedOutProviders) {
    switch (section) {
    case DashboardSection::thisMac:
        return QStringLiteral("This Mac, ") + thisMacStatus.label();
    case DashboardSection::providers:
        if (signedOutProviders > 0) {
            return QStringLiteral("Providers, ") + QString::number(signedOutProviders) + QStringLiteral(" signed out");
        }
        return QStringLiteral("Providers");
    case DashboardSection::folders:
    case DashboardSection::devices:
    case DashboardSection::account:
        return DashboardSections::title(section);
    }
    // Reached only for a value outside the enum; the row then has an empty label.
    return {};
}

} // namespace veltrune
