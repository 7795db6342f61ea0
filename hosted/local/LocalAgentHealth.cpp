/*
 * Decodes the health endpoint's answer and decides when to believe it. fromAnswer rejects bodies
 * that do not decode or that name another service. fromOwnListener also requires that the loopback
 * listeners on the port all belong to the expected user.
 */
#include "hosted/local/LocalAgentHealth.h"

#include "hosted/json/JSONDecoding.h"

#include <unistd.h>

namespace veltrune {

LocalAgentHealth LocalAgentHealth::decode(const nlohmann::json& json) {
    using namespace decoding;
    // Only "ok" and "service" must be present; the other fields stay empty when absent.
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

std::optional<LocalAgentHealth> LocalAgentHealth::fromOwnListener(const QByteArray& body, quint16 port,
                                                                  const ProcNetTcp::ListenerOwners& owners,
                                                                  std::optional<std::uint32_t> uid) {
    std::optional<LocalAgentHealth> health = fromAnswer(body);
    if (!health) {
        return std::nullopt;
    }
    // An empty owners function falls back to the kernel's tables, and a missing uid falls back to
    // this process's effective uid.
    const bool own = ProcNetTcp::onlyListenersOf(owners ? owners : ProcNetTcp::systemListenerOwners(), port,
                                                 uid.value_or(std::uint32_t(::geteuid())));
    if (!own) {
        return std::nullopt;
    }
    return health;
}

} // namespace veltrune
