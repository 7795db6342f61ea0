#pragma once

#include "desktop-driver/desktop/DesktopAppLocator.h"

namespace veltrune::driver {

// This machine cannot tell where Claude Desktop is: it is neither installed nor running,
// and it cannot be started.
class UnavailableDesktopAppLocator final : public DesktopAppLocator {
public:
    std::optional<std::filesystem::path> installedLocation() override { return std::nullopt; }
    std::optional<RunningApp> running() override { return std::nullopt; }
    std::optional<std::string> version(const std::filesystem::path&) override { return std::nullopt; }
    std::optional<RunningApp> open(const std::filesystem::path&, double) override { return std::nullopt; }
    void activate(const RunningApp&) override {}
};

} // namespace veltrune::driver
