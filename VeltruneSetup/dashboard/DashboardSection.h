#pragma once

#include <QKeySequence>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace veltrune {

// The dashboard's sections, in the order of the sidebar and of the menu.
enum class DashboardSection { thisMac, folders, providers, devices, account };

namespace DashboardSections {

// The five sections in sidebar order.
inline constexpr std::array<DashboardSection, 5> allCases = {
    DashboardSection::thisMac, DashboardSection::folders, DashboardSection::providers,
    DashboardSection::devices, DashboardSection::account,
};

// "thisMac", "folders", "providers", "devices", "account": the section's identity.
QString rawValue(DashboardSection section);
// The section whose raw value is exactly `raw`; none for any other text.
std::optional<DashboardSection> fromRawValue(const QString& raw);
// The display name: "This Mac", "Folders", "Providers", "Devices", "Account".
QString title(DashboardSection section);
// The name of the symbol beside the title.
QString symbol(DashboardSection section);
// The 1-based position in allCases: the digit of the section's key equivalent.
int position(DashboardSection section);
// The menu's key equivalent: Ctrl with the section's digit (Ctrl+1 for This Mac ... Ctrl+5 for
// Account).
QKeySequence shortcut(DashboardSection section);

} // namespace DashboardSections

inline std::size_t qHash(DashboardSection section, std::size_t seed = 0) noexcept {
    return static_cast<std::size_t>(section) ^ seed;
}

} // namespace veltrune
