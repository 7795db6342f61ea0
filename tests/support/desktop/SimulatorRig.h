#pragma once

#include "SimulatedDesktop.h"

#include "desktop-driver/desktop/ClaudeDesktop.h"

#include <memory>
#include <string_view>

namespace veltrune::driver {

// A simulated Claude Desktop and the automation object that drives it.
struct SimulatorRig {
    std::shared_ptr<SimulatedDesktop> app;
    std::unique_ptr<ClaudeDesktop> desktop;

    explicit SimulatorRig(SimulatedDesktopState state)
        : app(SimulatedDesktop::make(std::move(state))), desktop(std::make_unique<ClaudeDesktop>(app->platform())) {}
    // From the state's JSON form.
    explicit SimulatorRig(std::string_view json)
        : SimulatorRig(SimulatedDesktopState::fromJson(nlohmann::json::parse(json))) {}

    SimulatedDesktopState& state() { return app->state(); }
    // Seconds of virtual time since `start`.
    double since(double start) { return app->clock().now() - start; }
    double now() { return app->clock().now(); }
    ShownPage shown() { return ClaudeDesktop::shown(ClaudeDesktop::codeWindow(app->root())); }
};

} // namespace veltrune::driver
