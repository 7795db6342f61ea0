#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"
#include "desktop-driver/desktop/DesktopOperating.h"
#include "desktop-driver/server/DriverServer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace veltrune::driver {

// The process's fixed values. The program uses the defaults; only the test build of the
// driver changes them (shorter time-outs, a scripted desktop).
struct DriverOptions {
    std::chrono::milliseconds receiveTimeout = DriverServer::defaultReceiveTimeout;
    std::chrono::duration<double> idleExit = DriverServer::idleExit;
    std::chrono::milliseconds idleCheckPeriod{60000};
    // The accessibility trust; unset: this machine's.
    std::shared_ptr<AccessibilityTrust> trust;
    // Makes the desktop operations; unset: the operations of this machine.
    std::function<std::unique_ptr<DesktopOperating>(std::shared_ptr<const AccessibilityTrust>)> makeDesktop;
};

} // namespace veltrune::driver
