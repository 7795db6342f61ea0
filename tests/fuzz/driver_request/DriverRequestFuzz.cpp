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

// Whether arrays and objects nest at most `limit` levels (strings not counted).
bool nestsAtMost(std::string_view line, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (inString) {
            index += character == '\\' ? 1 : 0;
            inString = character != '"';
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using veltrune::driver::Request;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto request = Request::parse(line);
    // Every string of 2 bytes or more read the way long strings are: the same answer.
    const auto skipping = Request::parse(line, 2);
    check(request.has_value() == skipping.has_value());
    if (!request) {
        // Nothing the tree accepts as an object is refused, but for the zero byte and nesting rules.
        const nlohmann::json refused = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        check(!refused.is_object() || line.find('\0') != std::string_view::npos ||
              !nestsAtMost(line, Request::maxNesting));
        return 0;
    }
    check(skipping->id == request->id && skipping->op == request->op && skipping->token == request->token &&
          skipping->passive == request->passive && skipping->version == request->version);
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
