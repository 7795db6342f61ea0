#include "desktop-driver/atspi/AtspiTrust.h"

#include "desktop-driver/atspi/AccessibilityBus.h"

namespace veltrune::driver {

bool AtspiTrust::isTrusted() const { return AccessibilityBus::registryAnswers(); }

} // namespace veltrune::driver
