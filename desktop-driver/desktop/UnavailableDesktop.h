#pragma once

#include "desktop-driver/desktop/DesktopOperating.h"

namespace veltrune::driver {

// The desktop operations while no accessibility access is available: every one fails as an
// untrusted process does, with "not-trusted".
class UnavailableDesktop final : public DesktopOperating {
public:
    nlohmann::json state() override;
    nlohmann::json statuses(const std::vector<std::string>& titles, const std::optional<std::string>& project) override;
    nlohmann::json sessions() override;
    nlohmann::json readInteraction(const std::string& title, const std::optional<std::string>& project) override;
    nlohmann::json submit(const Arguments& args) override;
    nlohmann::json stop(const Arguments& args) override;
    nlohmann::json answer(const Arguments& args) override;
    nlohmann::json rename(const Arguments& args) override;
    nlohmann::json archive(const Arguments& args) override;
};

} // namespace veltrune::driver
