#pragma once

#include "desktop-driver/gate/GateDecision.h"

#include <chrono>
#include <string>

namespace veltrune::driver {

// Asks the person at this computer whether a message from the phone may be sent. Blocks
// the calling thread until there is a decision; it never fails. Called on connection
// threads, any number at once.
class MessageGating {
public:
    virtual ~MessageGating() = default;

    virtual GateDecision gate(double idleThreshold, const std::string& message, const std::string& detail,
                              std::chrono::system_clock::time_point deadline, bool autoApprove) = 0;
};

} // namespace veltrune::driver
