#pragma once

#include "desktop-driver/protocol/Arguments.h"

#include <chrono>
#include <string>

namespace veltrune::driver {

// What a "gate" request asks for, with its defaults applied and its deadline clamped to
// between 5 and 900 seconds from now.
struct GateArguments {
    double idleThreshold = 120.0;
    std::string message;
    std::string detail;
    std::chrono::system_clock::time_point deadline;
    bool autoApprove = true;

    static GateArguments from(const Arguments& args, std::chrono::system_clock::time_point now);
};

} // namespace veltrune::driver
