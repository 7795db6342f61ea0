#pragma once

#include "desktop-driver/gate/IdleTimeSource.h"
#include "desktop-driver/gate/MessageGating.h"

#include <memory>

namespace veltrune::driver {

// The gate of a driver without a display for the banner: "idle" when the user has been away
// for at least the threshold, otherwise the caller's automatic decision at once.
class AutomaticGate final : public MessageGating {
public:
    explicit AutomaticGate(std::shared_ptr<const IdleTimeSource> idleTime);

    GateDecision gate(double idleThreshold, const std::string& message, const std::string& detail,
                      std::chrono::system_clock::time_point deadline, bool autoApprove) override;

private:
    std::shared_ptr<const IdleTimeSource> m_idleTime;
};

} // namespace veltrune::driver
