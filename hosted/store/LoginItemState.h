#pragma once

namespace veltrune {

// The state of the app's login item.
enum class LoginItemState {
    // The app opens when the user logs in.
    enabled,
    disabled,
    // Registered, but the user has to allow it in the system's login-item settings.
    requiresApproval,
    // A login item cannot be used where the app runs.
    unavailable,
};

} // namespace veltrune
