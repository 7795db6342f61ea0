#include "desktop-driver/atspi/AtspiPlatform.h"

#include "desktop-driver/atspi/AccessibilityBus.h"
#include "desktop-driver/atspi/AtspiAppLocator.h"
#include "desktop-driver/atspi/AtspiKeySender.h"
#include "desktop-driver/atspi/AtspiSystem.h"
#include "desktop-driver/atspi/AtspiTrust.h"
#include "desktop-driver/ax/SystemWaitClock.h"
#include "desktop-driver/keys/X11TypingKeyboard.h"
#include "desktop-driver/keys/XTestKeySender.h"

#include <cstdlib>

namespace veltrune::driver::atspiPlatform {

void prepareProcess() {
    // Qt would otherwise run the default context on the main thread, beside the library's
    // own use of it on the accessibility thread.
    ::setenv("QT_NO_GLIB", "1", 1);
}

bool announce() { return AccessibilityBus::setEnabled(true); }

std::shared_ptr<AccessibilityTrust> trust() { return std::make_shared<AtspiTrust>(); }

ClaudeDesktop::Platform platform(std::shared_ptr<const AccessibilityTrust> trust) {
    return {
        std::move(trust),
        std::make_shared<AtspiAppLocator>(),
        std::make_shared<AtspiSystem>(),
        X11TypingKeyboard::available() ? std::shared_ptr<KeySender>(std::make_shared<XTestKeySender>())
                                       : std::shared_ptr<KeySender>(std::make_shared<AtspiKeySender>()),
        std::make_shared<SystemWaitClock>(),
    };
}

} // namespace veltrune::driver::atspiPlatform
