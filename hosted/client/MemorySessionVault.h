#pragma once

#include "hosted/client/SessionVault.h"

namespace veltrune {

// A session vault in memory; it never fails.
class MemorySessionVault : public SessionVault {
public:
    explicit MemorySessionVault(std::optional<HostedSession> initial = std::nullopt) : session(std::move(initial)) {}

    std::optional<HostedSession> load() override { return session; }
    void save(const std::optional<HostedSession>& replacement) override { session = replacement; }

    std::optional<HostedSession> session;
};

} // namespace veltrune
