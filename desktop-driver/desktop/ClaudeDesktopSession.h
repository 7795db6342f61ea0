#pragma once

#include "desktop-driver/ax/AxApp.h"
#include "desktop-driver/desktop/RunningApp.h"

#include <memory>
#include <string>

namespace veltrune::driver {

// One attachment to the running Claude Desktop, made afresh by every operation.
struct ClaudeDesktopSession {
    RunningApp app;
    std::shared_ptr<AxApp> root;
    AxElement window;
    // The app's short version; empty when it could not be read.
    std::string version;
};

} // namespace veltrune::driver
