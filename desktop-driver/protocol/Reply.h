#pragma once

#include "desktop-driver/protocol/DriverError.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// The two reply shapes.
namespace reply {

// {"id": id, "ok": true, "result": result}
nlohmann::json success(const std::string& id, nlohmann::json result);
// {"id": id, "ok": false, "error": {"code", "message", "sent"}}
nlohmann::json failure(const std::string& id, const DriverError& error);

// The bytes of wire::encodeLine(failure(id, error)), handed to `write` piece by piece so that
// no copy of a long id is made: no piece is much longer than `pieceBytes`. Stops at the
// first piece `write` refuses. Used before a request is authorised, when the id is all a
// caller without the token controls.
void writeFailureLine(const std::string& id, const DriverError& error,
                      const std::function<bool(std::string_view)>& write, std::size_t pieceBytes = 65536);

} // namespace reply

} // namespace veltrune::driver
