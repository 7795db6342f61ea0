#pragma once

#include "hosted/client/HostedSession.h"

#include <optional>

namespace veltrune {

// Where the one signed-in session is saved. Used on the main thread.
class SessionVault {
public:
    virtual ~SessionVault() = default;

    // The saved session; absent when none is saved. May throw.
    virtual std::optional<HostedSession> load() = 0;
    // Saves the session, replacing any saved one; an absent session deletes the saved one.
    // May throw.
    virtual void save(const std::optional<HostedSession>& session) = 0;
};

} // namespace veltrune
