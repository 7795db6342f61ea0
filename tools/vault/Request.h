#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrune::vault {

// The helper's request: one JSON object. Keys other than these are ignored.
struct Request {
    // "read", "write", "repair" or "remove", compared exactly.
    std::string action;
    // The keychain account, UTF-8.
    std::string account;
    // The secret to store (UTF-8 bytes as received); used by "write" only. Absent and null
    // are the same.
    std::optional<std::string> secret;

    // Strict decoding: the text must be one JSON object whose "action" and "account" are
    // strings and whose "secret", when present, is a string or null. Throws
    // nlohmann::json::exception otherwise (including text that is not valid UTF-8).
    static Request decode(std::string_view json);
};

} // namespace veltrune::vault
