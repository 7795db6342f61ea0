#pragma once

#include "hosted/store/LoginItemState.h"

namespace veltrune {

// Whether the app opens when the user logs in. Synchronous; used on the main thread.
class LoginItemControlling {
public:
    virtual ~LoginItemControlling() = default;

    // The current state, read afresh.
    virtual LoginItemState state() const = 0;
    // Turns opening at login on or off; throws when the system refuses.
    virtual void setEnabled(bool enabled) = 0;
    // Opens the place where the user manages the apps that open at login.
    virtual void openSystemSettings() = 0;
};

} // namespace veltrune
