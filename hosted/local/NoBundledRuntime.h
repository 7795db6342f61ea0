#pragma once

#include "hosted/local/RuntimeInstalling.h"

namespace veltrune {

// For builds that carry no agent service: nothing ever needs installing, and installing
// succeeds at once without running anything.
class NoBundledRuntime : public RuntimeInstalling {
public:
    bool needsInstall() override { return false; }
    QCoro::Task<void> install() override;
};

} // namespace veltrune
