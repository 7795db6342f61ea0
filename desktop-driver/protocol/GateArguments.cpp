#include "desktop-driver/protocol/GateArguments.h"

#include <algorithm>

namespace veltrune::driver {

namespace {

constexpr double defaultWindow = 60.0;
constexpr double shortestWindow = 5.0;
constexpr double longestWindow = 900.0;

} // namespace

GateArguments GateArguments::from(const Arguments& args, std::chrono::system_clock::time_point now) {
    using Seconds = std::chrono::duration<double>;
    // The window is worked out in seconds from now, so that a deadline far outside the
    // clock's range never has to become a point in time before it is clamped.
    double window = defaultWindow;
    if (const auto deadlineMs = args.doubleValue("deadlineMs")) {
        const double nowSeconds = std::chrono::duration_cast<Seconds>(now.time_since_epoch()).count();
        window = *deadlineMs / 1000.0 - nowSeconds;
    }
    window = std::clamp(window, shortestWindow, longestWindow);

    GateArguments gate;
    gate.deadline = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(Seconds(window));
    gate.idleThreshold = args.doubleValue("idleSeconds").value_or(120.0);
    gate.message = args.string("message").value_or("Send phone message now?");
    gate.detail = args.string("detail").value_or(std::string());
    gate.autoApprove = args.string("autoDecision") != std::optional<std::string>("reject");
    return gate;
}

} // namespace veltrune::driver
