#pragma once

#include "VeltruneSetup/dashboard/DashboardSection.h"

#include "hosted/records/ProviderInstallation.h"
#include "hosted/status/VTRole.h"
#include "hosted/status/VTStatusValue.h"

#include <QString>

#include <vector>

namespace veltrune {

// The providers whose health is exactly "auth_required" (any other health, unknown ones
// included, does not count): the Providers row's badge.
int providersSignedOutCount(const std::vector<ProviderInstallation>& providers);

// What a sidebar row shows after its title.
struct SidebarBadge {
    enum class Kind { none, statusDot, count };

    Kind kind = Kind::none;
    // statusDot: the dot's tone (it never pulses) and what it speaks.
    VTRole role = VTRole::neutral;
    // count: the number shown, in the warning colour.
    QString text;
    // What assistive technology reads for the badge.
    QString spokenLabel;

    bool operator==(const SidebarBadge&) const = default;
};

// The badge of `section`: This Mac a status dot in the machine's tone, spoken as the Mac's
// name, ", " and the status label; Providers the number of providers to sign in again, spoken
// as N " signed out" (nothing when N is 0); the other sections nothing.
SidebarBadge sidebarBadge(DashboardSection section, const VTStatusValue& thisMacStatus, const QString& macName,
                          int signedOutProviders);

// How a sidebar row reads as a whole: "This Mac, " and the status label; "Providers, " N
// " signed out" (plain "Providers" when N is 0); the other sections their titles.
QString sidebarAccessibilityLabel(DashboardSection section, const VTStatusValue& thisMacStatus,
                                  int signedOutProviders);

} // namespace veltrune
