/*
 * Decides at once without asking anyone: idle when the idle time is at least the threshold, else
 * the caller's automatic choice; the message, detail and deadline are never read.
 */
#include "desktop-driver/gate/AutomaticGate.h"

#include <utility>

namespace veltrune::driver {

AutomaticGate::AutomaticGate(std::shared_ptr<const IdleTimeSource> idleTime) : m_idleTime(std::move(idleTime)) {}

GateDecision AutomaticGate::gate(double idleThreshold, const std::string&, const std::string&,
                                 std::chrono::system_clock::time_point, bool autoApprove) {
    if (m_idleTime->idleSeconds() >= idleThreshold) {
        return GateDecision::idle;
    }
    return autoApprove ? GateDecision::autoApproved : GateDecision::autoRejected;
}

} // namespace veltrune::driver
