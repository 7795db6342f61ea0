#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"

namespace veltrune::driver {

// This machine offers no accessibility access the driver can use yet: never trusted, and
// there is no system prompt to show.
class UnavailableAccessibility final : public AccessibilityTrust {
public:
    bool isTrusted() const override { return false; }
    void requestPrompt() override {}
};

} // namespace veltrune::driver
