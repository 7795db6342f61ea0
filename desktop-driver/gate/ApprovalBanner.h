#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace veltrune::driver {

// The panel on which the person at this computer approves or rejects one message from the
// phone. Made, shown and closed on the main thread only; shown once, never reopened.
class ApprovalBanner {
public:
    // Called at most once, on the main thread: true for approve, false for reject.
    using Completion = std::function<void(bool approved)>;

    // What one banner shows.
    struct Request {
        std::string message;
        std::string detail;
        std::chrono::system_clock::time_point deadline;
        bool autoApprove = true;
    };

    // Makes a banner, not yet visible. Runs on the main thread.
    using Factory = std::function<std::unique_ptr<ApprovalBanner>(const Request& request, Completion completion)>;

    virtual ~ApprovalBanner() = default;

    virtual void show() = 0;
    // Drops the completion, so that a later choice does nothing, and hides the banner.
    // Safe to call more than once.
    virtual void close() = 0;
};

} // namespace veltrune::driver
