#include "desktop-driver/protocol/Request.h"

#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/WireFormat.h"

#include <utility>

namespace veltrune::driver {

namespace {

// Whether no array or object in `line` lies more than `limit` levels deep. Brackets inside
// strings do not count; text that is not JSON may give either answer, as the parser refuses it.
bool nestsAtMost(std::string_view line, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (inString) {
            if (character == '\\') {
                ++index;
            } else if (character == '"') {
                inString = false;
            }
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

std::string textMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isProtocolVersion(const nlohmann::json& version) {
    if (version.is_number_unsigned()) {
        return version.get<std::uint64_t>() == static_cast<std::uint64_t>(driverProtocolVersion);
    }
    return version.is_number_integer() && version.get<std::int64_t>() == driverProtocolVersion;
}

} // namespace

std::optional<Request> Request::parse(std::string_view line) {
    if (!nestsAtMost(line, maxNesting)) {
        return std::nullopt;
    }
    nlohmann::json object = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    Request request;
    request.id = textMember(object, "id");
    if (const auto found = object.find("v"); found != object.end()) {
        request.version = std::move(*found);
    }
    if (const auto found = object.find("token"); found != object.end() && found->is_string()) {
        request.token = found->get<std::string>();
    }
    if (const auto found = object.find("passive"); found != object.end() && found->is_boolean()) {
        request.passive = found->get<bool>();
    }
    request.op = textMember(object, "op");
    if (const auto found = object.find("args"); found != object.end()) {
        request.args = Arguments(std::move(*found));
    }
    return request;
}

bool Request::isAuthorizedBy(std::string_view expectedToken) const {
    // Both checks always run, so the answer takes the same time whichever one fails.
    const bool versionMatches = isProtocolVersion(version);
    const bool tokenMatches = token.has_value() && wire::constantTimeEquals(*token, expectedToken);
    return versionMatches && tokenMatches;
}

} // namespace veltrune::driver
