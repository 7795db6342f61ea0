/*
 * Builds the platform ClaudeDesktop uses on this machine. Only the wait clock is a system
 * implementation, and the caller's trust is kept as given. The locator, accessibility and
 * key-sending pieces are the Unavailable classes, so no app is ever found installed or running.
 */
#include "desktop-driver/desktop/MachineDesktopPlatform.h"

#include "desktop-driver/ax/SystemWaitClock.h"
#include "desktop-driver/ax/UnavailableAccessibility.h"
#include "desktop-driver/ax/UnavailableAxSystem.h"
#include "desktop-driver/ax/UnavailableKeySender.h"
#include "desktop-driver/desktop/UnavailableDesktopAppLocator.h"

namespace veltrune::driver {

std::shared_ptr<AccessibilityTrust> machineAccessibilityTrust() { return std::make_shared<UnavailableAccessibility>(); }

ClaudeDesktop::Platform machineDesktopPlatform(std::shared_ptr<const AccessibilityTrust> trust) {
    // The values follow Platform's field order: trust, locator, accessibility, keys, clock.
    return {
        std::move(trust),
        std::make_shared<UnavailableDesktopAppLocator>(),
        std::make_shared<UnavailableAxSystem>(),
        std::make_shared<UnavailableKeySender>(),
        std::make_shared<SystemWaitClock>(),
    };
}

} // namespace veltrune::driver
