#pragma once

#include "desktop-driver/protocol/DriverError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace veltrune::driver {

// The two reply shapes.
namespace reply {

// {"id": id, "ok": true, "result": result}
nlohmann::json success(const std::string& id, nlohmann::json result);
// {"id": id, "ok": false, "error": {"code", "message", "sent"}}
nlohmann::json failure(const std::string& id, const DriverError& error);

} // namespace reply

} // namespace veltrune::driver
