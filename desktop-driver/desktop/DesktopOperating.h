#pragma once

#include "desktop-driver/protocol/Arguments.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace veltrune::driver {

// The nine Claude Desktop operations the server hosts. The server calls them one at a time
// on its accessibility queue; each returns its result object or throws (a DriverError, or
// anything else, which becomes "internal").
class DesktopOperating {
public:
    virtual ~DesktopOperating() = default;

    virtual nlohmann::json state() = 0;
    virtual nlohmann::json statuses(const std::vector<std::string>& titles, const std::optional<std::string>& project) = 0;
    virtual nlohmann::json sessions() = 0;
    virtual nlohmann::json readInteraction(const std::string& title, const std::optional<std::string>& project) = 0;

    // The acting operations read their arguments themselves.
    virtual nlohmann::json submit(const Arguments& args) = 0;
    virtual nlohmann::json stop(const Arguments& args) = 0;
    virtual nlohmann::json answer(const Arguments& args) = 0;
    virtual nlohmann::json rename(const Arguments& args) = 0;
    virtual nlohmann::json archive(const Arguments& args) = 0;
};

} // namespace veltrune::driver
