#pragma once

#include "desktop-driver/protocol/Arguments.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// One request line, read member by member. Each member falls back to its default when it
// is missing or of another type; "v" and "token" decide whether the request is authorised.
//
// Reading is split in two so that a caller without the token costs no more memory than its
// line: parse() checks the whole line and keeps only the small members in one streaming
// pass, without building a tree; arguments() builds the tree of "args" once the request has
// been authorised.
struct Request {
    std::string id;
    nlohmann::json version;  // a scalar; null when "v" is missing, an array or an object
    std::optional<std::string> token;
    bool passive = false;
    std::string op;

    // Deeper lines are refused like text that is not JSON. Copying, comparing or writing a
    // JSON value recurses once per level, and a 4 MiB line could otherwise nest two million
    // levels deep, far more than a thread's stack holds.
    static constexpr std::size_t maxNesting = 512;

    // Strings whose escaped form runs to this many bytes are never copied by the parser: it
    // reads them as empty strings, and this pass checks them in the line itself and decodes
    // only those of the members it keeps. A line that is nearly all one string then costs
    // little more than the line.
    static constexpr std::size_t longString = 4096;

    // The bytes before the line feed; absent when they are not JSON, not an object, hold a
    // zero byte anywhere, or hold arrays or objects more than maxNesting levels deep.
    // `longStringBytes` is for tests of the long-string path.
    static std::optional<Request> parse(std::string_view line, std::size_t longStringBytes = longString);

    // The "args" object of a line that parse() accepted (empty arguments when it is missing
    // or not an object). Only the "args" member is built as a tree.
    static Arguments arguments(std::string_view line);

    // "v" is the integer driverProtocolVersion and "token" equals `expectedToken`.
    bool isAuthorizedBy(std::string_view expectedToken) const;
};

} // namespace veltrune::driver
