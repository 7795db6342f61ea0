#pragma once

#include "desktop-driver/gate/ApprovalBanner.h"
#include "desktop-driver/gate/IdleTimeSource.h"
#include "desktop-driver/gate/MessageGating.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace veltrune::driver {

// The gate with a banner. When nobody has used this computer for at least the threshold it
// answers "idle" at once; otherwise it shows one banner at a time on the main thread and
// waits for the person's choice or the deadline, when the caller's automatic decision
// applies. Further gates wait for the current banner to end.
class AskOnMac final : public MessageGating {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `mainThread` is an object of the main thread (the application); the banners are made,
    // shown and closed through its event loop, which must never wait for a gate.
    AskOnMac(std::shared_ptr<const IdleTimeSource> idleTime, ApprovalBanner::Factory makeBanner, QObject* mainThread,
             Clock now = std::chrono::system_clock::now);

    // Blocks the calling thread until there is a decision. Must not run on the main thread.
    GateDecision gate(double idleThreshold, const std::string& message, const std::string& detail,
                      std::chrono::system_clock::time_point deadline, bool autoApprove) override;

    // The display is gone: every open gate ends at once with its automatic decision (or the
    // choice already made), and every later gate decides automatically at once, as without
    // a display. The main thread is never waited for again. Any thread.
    void abandon();

private:
    struct Exchange;

    std::shared_ptr<const IdleTimeSource> m_idleTime;
    ApprovalBanner::Factory m_makeBanner;
    QObject* m_mainThread;
    Clock m_now;
    // One banner at a time.
    std::mutex m_lock;
    // The gate waiting for a choice, if any; guarded by m_openLock.
    std::mutex m_openLock;
    std::shared_ptr<Exchange> m_open;
    bool m_abandoned = false;
};

} // namespace veltrune::driver
