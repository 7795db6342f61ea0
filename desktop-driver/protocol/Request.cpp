#include "desktop-driver/protocol/Request.h"

#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/WireFormat.h"

namespace veltrune::driver {

namespace {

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
    nlohmann::json object = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    Request request;
    request.id = textMember(object, "id");
    if (const auto found = object.find("v"); found != object.end()) {
        request.version = *found;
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
