#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include <memory>

namespace veltrune::driver {

// The driver's accessibility backend on Linux: AT-SPI through the accessibility bus.
namespace atspiPlatform {

// Leaves GLib's default main context to the accessibility thread: the accessibility library
// dispatches its messages there, and nothing else may run it. Call before the application
// object is made.
void prepareProcess();
// Sets the bus-wide switch that makes apps started from now on expose their trees; false
// when there is no accessibility bus.
bool announce();
std::shared_ptr<AccessibilityTrust> trust();
// The app locator, the accessibility service and the keys over AT-SPI, with the given trust.
ClaudeDesktop::Platform platform(std::shared_ptr<const AccessibilityTrust> trust);

} // namespace atspiPlatform

} // namespace veltrune::driver
