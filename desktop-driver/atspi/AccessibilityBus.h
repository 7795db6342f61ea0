#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace veltrune::driver {

// The desktop's accessibility bus as plain D-Bus sees it, without the accessibility library:
// where it is, whether its registry answers, and the bus-wide switch that tells apps to
// expose their trees. The connections to the session bus and to the accessibility bus are
// made once and kept, and made anew when a bus closes one or a call on it fails; every call
// waits at most `timeout` for each answer; none of them starts a bus that is not running.
// Safe on any thread.
class AccessibilityBus final {
public:
    AccessibilityBus() = delete;

    static constexpr std::chrono::milliseconds timeout{3000};

    // The bus address: AT_SPI_BUS_ADDRESS, else what the session's bus launcher answers.
    static std::optional<std::string> address();
    // The bus is reachable and its registry answers.
    static bool registryAnswers();
    // Sets org.a11y.Status.IsEnabled: apps that start from now on build their trees.
    static bool setEnabled(bool enabled);
};

} // namespace veltrune::driver
