#pragma once

#include "desktop-driver/desktop/ClaudeDesktop.h"

#include <memory>

namespace veltrune::driver {

// The accessibility trust of this machine.
std::shared_ptr<AccessibilityTrust> machineAccessibilityTrust();

// What ClaudeDesktop reaches on this machine: the app locator, the accessibility service,
// key events and the monotonic clock, with the given trust.
ClaudeDesktop::Platform machineDesktopPlatform(std::shared_ptr<const AccessibilityTrust> trust);

} // namespace veltrune::driver
