#include "hosted/local/LocalAgentHealth.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

LocalAgentHealth LocalAgentHealth::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {required<bool>(json, "ok"), required<QString>(json, "service"), optional<QString>(json, "version"),
            optional<std::int64_t>(json, "build"), optional<QString>(json, "connectivity")};
}

std::optional<LocalAgentHealth> LocalAgentHealth::fromAnswer(const QByteArray& body) {
    try {
        LocalAgentHealth health = decoding::value<LocalAgentHealth>(decoding::parse(body));
        if (health.service != agentService()) {
            return std::nullopt;
        }
        return health;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace veltrune
