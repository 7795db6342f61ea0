/*
 * Maps stored raw numbers back to steps and gives each step its display title and the name of the
 * system symbol shown beside it.
 */
#include "hosted/store/SetupStep.h"

namespace veltrune::SetupSteps {

std::optional<SetupStep> fromRawValue(int rawValue) {
    // The bound is allCases' size, so 0 to 7 map to steps and any other number gives none,
    // including the 8 that next asks for after done.
    if (rawValue < 0 || rawValue >= static_cast<int>(allCases.size())) {
        return std::nullopt;
    }
    return static_cast<SetupStep>(rawValue);
}

QString title(SetupStep step) {
    switch (step) {
    case SetupStep::welcome: return QStringLiteral("Welcome");
    case SetupStep::account: return QStringLiteral("Account");
    case SetupStep::thisMac: return QStringLiteral("This Mac");
    case SetupStep::folders: return QStringLiteral("Folders");
    case SetupStep::providers: return QStringLiteral("Providers");
    case SetupStep::stayAvailable: return QStringLiteral("Stay available");
    case SetupStep::phone: return QStringLiteral("Your phone");
    case SetupStep::done: return QStringLiteral("Done");
    }
    // Reached only for a value outside the enumerators, such as one cast from an unchecked number;
    // it then gives an empty title.
    return {};
}

QString symbol(SetupStep step) {
    switch (step) {
    case SetupStep::welcome: return QStringLiteral("hand.wave");
    case SetupStep::account: return QStringLiteral("person.crop.circle");
    case SetupStep::thisMac: return QStringLiteral("desktopcomputer");
    case SetupStep::folders: return QStringLiteral("folder");
    case SetupStep::providers: return QStringLiteral("key.horizontal");
    case SetupStep::stayAvailable: return QStringLiteral("cup.and.saucer");
    case SetupStep::phone: return QStringLiteral("iphone");
    case SetupStep::done: return QStringLiteral("checkmark.seal");
    }
    return {};
}

} // namespace veltrune::SetupSteps
