/*
 * Gives each section its stored raw name, display title, symbol name and 1-based position, and
 * builds the Ctrl+digit shortcut from that position. fromRawValue and position both search
 * allCases, so their order and coverage follow that array.
 */
#include "VeltruneSetup/dashboard/DashboardSection.h"

namespace veltrune::DashboardSections {

QString rawValue(DashboardSection section) {
    switch (section) {
    case DashboardSection::thisMac: return QStringLiteral("thisMac");
    case DashboardSection::folders: return QStringLiteral("folders");
    case DashboardSection::providers: return QStringLiteral("providers");
    case DashboardSection::devices: return QStringLiteral("devices");
    case DashboardSection::account: return QStringLiteral("account");
    }
    // Empty text for a value outside the enum; fromRawValue never returns such a value, since it
    // scans only allCases.
    return {};
}

std::optional<DashboardSection> fromRawValue(const QString& raw) {
    for (DashboardSection section : allCases) {
        // The comparison is case-sensitive: "thisMac" matches, while "thismac" or "ThisMac" gives
        // none.
        if (rawValue(section) == raw) {
            return section;
        }
    }
    return std::nullopt;
}

QString title(DashboardSection section) {
    switch (section) {
    case DashboardSection::thisMac: return QStringLiteral("This Mac");
    case DashboardSection::folders: return QStringLiteral("Folders");
    case DashboardSection::providers: return QStringLiteral("Providers");
    case DashboardSection::devices: return QStringLiteral("Devices");
    case DashboardSection::account: return QStringLiteral("Account");
    }
    return {};
}

QString symbol(DashboardSection section) {
    switch (section) {
    case DashboardSection::thisMac: return QStringLiteral("desktopcomputer");
    case DashboardSection::folders: return QStringLiteral("folder");
    case DashboardSection::providers: return QStringLiteral("key.horizontal");
    case DashboardSection::devices: return QStringLiteral("laptopcomputer.and.iphone");
    case DashboardSection::account: return QStringLiteral("person.crop.circle");
    }
    return {};
}

int position(DashboardSection section) {
    for (std::size_t index = 0; index < allCases.size(); ++index) {
        if (allCases[index] == section) {
            return static_cast<int>(index) + 1;
        }
    }
    // 0 marks a section absent from allCases; every enumerator is listed there.
    return 0;
}

QKeySequence shortcut(DashboardSection section) {
    // The digit keys follow Key_0 in order, so the position is added to it: providers at position
    // 3 gives Key_3, hence Ctrl+3.
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + position(section)));
}

} // namespace veltrune::DashboardSections
