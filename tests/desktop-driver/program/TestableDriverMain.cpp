// veltrune-desktop-driver-testable: the driver with the knobs its tests need and that the
// real program never reads. Environment (all optional, in milliseconds):
//   VELTRUNE_DRIVER_TEST_RECEIVE_TIMEOUT_MS  per-read receive timeout (10000)
//   VELTRUNE_DRIVER_TEST_IDLE_EXIT_MS        idle limit (900000)
//   VELTRUNE_DRIVER_TEST_IDLE_CHECK_MS       idle check period (60000)
//   VELTRUNE_DRIVER_TEST_DESKTOP_DELAY_MS    makes the desktop operations ScriptedDesktop
//                                            with this delay
//   VELTRUNE_DRIVER_TEST_SIMULATOR           a file with the JSON state of a simulated
//                                            Claude Desktop: the real desktop operations
//                                            then drive it, in virtual time
//   VELTRUNE_DRIVER_TEST_TYPE_FOR_PID        a process id: the desktop operations are
//                                            TypingDesktop, typing into its windows
#include "ScriptedDesktop.h"
#include "SimulatedDesktop.h"
#include "TypingDesktop.h"

#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/process/DriverProcess.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

std::optional<std::chrono::milliseconds> milliseconds(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::stoll(value));
}

} // namespace

int main(int argc, char** argv) {
    veltrune::driver::DriverOptions options;
    if (const auto timeout = milliseconds("VELTRUNE_DRIVER_TEST_RECEIVE_TIMEOUT_MS")) {
        options.receiveTimeout = *timeout;
    }
    if (const auto idle = milliseconds("VELTRUNE_DRIVER_TEST_IDLE_EXIT_MS")) {
        options.idleExit = *idle;
    }
    if (const auto period = milliseconds("VELTRUNE_DRIVER_TEST_IDLE_CHECK_MS")) {
        options.idleCheckPeriod = *period;
    }
    if (const auto delay = milliseconds("VELTRUNE_DRIVER_TEST_DESKTOP_DELAY_MS")) {
        options.makeDesktop = [delay = *delay](auto) { return std::make_unique<ScriptedDesktop>(delay); };
    }
    if (const char* simulator = std::getenv("VELTRUNE_DRIVER_TEST_SIMULATOR")) {
        using namespace veltrune::driver;
        std::ifstream file(simulator);
        auto desktop = SimulatedDesktop::make(SimulatedDesktopState::fromJson(nlohmann::json::parse(file)));
        options.trust = std::shared_ptr<AccessibilityTrust>(desktop, static_cast<AccessibilityTrust*>(desktop.get()));
        options.makeDesktop = [desktop](auto) { return std::make_unique<ClaudeDesktop>(desktop->platform()); };
    }
    if (const char* pid = std::getenv("VELTRUNE_DRIVER_TEST_TYPE_FOR_PID")) {
        options.makeDesktop = [pid = std::stoi(pid)](auto) { return std::make_unique<TypingDesktop>(pid); };
    }
    return veltrune::driver::runDriver(argc, argv, std::move(options));
}
