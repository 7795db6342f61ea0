#pragma once

#include "desktop-driver/protocol/Arguments.h"

#include <optional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// One request line, read member by member. Each member falls back to its default when it
// is missing or of another type; "v" and "token" decide whether the request is authorised.
struct Request {
    std::string id;
    nlohmann::json version;
    std::optional<std::string> token;
    bool passive = false;
    std::string op;
    Arguments args;

    // The bytes before the line feed; absent when they are not JSON or not an object.
    static std::optional<Request> parse(std::string_view line);

    // "v" is the integer driverProtocolVersion and "token" equals `expectedToken`.
    bool isAuthorizedBy(std::string_view expectedToken) const;
};

} // namespace veltrune::driver
