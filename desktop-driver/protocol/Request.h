#pragma once

#include "desktop-driver/protocol/Arguments.h"

#include <cstddef>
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

    // Deeper lines are refused like text that is not JSON. Copying, comparing or writing a
    // JSON value recurses once per level, and a 4 MiB line could otherwise nest two million
    // levels deep, far more than a thread's stack holds.
    static constexpr std::size_t maxNesting = 512;

    // The bytes before the line feed; absent when they are not JSON, not an object, or hold
    // arrays or objects more than maxNesting levels deep.
    static std::optional<Request> parse(std::string_view line);

    // "v" is the integer driverProtocolVersion and "token" equals `expectedToken`.
    bool isAuthorizedBy(std::string_view expectedToken) const;
};

} // namespace veltrune::driver
