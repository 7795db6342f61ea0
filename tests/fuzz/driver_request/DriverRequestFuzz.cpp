// Reads arbitrary bytes as a driver request line, the way the server does before and after
// the token check. Besides crashes and leaks it checks the streaming pass against a parsed
// tree: both must accept the same lines and find the same members.
#include "desktop-driver/protocol/Request.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using veltrune::driver::Request;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto request = Request::parse(line);
    if (!request) {
        return 0;
    }
    (void)request->isAuthorizedBy(std::string(64, 'a'));
    const auto arguments = Request::arguments(line);
    check(arguments.json().is_object());

    // What the streaming pass accepted is one JSON object, and its members are the tree's.
    const nlohmann::json tree = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    check(tree.is_object());
    check(request->id == text(tree, "id"));
    check(request->op == text(tree, "op"));
    const auto passive = tree.find("passive");
    check(request->passive == (passive != tree.end() && passive->is_boolean() && passive->get<bool>()));
    const auto token = tree.find("token");
    check(request->token.has_value() == (token != tree.end() && token->is_string()));
    const auto args = tree.find("args");
    check(arguments.json() == (args != tree.end() && args->is_object() ? *args : nlohmann::json::object()));
    return 0;
}
