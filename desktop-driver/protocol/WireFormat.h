#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace veltrune::driver {

// The byte forms the driver writes: compact JSON, UTF-8, with every "/" inside a string
// written as the escape \/, so the descriptor and the replies match what callers expect
// byte for byte. Object keys come out in sorted order.
namespace wire {

// Throws nlohmann::json::exception when the value holds text that is not UTF-8.
std::string serialize(const nlohmann::json& value);

// serialize() plus one line feed; "{}" plus a line feed when the value cannot be written.
std::string encodeLine(const nlohmann::json& value);

// Compares two texts byte by byte in time that depends only on their length.
bool constantTimeEquals(std::string_view left, std::string_view right);

} // namespace wire

} // namespace veltrune::driver
