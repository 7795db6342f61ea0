#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"

namespace veltrune::driver {

// Linux has no per-process accessibility permission: a process of the user may drive other
// apps as soon as the desktop's accessibility bus is running and its registry answers.
// Without the bus the driver is not trusted, as an untrusted process is on the original
// platform; there is no system prompt to show.
class AtspiTrust final : public AccessibilityTrust {
public:
    bool isTrusted() const override;
    void requestPrompt() override {}
};

} // namespace veltrune::driver
